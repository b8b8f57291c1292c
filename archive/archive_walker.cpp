#include "archive/archive_walker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "archive/date_sort_key.h"

#if defined(Q_OS_UNIX)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace pelmora {

QString FolderWithSeparator(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
    return folder;
  return folder + QLatin1Char('/');
}

ArchiveWalker::ArchiveWalker(const QString& folder, const SearchCriteria& criteria, bool recursive)
    : folder_(folder), patterns_(MakePatterns(criteria)), recursive_(recursive) {
  const QString path = folder_.isEmpty() ? QStringLiteral(".") : folder_;
  base_ = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  root_ = FolderWithSeparator(base_);
}

ArchiveWalker::~ArchiveWalker() {
#if defined(Q_OS_UNIX)
  if (folderHandle_ >= 0) ::close(folderHandle_);
#endif
}

#if defined(Q_OS_UNIX)
namespace {

// What a folder entry is, links followed, from its listing type when that
// says enough and from the file system otherwise.
uint8_t EntryKind(int folder, const char* name, unsigned char type) {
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

}  // namespace
#endif

const QString& ArchiveWalker::Entry::Name() {
  if (name.isNull()) name = QFile::decodeName(QByteArray::fromStdString(localName));
  return name;
}

// Entries come in the order of their names lower-cased, compared by UTF-16
// code units; names that differ only in case keep their exact order.
void ArchiveWalker::List(const QString& path) {
  entries_.clear();
  next_ = 0;
  aheadBegin_ = aheadEnd_ = 0;
#if defined(Q_OS_UNIX)
  // The folder stays open while its entries are examined, so files are
  // opened relative to it: one name to look up instead of the whole path.
  if (folderHandle_ >= 0) ::close(folderHandle_);
  folderHandle_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderHandle_ < 0) return;
  const int listing = ::dup(folderHandle_);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return;
  }
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    Entry e;
    e.localName = d->d_name;
    e.kind = static_cast<Entry::Kind>(EntryKind(folderHandle_, d->d_name, d->d_type));
    entries_.push_back(std::move(e));
  }
  ::closedir(dir);
#else
  const QFileInfoList infos =
      QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& info : infos) {
    Entry e;
    e.name = info.fileName();
    e.localName = QFile::encodeName(e.name).toStdString();
    e.kind = info.isDir() ? (info.isSymLink() ? Entry::kFolderLink : Entry::kFolder)
                          : (info.isFile() ? Entry::kFile : Entry::kOther);
    entries_.push_back(std::move(e));
  }
#endif
  const bool ascii = std::all_of(entries_.begin(), entries_.end(), [](const Entry& e) {
    return std::all_of(e.localName.begin(), e.localName.end(), [](char c) { return (c & 0x80) == 0; });
  });
  if (ascii) {
    // ASCII names lower-case and compare byte by byte just as their UTF-16
    // texts do; their texts are made only for the rows.
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    std::vector<std::pair<uint64_t, uint32_t>> order;  // the key's first 8 bytes, big-endian; the entry
    order.reserve(entries_.size());
    for (const Entry& e : entries_) {
      std::string key = e.localName;
      uint64_t prefix = 0;
      for (size_t i = 0; i < key.size(); ++i) {
        char& c = key[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (i < 8) prefix |= uint64_t{static_cast<uint8_t>(c)} << (56 - 8 * i);
      }
      order.emplace_back(prefix, static_cast<uint32_t>(keys.size()));
      keys.push_back(std::move(key));
    }
    // Most comparisons end in the first eight bytes, held in one integer.
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      const int c = keys[a.second].compare(keys[b.second]);
      return c != 0 ? c < 0 : entries_[a.second].localName < entries_[b.second].localName;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries_.size());
    for (const auto& item : order) sorted.push_back(std::move(entries_[item.second]));
    entries_ = std::move(sorted);
  } else {
    std::vector<QString> keys;
    keys.reserve(entries_.size());
    for (Entry& e : entries_) keys.push_back(e.Name().toLower());
    SortEntries(keys, [&](size_t a, size_t b) { return entries_[a].name < entries_[b].name; });
  }
}

template <typename Key, typename Tie>
void ArchiveWalker::SortEntries(const std::vector<Key>& keys, Tie tie) {
  std::vector<size_t> order(entries_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int c = keys[a].compare(keys[b]);
    return c != 0 ? c < 0 : tie(a, b);
  });
  std::vector<Entry> sorted;
  sorted.reserve(entries_.size());
  for (size_t i : order) sorted.push_back(std::move(entries_[i]));
  entries_ = std::move(sorted);
}

ArchiveWalker::StartStatus ArchiveWalker::Start() {
  started_ = true;
  const QFileInfo info(base_);
  if (!info.exists()) return StartStatus::kMissing;
  if (!info.isDir()) return StartStatus::kNotAFolder;
  if (!QDir(root_).isReadable()) return StartStatus::kUnreadable;
  List(root_);
  return StartStatus::kOk;
}

