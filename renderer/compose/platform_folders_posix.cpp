// SPDX-License-Identifier: Apache-2.0
// The folders of a POSIX system: the executable is found through /proc, and
// the graphic folder is found from it in the installed layout, so that an
// installation works wherever its prefix is.
#include <filesystem>
#include <string>
#include <system_error>

#include "compose/platform_folders.h"
#include "pelmora/render.h"

// Folders of the installed layout below its prefix, as the build sets them.
#ifndef PELMORA_INSTALL_BINDIR
#define PELMORA_INSTALL_BINDIR "bin"
#endif
#ifndef PELMORA_INSTALL_LIBEXECDIR
#define PELMORA_INSTALL_LIBEXECDIR "libexec/pelmora"
#endif
#ifndef PELMORA_INSTALL_DATADIR
#define PELMORA_INSTALL_DATADIR "share/pelmora"
#endif

namespace pelmora {

namespace {

// folder with its closing separator ends with "/" + below + "/".
bool EndsWithFolder(const std::string& folder, const std::string& below) {
  const std::string tail = "/" + below + "/";
  return folder.size() >= tail.size() && folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string GraphicFolderOfInstall(const std::string& programFolder, const std::string& binDir,
                                   const std::string& libexecDir, const std::string& dataDir) {
  for (const std::string& below : {libexecDir, binDir}) {
    if (below.empty() || below.front() == '/' || !EndsWithFolder(programFolder, below)) continue;
    const std::string prefix = programFolder.substr(0, programFolder.size() - below.size() - 1);
    return prefix + dataDir + "/graphic/";
  }
  // Not in an installed layout (a build folder): beside the program.
  return programFolder.empty() ? std::string() : programFolder + "../" + dataDir + "/graphic/";
}

std::string DefaultGraphicFolder() {
  return GraphicFolderOfInstall(ExecutableFolder(), PELMORA_INSTALL_BINDIR, PELMORA_INSTALL_LIBEXECDIR,
                                PELMORA_INSTALL_DATADIR);
}

std::string ExecutableFolder() {
  // The running program stays where it was started from: read once for the
  // process (two system calls a render saved), never changed after.
  static const std::string folder = [] {
    std::error_code error;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) return std::string();
    const size_t cut = exe.find_last_of('/');
    return cut == std::string::npos ? std::string() : exe.substr(0, cut + 1);
  }();
  return folder;
}

}  // namespace pelmora
