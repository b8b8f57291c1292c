// SPDX-License-Identifier: Apache-2.0
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdint>
#include <new>
#include <utility>

#include "base/temporary_files.h"

namespace pelmora {

namespace {

constexpr char kNotRegular[] = "not a regular file";

// Keeps a descriptor and closes it when done.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why an existing file of this type cannot be replaced; "" for a regular file.
std::string RefusalFor(mode_t type) {
  if (S_ISREG(type)) return "";
  if (S_ISDIR(type)) return SystemReason(EISDIR) + " (a file name is needed)";
  return kNotRegular;
}

// Follows symbolic links from path to the name that a write through path
// replaces (it need not exist). The system's reason on failure, ELOOP after
// as many links as the system itself follows.
Status FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) return Status::Ok();  // a new file
      return Status::Error(StatusKind::kIoError, SystemReason(errno));
    }
    if (!S_ISLNK(st.st_mode)) {
      const std::string refusal = RefusalFor(st.st_mode);
      return refusal.empty() ? Status::Ok() : Status::Error(StatusKind::kIoError, refusal);
    }
    if (links >= 40) return Status::Error(StatusKind::kIoError, SystemReason(ELOOP));
    char text[PATH_MAX];
    const ssize_t n = ::readlink(target.c_str(), text, sizeof text);
    if (n < 0) return Status::Error(StatusKind::kIoError, SystemReason(errno));
    if (static_cast<size_t>(n) >= sizeof text) return Status::Error(StatusKind::kIoError, SystemReason(ENAMETOOLONG));
    const std::string link(text, static_cast<size_t>(n));
    target = link.front() == '/' ? link : FolderOf(target) + "/" + link;
  }
}

// Creates a new file under a free random name beginning with prefix; the
// kernel applies the umask to mode. The name is held for removal on a
// signal (slot) before the file exists.
int CreateTemporary(const std::string& prefix, mode_t mode, std::string& name, int& slot) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    name = prefix;
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    if (!temporary_files::BeginCreating()) {
      errno = EINTR;  // a signal is ending the program
      return -1;
    }
    slot = temporary_files::Hold(name.c_str());
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    const int error = errno;
    temporary_files::EndCreating();
    if (fd >= 0) return fd;
    temporary_files::Release(slot);
    slot = -1;
    errno = error;
    if (error != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

std::string SystemReason(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);  // the GNU form returns the text
}

namespace {

Status OpenFailure(int error) {
  if (error == ENOENT || error == ENOTDIR) return Status::Error(StatusKind::kNotFound, SystemReason(error));
  return Status::Error(SystemReason(error));
}

Status IoError(int error) { return Status::Error(StatusKind::kIoError, SystemReason(error)); }

// A file written under a temporary name beside its destination and renamed
// onto it by Commit; destroyed without Commit, the temporary file is removed.
// The temporary name is held in base/temporary_files.h, so a program that
// asks for it has the file removed when a signal ends it too.
class AtomicFile {
 public:
  AtomicFile(std::string destination, mode_t mode) : destination_(std::move(destination)), mode_(mode) {}
  ~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_files::Release(held_);
  }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  Status Open();
  ByteSink Sink();  // writes fully or fails, keeping errno for the reason
  int writeError() const { return writeError_; }
  Status Commit();

 private:
  std::string destination_;  // as given
  std::string target_;       // the file replaced: destination_ with its links followed
  std::string temporary_;
  mode_t mode_;
  int fd_ = -1;
  int held_ = -1;  // slot of temporary_ in base/temporary_files.h
  int writeError_ = 0;
};

Status AtomicFile::Open() {
  if (destination_.empty() || destination_.back() == '/') return Status::Error(StatusKind::kIoError, "a file name is needed");
  if (Status s = FollowLinks(destination_, target_); !s) return s;
  const size_t slash = target_.rfind('/');
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  fd_ = CreateTemporary(FolderOf(target_) + "/." + base + ".", mode_, temporary_, held_);
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    return IoError(error);
  }
  return Status::Ok();
}

ByteSink AtomicFile::Sink() {
  return [this](const uint8_t* data, size_t size) {
    if (writeError_) return false;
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

// Makes a rename in folder durable. A file system that cannot sync a folder
// (EINVAL) keeps its renames by its own means.
Status SyncFolder(const std::string& folder) {
  const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return IoError(errno);
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return IoError(errno);
  return Status::Ok();
}

Status AtomicFile::Commit() {
  if (writeError_) return IoError(writeError_);
  const int fd = fd_;
  fd_ = -1;
  // The data reach the disk before the name does: a power cut after the
  // rename never leaves an empty or partial file under the destination.
  if (::fdatasync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return IoError(error);
  }
  if (::close(fd) != 0) return IoError(errno);
  // Checked again just before the rename: the destination may have been
  // replaced by something that is not a regular file since Open.
  struct stat st {};
  if (::lstat(target_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    const std::string refusal = RefusalFor(st.st_mode);
    if (!refusal.empty()) return Status::Error(StatusKind::kIoError, refusal);
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return IoError(errno);
  temporary_.clear();
  temporary_files::Release(held_);
  held_ = -1;
  return SyncFolder(FolderOf(target_));
}

}  // namespace

Status ReadRegularFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, const char* tooLarge) {
  bytes.clear();
  // Without O_NONBLOCK opening a FIFO waits for a writer; the flag is
  // cleared again once the descriptor is known to be a regular file.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return OpenFailure(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return OpenFailure(errno);
  if (S_ISDIR(st.st_mode)) return Status::Error(StatusKind::kInvalidData, SystemReason(EISDIR));
  if (!S_ISREG(st.st_mode)) return Status::Error(StatusKind::kInvalidData, kNotRegular);
  if (static_cast<uint64_t>(st.st_size) > limit) return Status::Error(StatusKind::kInvalidData, tooLarge);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return OpenFailure(errno);
  // Reads to the end whatever the size said; one byte more than the limit
  // tells a file that has grown too large.
  const size_t most = static_cast<size_t>(std::min<uint64_t>(limit, SIZE_MAX - 1)) + 1;
  try {
    bytes.resize(std::min(std::max<size_t>(static_cast<size_t>(st.st_size) + 1, 65536), most));
    size_t have = 0;
    for (;;) {
      if (have == bytes.size()) bytes.resize(std::min(bytes.size() * 2, most));
      const ssize_t n = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        bytes.clear();
        return IoError(error);
      }
      if (n == 0) break;
      have += static_cast<size_t>(n);
      if (have > limit) {
        bytes.clear();
        return Status::Error(StatusKind::kInvalidData, tooLarge);
      }
    }
    bytes.resize(have);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return Status::Error(StatusKind::kFailed, SystemReason(ENOMEM));
  }
  return Status::Ok();
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

Status WriteAtomically(const std::string& destination, mode_t mode, const FileWriter& writer) {
  AtomicFile file(destination, mode);
  if (Status opened = file.Open(); !opened) return opened;
  const Status written = writer(file.Sink());
  // The sink's own failure says more than what the writer made of it.
  if (file.writeError()) return IoError(file.writeError());
  if (!written) return written;
  return file.Commit();
}

Status WriteAtomically(const std::string& destination, mode_t mode, const void* data, size_t size) {
  return WriteAtomically(destination, mode, [&](const ByteSink& sink) {
    return sink(static_cast<const uint8_t*>(data), size) ? Status::Ok()
                                                         : Status::Error(StatusKind::kIoError, "write failed");
  });
}

}  // namespace pelmora
