// The folders that differ by platform; each platform's part is a file of its
// own (platform_folders_posix.cpp, platform_folders_windows.cpp), chosen by
// the build. ExecutableFolder is declared in pelmora/render.h.
#pragma once
#include <string>

namespace pelmora {

// Where this platform keeps the graphic folder, with its closing separator.
std::string DefaultGraphicFolder();

}  // namespace pelmora
