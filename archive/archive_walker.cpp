#include "archive/archive_walker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "archive/date_sort_key.h"
#include "archive/local_name.h"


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

ArchiveWalker::~ArchiveWalker() = default;


void ArchiveWalker::ReleaseFolder(WalkFolder& folder) {
  if (&folder == current_.get()) return;
  if (folder.waiting == 0 || openFolders_ > kMaxOpenFolders) CloseFolder(folder);
}


const QString& ArchiveWalker::Entry::Name() {
  if (name.isNull()) name = DecodeLocalName(localName);
  return name;
}

// Entries come in the order of their names lower-cased, compared by UTF-16
// code units; names that differ only in case keep their exact order.
int ArchiveWalker::List(const std::shared_ptr<WalkFolder>& folder) {
  entries_.clear();
  next_ = 0;
  aheadBegin_ = aheadEnd_ = 0;
  const std::shared_ptr<WalkFolder> previous = std::exchange(current_, folder);
  prefix_ = folder->prefix;
  if (previous) ReleaseFolder(*previous);
  if (const int error = ListEntries(folder); error != 0) return error;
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
  return 0;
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

Status ArchiveWalker::Start() {
  started_ = true;
  const int error = List(std::make_shared<WalkFolder>());
  if (error == 0) return Status::Ok();
  current_.reset();
  const StatusKind kind = error == ENOENT    ? StatusKind::kNotFound
                          : error == ENOTDIR ? StatusKind::kInvalidData
                                             : StatusKind::kIoError;
  return Status::Error(kind, qt_error_string(error).toStdString());
}

bool ArchiveWalker::NextFolder() {
  while (!pending_.empty()) {
    const std::shared_ptr<WalkFolder> folder = std::move(pending_.front());
    pending_.pop_front();
    if (List(folder) != 0) {
      skipped_.append(folder->prefix);
      continue;
    }
    if (!entries_.empty()) return true;
  }
  return false;
}

bool ArchiveWalker::Ended() const {
  return !started_ || (next_ >= entries_.size() && pending_.empty());
}

bool ArchiveWalker::SearchBatch(int maxEntries, const std::function<void(const ResultRow&)>& onMatch) {
  for (int examined = 0; examined < maxEntries; ++examined) {
    if (next_ >= entries_.size() && !NextFolder()) break;
    if (kReadsAhead && maxEntries > kParallelBatch && next_ >= aheadEnd_)
      ReadHeadsAhead(std::min(static_cast<size_t>(maxEntries - examined), entries_.size() - next_));
    ++entriesExamined_;
    ExamineEntry(entries_[next_++], onMatch);
  }
  if (next_ >= entries_.size() && !pending_.empty()) NextFolder();
  return !Ended();
}

void ArchiveWalker::ExamineEntry(Entry& entry, const std::function<void(const ResultRow&)>& onMatch) {
  if (entry.kind == Entry::kFolder || entry.kind == Entry::kFolderLink) {
    if (recursive_ && entry.kind == Entry::kFolder) {
      auto folder = std::make_shared<WalkFolder>();
      folder->parent = current_;
      folder->localName = entry.localName;
      folder->prefix = prefix_ + entry.Name() + QLatin1Char('/');
      ++current_->waiting;
      pending_.push_back(std::move(folder));
    }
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
  if (count < 0) {
    skippedFiles_.append(prefix_ + entry.Name());
    return;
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


}  // namespace pelmora
