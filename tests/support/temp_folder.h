// SPDX-License-Identifier: Apache-2.0
// A folder of its own for one test, made fresh under the system's temporary
// folder and removed with everything in it when the object goes.
#pragma once
#include <filesystem>
#include <string>

namespace pelmora::testing {

class TempFolder {
 public:
  // prefix begins the folder's name; a random part makes it unique.
  // Throws std::runtime_error when no folder can be made.
  explicit TempFolder(const std::string& prefix = "pelmora-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name as a string.
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace pelmora::testing
