// SPDX-License-Identifier: Apache-2.0
// The folders of a Windows system.
#include <windows.h>

#include <string>

#include "compose/platform_folders.h"
#include "pelmora/render.h"

namespace pelmora {

std::string DefaultGraphicFolder() { return "C:\\GRAPHIC\\"; }

std::string ExecutableFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  const std::string exe(path, n);
  // The folder is everything up to the last backslash, or else the last slash.
  size_t cut = exe.find_last_of('\\');
  if (cut == std::string::npos) cut = exe.find_last_of('/');
  return cut == std::string::npos ? std::string() : exe.substr(0, cut + 1);
}

}  // namespace pelmora
