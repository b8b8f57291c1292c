// SPDX-License-Identifier: Apache-2.0
#include "archive/archive_walker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "archive/date_sort_key.h"
#include "archive/local_name.h"
#include "archive/page_text_file.h"


namespace pelmora {

QString FolderWithSeparator(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
    return folder;
  return folder + QLatin1Char('/');
}

ArchiveWalker::ArchiveWalker(const QString& folder, const SearchCriteria& criteria, bool recursive)
    : folder_(folder), patterns_(MakePatterns(criteria)), prefilter_(patterns_.text), recursive_(recursive) {
  const QString path = folder_.isEmpty() ? QStringLiteral(".") : folder_;
  base_ = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  root_ = FolderWithSeparator(base_);
}

ArchiveWalker::~ArchiveWalker() {
  // The pool's threads read entries_ and the current folder: they stop first.
  if (pool_) pool_->End();
  pool_.reset();
}


void ArchiveWalker::ReleaseFolder(WalkFolder& folder) {
  if (&folder == current_.get()) return;
  if (folder.waiting == 0 || openFolders_ > kMaxOpenFolders) CloseFolder(folder);
}

QString ArchiveWalker::Name(const Entry& entry) const {
  return DecodeLocalName(std::string_view(LocalName(entry), entry.length));
}

void ArchiveWalker::AddEntry(std::string_view localName, Entry::Kind kind) {
  Entry e;
  e.offset = static_cast<uint32_t>(names_.size());
  e.length = static_cast<uint16_t>(std::min<size_t>(localName.size(), UINT16_MAX));
  e.kind = kind;
  names_.append(localName.data(), e.length);
  names_.push_back('\0');
  entries_.push_back(e);
}

int ArchiveWalker::List(const std::shared_ptr<WalkFolder>& folder) {
  if (readingAhead_) pool_->End();  // its threads read the entries about to go
  readingAhead_ = false;
  entries_.clear();
  names_.clear();
  next_ = 0;
  const std::shared_ptr<WalkFolder> previous = std::exchange(current_, folder);
  prefix_ = folder->prefix;
  if (previous) ReleaseFolder(*previous);
  if (const int error = ListEntries(folder); error != 0) return error;
  entries_.shrink_to_fit();
  SortEntries();
  StartReadingAhead();
  return 0;
}

// Entries come in the order of their names lower-cased, compared by UTF-16
// code units; names that differ only in case keep their exact order.
void ArchiveWalker::SortEntries() {
  const bool ascii = std::all_of(names_.begin(), names_.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii) {
    // ASCII names lower-case and compare byte by byte just as their UTF-16
    // texts do, and most comparisons end in the first eight bytes, held in
    // one integer; the texts are made only for the rows.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (Entry& e : entries_) {
      const char* name = LocalName(e);
      uint64_t key = 0;
      for (size_t i = 0; i < 8 && i < e.length; ++i) key |= uint64_t{static_cast<uint8_t>(lower(name[i]))} << (56 - 8 * i);
      e.key = key;
    }
    std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
      if (a.key != b.key) return a.key < b.key;
      // Equal keys: both names agree in their first eight bytes lower-cased,
      // or are as long as each other and agree in all of them.
      const std::string_view x(LocalName(a), a.length), y(LocalName(b), b.length);
      const size_t n = std::min(x.size(), y.size());
      for (size_t i = 8; i < n; ++i) {
        const char p = lower(x[i]), q = lower(y[i]);
        if (p != q) return p < q;
      }
      if (x.size() != y.size()) return x.size() < y.size();
      return x < y;
    });
    return;
  }
  std::vector<QString> names, keys;
  names.reserve(entries_.size());
  keys.reserve(entries_.size());
  for (const Entry& e : entries_) {
    names.push_back(Name(e));
    keys.push_back(names.back().toLower());
  }
  std::vector<size_t> order(entries_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int c = keys[a].compare(keys[b]);
    return c != 0 ? c < 0 : names[a] < names[b];
  });
  std::vector<Entry> sorted;
  sorted.reserve(entries_.size());
  for (size_t i : order) sorted.push_back(entries_[i]);
  entries_ = std::move(sorted);
}

void ArchiveWalker::StartReadingAhead() {
  if (!kReadsAhead || entries_.size() <= static_cast<size_t>(kParallelBatch)) return;
  // Opening and reading are nearly all the cost, and files are independent:
  // the pool's threads read and match them ahead of the batches, which take
  // the outcomes in order. Beyond four readers the threads mostly wait for
  // each other in the kernel.
  try {
    if (!pool_) {
      const int most = patterns_.text.empty() ? kReaders : kTextReaders;
      const int readers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, most);
      pool_ = std::make_unique<ReadAheadPool>(readers - 1);
      slots_.resize(ReadAheadPool::kWindow);
    }
  } catch (const std::bad_alloc&) {
    pool_.reset();
    return;  // each head is read when its entry comes
  }
  ReadAheadPool* pool = pool_.get();
  pool->Begin(entries_.size(), [this, pool](size_t begin, size_t end) {
    for (size_t i = begin; i < end && !pool->Cancelled(); ++i) {
      if (entries_[i].kind == Entry::kFile) ExamineHead(i, slots_[i % ReadAheadPool::kWindow]);
    }
  });
  readingAhead_ = true;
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
    ++entriesExamined_;
    ExamineEntry(next_++, onMatch);
  }
  if (next_ >= entries_.size() && !pending_.empty()) NextFolder();
  return !Ended();
}

