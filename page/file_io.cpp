#include "page/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pelmora::page {

std::string SystemReason(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);  // the GNU form returns the text
}

bool ReadReport(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = SystemReason(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxReportBytes) {
    ::close(fd);
    reason = "too large to be a report";
    return false;
  }
  // Reads to the end whatever the size said; one byte more than the limit
  // tells a file that has grown (or a pipe) too large.
  try {
    const size_t expected = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    bytes.resize(std::max<size_t>(expected + 1, 65536));
    size_t have = 0;
    for (;;) {
      if (have == bytes.size()) bytes.resize(std::min<size_t>(bytes.size() * 2, kMaxReportBytes + 1));
      const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = SystemReason(errno);
        ::close(fd);
        bytes.clear();
        return false;
      }
      if (n == 0) break;
      have += static_cast<size_t>(n);
      if (have > kMaxReportBytes) {
        ::close(fd);
        bytes.clear();
        reason = "too large to be a report";
        return false;
      }
    }
    bytes.resize(have);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    bytes.clear();
    reason = SystemReason(ENOMEM);
    return false;
  }
  ::close(fd);
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

AtomicFile::AtomicFile(std::string destination, mode_t mode) : destination_(std::move(destination)), mode_(mode) {}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool AtomicFile::Open(std::string& reason) {
  const std::filesystem::path dest(destination_);
  const std::string folder = dest.has_parent_path() ? dest.parent_path().string() : std::string(".");
  std::string pattern = folder + "/." + dest.filename().string() + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    reason = SystemReason(errno);
    return false;
  }
  temporary_ = pattern;
  ::fchmod(fd_, mode_);  // mkstemp makes the file private; give it the usual mode
  return true;
}

ByteSink AtomicFile::Sink() {
  return [this](const uint8_t* data, size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        writeError_ = n < 0 ? errno : ENOSPC;
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  };
}

std::string AtomicFile::WriteFailure(const std::string& fallback) const {
  return writeError_ ? SystemReason(writeError_) : fallback;
}

bool AtomicFile::Commit(std::string& reason) {
  if (writeError_) {
    reason = SystemReason(writeError_);
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    reason = SystemReason(errno);
    return false;
  }
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    reason = SystemReason(errno);
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace pelmora::page