bool ArchiveWalker::NextFolder() {
  while (!pending_.isEmpty()) {
    prefix_ = pending_.takeFirst();
    const QString path = root_ + prefix_;
    if (!QDir(path).isReadable()) {
      skipped_.append(prefix_);
      continue;
    }
    List(path);
    if (!entries_.empty()) return true;
  }
  return false;
}

bool ArchiveWalker::Ended() const {
  return !started_ || (next_ >= entries_.size() && pending_.isEmpty());
}

bool ArchiveWalker::SearchBatch(int maxEntries, const std::function<void(const ResultRow&)>& onMatch) {
  for (int examined = 0; examined < maxEntries; ++examined) {
    if (next_ >= entries_.size() && !NextFolder()) break;
#if defined(Q_OS_UNIX)
    if (maxEntries > kParallelBatch && next_ >= aheadEnd_)
      ReadHeadsAhead(std::min(static_cast<size_t>(maxEntries - examined), entries_.size() - next_));
#endif
    ++entriesExamined_;
    ExamineEntry(entries_[next_++], onMatch);
  }
  if (next_ >= entries_.size() && !pending_.isEmpty()) NextFolder();
  return !Ended();
}

void ArchiveWalker::ExamineEntry(Entry& entry, const std::function<void(const ResultRow&)>& onMatch) {
  if (entry.kind == Entry::kFolder || entry.kind == Entry::kFolderLink) {
    if (recursive_ && entry.kind == Entry::kFolder) pending_.append(prefix_ + entry.Name() + QLatin1Char('/'));
    return;
  }
  // Only regular files (or links to them) are opened: opening a pipe or a
  // device could block or never end.
  if (entry.kind != Entry::kFile) return;
  uint8_t head[kHeadBytes] = {};
  int64_t count;
  const size_t index = static_cast<size_t>(&entry - entries_.data());
  if (index >= aheadBegin_ && index < aheadEnd_) {
    count = headCounts_[index - aheadBegin_];
    std::memcpy(head, heads_.data() + (index - aheadBegin_) * kHeadBytes, kHeadBytes);
  } else {
    count = ReadHead(entry, head);
  }
  if (!PassesFileCheck(head, count)) return;
  ++filesSearched_;
  CleanHeadTexts(head);
  // Most files fail on their first field: texts are made only for a match.
  if (!MatchHeadFields(head, patterns_)) return;
  const HeadTexts texts = ReadHeadTexts(head);
  ++matchesFound_;
  if (onMatch) {
    onMatch(ResultRow{prefix_ + entry.Name(), texts.name, texts.id, texts.date, MakeDateSortKey(texts.date), root_});
  }
}

void ArchiveWalker::ReadHeadsAhead(size_t n) {
  aheadBegin_ = aheadEnd_ = next_;
  try {
    heads_.assign(n * kHeadBytes, 0);
    headCounts_.assign(n, -1);
  } catch (const std::bad_alloc&) {
    return;  // nothing read ahead: each head is read when its entry comes
  }
  const size_t begin = next_;
  // Opening and reading are nearly all the cost, and files are independent:
  // slices of the entries are read side by side. Only file entries are read.
  auto readSlice = [this, begin](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      const Entry& e = entries_[begin + i];
      if (e.kind == Entry::kFile) headCounts_[i] = ReadHead(e, heads_.data() + i * kHeadBytes);
    }
  };
  // Beyond four readers the threads mostly wait for each other in the kernel.
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  const size_t slices = std::min(threads, (n + kParallelBatch - 1) / kParallelBatch);
  std::vector<std::thread> readers;
  const size_t slice = (n + slices - 1) / slices;
  size_t first = 0;
  for (size_t k = 1; k < slices && first + slice < n; ++k, first += slice) {
    try {
      readers.emplace_back(readSlice, first, first + slice);
    } catch (const std::system_error&) {
      readSlice(first, first + slice);  // no thread to spare: read it here
    }
  }
  readSlice(first, n);
  for (std::thread& t : readers) t.join();
  aheadEnd_ = begin + n;
}

int64_t ArchiveWalker::ReadHead(const Entry& entry, uint8_t* head) const {
#if defined(Q_OS_UNIX)
  // Without blocking: should the file have become a pipe since the listing,
  // opening and reading it return at once instead of waiting for a writer.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const int fd = folderHandle_ >= 0
                     ? ::openat(folderHandle_, entry.localName.c_str(), kFlags)
                     : ::open((QFile::encodeName(root_ + prefix_).toStdString() + entry.localName).c_str(), kFlags);
  if (fd < 0) return -1;
  int64_t total = 0;
  while (total < kHeadBytes) {
    const ssize_t n = ::read(fd, head + total, static_cast<size_t>(kHeadBytes - total));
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
#else
  QFile file(root_ + prefix_ + entry.name);  // the listing made every name here
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return -1;
  int64_t total = 0;
  while (total < kHeadBytes) {
    const qint64 n = file.read(reinterpret_cast<char*>(head) + total, kHeadBytes - total);
    if (n < 0) return -1;
    if (n == 0) break;
    total += n;
  }
  return total;
#endif
}

}  // namespace pelmora