void ArchiveWalker::ExamineText(size_t index, HeadSlot& slot) const {
  slot.textLines.clear();
  // Per thread: the pool's readers each examine their own files.
  thread_local std::vector<uint8_t> start(kPageTextStartBytes), buffer;
  thread_local PageText page;
  const Entry& entry = entries_[index];
  const int64_t count = ReadPart(entry, 0, start.data(), start.size());
  if (count < 0) {
    slot.outcome = HeadSlot::kUnreadable;
    return;
  }
  const int64_t headCount = std::min<int64_t>(count, kHeadBytes);
  std::memcpy(slot.head, start.data(), static_cast<size_t>(headCount));
  if (!PassesFileCheck(slot.head, headCount)) {
    slot.outcome = HeadSlot::kNotReport;
    return;
  }
  CleanHeadTexts(slot.head);
  slot.outcome = HeadSlot::kNoMatch;
  if (!MatchHeadFields(slot.head, patterns_) || count < kHeaderSize) return;
  // Each report is decoded once: its head record, then its text span. Most
  // reports do not hold the words, and their texts' strings tell so
  // without the page being composed; where they cannot tell, the page does.
  thread_local PageTextSources sources;
  FileSpan where;
  if (DecodePageTextHead(sources, start.data(), kHeaderSize, KnownFileSize(count), where) != kStatusOk) return;
  TextSpanBytes span;
  const ReadFilePart read = [this, &entry](uint64_t offset, uint8_t* into, size_t size) {
    return ReadPart(entry, offset, into, size);
  };
  if (!ReadTextSpan(start.data(), count, where, read, buffer, span)) {
    slot.outcome = HeadSlot::kUnreadable;
    return;
  }
  if (ReadPageTextSources(sources, span.bytes, span.size) == kStatusOk && !prefilter_.MayMatch(sources.bytes)) return;
  if (ReadPageText(page, sources, DataFolders{}) != kStatusOk) return;
  MatchText(page, slot);
}

void ArchiveWalker::MatchText(const PageText& page, HeadSlot& slot) const {
  const TextLines lines = textLines_ == TextLines::kNone ? TextLines::kFirst : textLines_;
  if (MatchPageText(page, patterns_.text, lines, &slot.textLines)) slot.outcome = HeadSlot::kMatch;
}

void ArchiveWalker::ExamineHead(size_t index, HeadSlot& slot) const {
  if (!patterns_.text.empty()) {
    ExamineText(index, slot);
    return;
  }
  const int64_t count = ReadHead(entries_[index], slot.head);
  if (count < 0) {
    slot.outcome = HeadSlot::kUnreadable;
  } else if (!PassesFileCheck(slot.head, count)) {
    slot.outcome = HeadSlot::kNotReport;
  } else {
    CleanHeadTexts(slot.head);
    // Most files fail on their first field: texts are made only for a match.
    slot.outcome = MatchHeadFields(slot.head, patterns_) ? HeadSlot::kMatch : HeadSlot::kNoMatch;
  }
}

void ArchiveWalker::ExamineEntry(size_t index, const std::function<void(const ResultRow&)>& onMatch) {
  const Entry& entry = entries_[index];
  if (entry.kind == Entry::kFolder || entry.kind == Entry::kFolderLink) {
    if (recursive_ && entry.kind == Entry::kFolder) {
      auto folder = std::make_shared<WalkFolder>();
      folder->parent = current_;
      folder->localName.assign(LocalName(entry), entry.length);
      folder->prefix = prefix_ + Name(entry) + QLatin1Char('/');
      ++current_->waiting;
      pending_.push_back(std::move(folder));
    }
    return;
  }
  // Only regular files (or links to them) are opened: opening a pipe or a
  // device could block or never end.
  if (entry.kind != Entry::kFile) return;
  HeadSlot own;
  HeadSlot* slot = &own;
  if (readingAhead_) {
    pool_->Wait(index);
    slot = &slots_[index % ReadAheadPool::kWindow];
  } else {
    ExamineHead(index, own);
  }
  if (slot->outcome == HeadSlot::kUnreadable) {
    skippedFiles_.append(prefix_ + Name(entry));
    return;
  }
  if (slot->outcome == HeadSlot::kNotReport) return;
  ++filesSearched_;
  if (slot->outcome != HeadSlot::kMatch) return;
  const HeadTexts texts = ReadHeadTexts(slot->head);
  ++matchesFound_;
  if (onMatch) {
    ResultRow row{prefix_ + Name(entry), texts.name, texts.id, texts.date, MakeDateSortKey(texts.date), root_, {}, {}};
    if (!slot->textLines.empty()) row.textLine = slot->textLines.front().text;
    if (textLines_ == TextLines::kAll) row.textLines = std::move(slot->textLines);
    onMatch(row);
  }
}

}  // namespace pelmora
