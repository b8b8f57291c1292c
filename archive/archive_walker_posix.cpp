// SPDX-License-Identifier: Apache-2.0
// The archive walk on a POSIX system: folders opened relative to their
// parents' descriptors and files opened relative to their folder.
#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/archive_walker.h"
#include "archive/local_name.h"
#include "archive/posix_entries.h"

namespace pelmora {

const bool ArchiveWalker::kReadsAhead = true;

ArchiveWalker::WalkFolder::~WalkFolder() {
  if (fd >= 0) ::close(fd);
}

void ArchiveWalker::CloseFolder(WalkFolder& folder) {
  if (folder.fd < 0) return;
  ::close(folder.fd);
  folder.fd = -1;
  --openFolders_;
}

int ArchiveWalker::OpenFolder(WalkFolder& folder) const {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  // The chain of closed folders from folder up to the nearest open one (or
  // the archive folder, opened by its name), opened again downwards. A
  // subfolder is entered only as the folder it was listed as: a link put in
  // its place since is not followed.
  std::vector<const WalkFolder*> chain{&folder};
  const WalkFolder* open = folder.parent.get();
  while (open && open->fd < 0) {
    chain.push_back(open);
    open = open->parent.get();
  }
  int at = open ? open->fd : -1;
  bool owned = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const WalkFolder& f = **it;
    const int fd = f.parent ? ::openat(at, f.localName.c_str(), kFlags | O_NOFOLLOW)
                            : ::open(EncodeLocalName(base_).constData(), kFlags);
    const int error = errno;
    if (owned) ::close(at);
    if (fd < 0) {
      errno = error;
      return -1;
    }
    at = fd;
    owned = true;
  }
  return at;
}

uint8_t EntryKindAt(int folder, const char* name, unsigned char type) {
  using Entry = uint8_t;
  constexpr Entry kFile = 0, kFolder = 1, kFolderLink = 2, kOther = 3;
  if (type == DT_REG) return kFile;
  if (type == DT_DIR) return kFolder;
  struct stat st {};
  if (type == DT_UNKNOWN) {
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return kOther;
    if (S_ISREG(st.st_mode)) return kFile;
    if (S_ISDIR(st.st_mode)) return kFolder;
    if (!S_ISLNK(st.st_mode)) return kOther;
    type = DT_LNK;
  }
  if (type != DT_LNK) return kOther;  // pipes, devices, sockets
  if (::fstatat(folder, name, &st, 0) != 0) return kOther;  // a broken link
  if (S_ISREG(st.st_mode)) return kFile;
  return S_ISDIR(st.st_mode) ? kFolderLink : kOther;
}

int64_t ReadPartAt(int folder, const char* name, uint64_t offset, uint8_t* buffer, size_t size) {
  // Without blocking: should the file have become a pipe since the listing,
  // opening and reading it return at once instead of waiting for a writer.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const int fd = ::openat(folder, name, kFlags);
  if (fd < 0) return -1;
  int64_t total = 0;
  while (static_cast<size_t>(total) < size) {
    const ssize_t n = offset == 0 ? ::read(fd, buffer + total, size - static_cast<size_t>(total))
                                  : ::pread(fd, buffer + total, size - static_cast<size_t>(total),
                                            static_cast<off_t>(offset + static_cast<uint64_t>(total)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      total = -1;
      break;
    }
    if (n == 0) break;
    total += n;
  }
  ::close(fd);
  return total;
}

int ArchiveWalker::ListEntries(const std::shared_ptr<WalkFolder>& folder) {
  // The folder stays open while its entries are examined, so files are
  // opened relative to it: one name to look up instead of the whole path.
  folder->fd = OpenFolder(*folder);
  const int openError = errno;
  if (folder->fd >= 0) ++openFolders_;
  if (folder->parent) {
    --folder->parent->waiting;
    ReleaseFolder(*folder->parent);
  }
  if (folder->fd < 0) return openError;
  const int listing = ::dup(folder->fd);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    const int error = errno;
    if (listing >= 0) ::close(listing);
    return error;
  }
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    AddEntry(d->d_name, static_cast<Entry::Kind>(EntryKindAt(folder->fd, d->d_name, d->d_type)));
  }
  ::closedir(dir);
  return 0;
}

int64_t ArchiveWalker::ReadPart(const Entry& entry, uint64_t offset, uint8_t* buffer, size_t size) const {
  return ReadPartAt(current_->fd, LocalName(entry), offset, buffer, size);
}

}  // namespace pelmora
