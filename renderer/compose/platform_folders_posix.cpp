// The folders of a POSIX system: the executable is found through /proc.
#include <filesystem>
#include <string>
#include <system_error>

#include "compose/platform_folders.h"
#include "pelmora/render.h"

namespace pelmora {

std::string DefaultGraphicFolder() { return "/usr/local/share/pelmora/graphic/"; }

std::string ExecutableFolder() {
  std::error_code error;
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) return {};
  const size_t cut = exe.find_last_of('/');
  return cut == std::string::npos ? std::string() : exe.substr(0, cut + 1);
}

}  // namespace pelmora
