// SPDX-License-Identifier: Apache-2.0
// The folders that differ by platform; each platform's part is a file of its
// own (platform_folders_posix.cpp, platform_folders_windows.cpp), chosen by
// the build. ExecutableFolder is declared in pelmora/render.h.
#pragma once
#include <string>

namespace pelmora {

// Where this platform keeps the graphic folder, with its closing separator.
// On POSIX systems it is share/pelmora/graphic/ of the installation the
// running program belongs to (GraphicFolderOfInstall).
std::string DefaultGraphicFolder();

// The graphic folder for a program in programFolder (with its closing
// separator): a program in <prefix>/binDir/ or <prefix>/libexecDir/ (folders
// below the prefix) gets <prefix>/dataDir/graphic/; any other (a build
// folder) programFolder/../dataDir/graphic/. Empty when programFolder is.
std::string GraphicFolderOfInstall(const std::string& programFolder, const std::string& binDir,
                                   const std::string& libexecDir, const std::string& dataDir);

}  // namespace pelmora
