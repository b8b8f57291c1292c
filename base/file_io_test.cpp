// SPDX-License-Identifier: Apache-2.0
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
 protected:

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Put(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }
  std::string Text(const std::string& name) const {
    std::ifstream in(Path(name));
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void MakeFifo(const std::string& name) const { ASSERT_EQ(::mkfifo(Path(name).c_str(), 0600), 0); }
  // A listening socket file; closed again, the file stays.
  void MakeSocket(const std::string& name) const {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = Path(name);
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(s);
  }
  // Writes text through WriteAtomically; the failure's reason, or "".
  static std::string WriteThrough(const std::string& destination, const std::string& text) {
    const Status s = WriteAtomically(destination, 0666, [&](const ByteSink& sink) {
      return sink(reinterpret_cast<const uint8_t*>(text.data()), text.size()) ? Status::Ok()
                                                                            : Status::Error("write failed");
    });
    return s ? "" : s.reason();
  }

  testing::TempFolder folder_{"pelmora-file-io"};
  const fs::path& dir_ = folder_.path();
};

TEST_F(FileIo, OnlyRegularFilesAreReplacedAndLinksAreFollowed) {
  fs::create_directory(dir_ / "folder");
  fs::create_directory(dir_ / "sub");
  Put("old", "old text");
  Put("sub/target", "old text");
  fs::create_symlink("sub/target", dir_ / "link");    // relative to the link's folder
  fs::create_symlink("link", dir_ / "link-to-link");  // a chain
  MakeFifo("fifo");
  MakeSocket("socket");
  fs::create_symlink("fifo", dir_ / "link-to-fifo");
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  const std::string isFolder = std::string(std::strerror(EISDIR)) + " (a file name is needed)";
  struct Case {
    std::string destination, reason, replaced;  // replaced: the file that then holds the text
  };
  const Case cases[] = {
      {"new", "", "new"},
      {"old", "", "old"},
      {"link", "", "sub/target"},
      {"link-to-link", "", "sub/target"},
      {"fifo", "not a regular file", ""},
      {"socket", "not a regular file", ""},
      {"link-to-fifo", "not a regular file", ""},
      {"folder", isFolder, ""},
      {"sub/", "a file name is needed", ""},
      {"loop-a", std::strerror(ELOOP), ""},
      {"missing/file", std::strerror(ENOENT), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(WriteThrough(Path(c.destination), "new text"), c.reason);
    if (!c.replaced.empty()) {
      EXPECT_EQ(Text(c.replaced), "new text");
    }
  }
  // What was refused is as it was, the links are still links, and no
  // temporary file is left anywhere.
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_socket(dir_ / "socket"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  for (const char* link : {"link", "link-to-link", "link-to-fifo"}) EXPECT_TRUE(fs::is_symlink(dir_ / link));
  EXPECT_EQ(fs::read_symlink(dir_ / "link"), "sub/target");
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir_)) {
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    ++files;
  }
  EXPECT_EQ(files, 12u);
}

TEST_F(FileIo, NewFilesTakeTheModeAndTheUmask) {
  const mode_t previous = ::umask(027);
  const Status s = WriteAtomically(Path("page"), 0666, [](const ByteSink&) { return Status::Ok(); });
  ::umask(previous);
  ASSERT_TRUE(s.ok()) << s.reason();
  EXPECT_EQ(fs::status(dir_ / "page").permissions(), fs::perms(0640));
}

// A writer that gives up leaves the old file whole and no temporary file;
// its status is what the caller gets.
TEST_F(FileIo, AFailedWriterLeavesTheOldFileAsItWas) {
  Put("page", "old text");
  const Status s = WriteAtomically(Path("page"), 0666, [](const ByteSink& sink) {
    EXPECT_TRUE(sink(reinterpret_cast<const uint8_t*>("partial"), 7));
    return Status::Error(StatusKind::kInvalidData, "no page");
  });
  EXPECT_EQ(s.kind(), StatusKind::kInvalidData);
  EXPECT_EQ(s.reason(), "no page");
  EXPECT_EQ(Text("page"), "old text");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileIo, OnlyRegularFilesOfAtMostTheLimitAreRead) {
  constexpr uint64_t kLimit = 100;
  Put("file", "file bytes");
  Put("limit", std::string(kLimit, 'x'));
  Put("large", std::string(kLimit + 1, 'x'));
  MakeFifo("fifo");  // no writer: a blocking open would wait for ever
  MakeSocket("socket");
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("fifo", dir_ / "link-to-fifo");
  fs::create_symlink("file", dir_ / "link-to-file");
  struct Case {
    std::string path;
    StatusKind kind;
    std::string reason;
    size_t size;
  };
  const Case cases[] = {
      {Path("file"), StatusKind::kOk, "", 10},
      {Path("link-to-file"), StatusKind::kOk, "", 10},
      {Path("limit"), StatusKind::kOk, "", kLimit},
      {Path("large"), StatusKind::kInvalidData, "too large", 0},
      {Path("fifo"), StatusKind::kInvalidData, "not a regular file", 0},
      {Path("link-to-fifo"), StatusKind::kInvalidData, "not a regular file", 0},
      {"/dev/zero", StatusKind::kInvalidData, "not a regular file", 0},
      {Path("folder"), StatusKind::kInvalidData, std::strerror(EISDIR), 0},
      {Path("missing"), StatusKind::kNotFound, std::strerror(ENOENT), 0},
      {Path("file/below"), StatusKind::kNotFound, std::strerror(ENOTDIR), 0},
      {Path("socket"), StatusKind::kFailed, std::strerror(ENXIO), 0},  // a socket file cannot be opened at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<uint8_t> bytes(3, 1);
    const Status s = ReadRegularFile(c.path, kLimit, bytes);
    EXPECT_EQ(s.kind(), c.kind);
    EXPECT_EQ(s.reason(), c.reason);
    EXPECT_EQ(bytes.size(), c.size);
  }
}

}  // namespace
}  // namespace pelmora
