// SPDX-License-Identifier: Apache-2.0
// The walk over the entries of an archive folder, cut into batches so that a
// caller on an event loop stays responsive between them.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/head_texts.h"
#include "archive/read_ahead.h"
#include "archive/result_row.h"
#include "base/status.h"

namespace pelmora {

// folder with "/" appended unless it is empty or already ends with "/" or "\".
QString FolderWithSeparator(const QString& folder);

class ArchiveWalker {
 public:
  static constexpr int kBatchEntries = 10;

  // folder: the archive folder (empty: the current folder). criteria: as
  // typed; they are made into patterns here. recursive: also walk the
  // subfolders (symbolic links to folders are not followed).
  ArchiveWalker(const QString& folder, const SearchCriteria& criteria, bool recursive = false);
  ~ArchiveWalker();
  ArchiveWalker(const ArchiveWalker&) = delete;
  ArchiveWalker& operator=(const ArchiveWalker&) = delete;

  // Lists the folder. Entries come in name order, capitals folded; "." and
  // ".." are not entries. On a failure the walk has ended; the reason is the
  // system's words, the kind kNotFound (no such folder), kInvalidData (not a
  // folder) or kIoError (it cannot be listed).
  Status Start();

  // Examines up to maxEntries entries, every entry counting whether it is a
  // report, another file or a folder, and calls onMatch for each matching
  // report in listing order. Returns true while entries remain, false once the
  // walk has ended (also when this batch examined its last entry).
  // In a folder of more than kParallelBatch entries the heads of its files
  // are read and matched ahead of the batches by a few threads kept for the
  // whole walk (on Unix); the rows, counts and order are the same. onMatch is
  // always called on the calling thread.
  bool SearchBatch(int maxEntries, const std::function<void(const ResultRow&)>& onMatch);
  static constexpr int kParallelBatch = 64;
  // Threads that read heads, the calling thread included.
  static constexpr int kReaders = 4;
  // With a text criterion: each file's page text is made and searched, work
  // for the processor more than for the kernel, so more threads help.
  static constexpr int kTextReaders = 8;

  // With a text criterion: which lines of a matching report's page text go
  // into its row (ResultRow::textLine always holds the first).
  void SetTextLines(TextLines which) { textLines_ = which; }

  bool Ended() const;
  int FilesSearched() const { return filesSearched_; }
  int MatchesFound() const { return matchesFound_; }
  // Entries examined so far, of every kind.
  int EntriesExamined() const { return entriesExamined_; }
  // The searched folder as an absolute path ending with "/".
  const QString& Folder() const { return root_; }
  // Subfolders of a recursive walk that could not be listed, below Folder().
  const QStringList& SkippedFolders() const { return skipped_; }
  // Regular files that could not be opened or read, below Folder(); they are
  // not among FilesSearched().
  const QStringList& SkippedFiles() const { return skippedFiles_; }

 private:
  // One entry of a listed folder: its name as the file system spells it
  // (in names_, NUL-terminated) and its kind. Links count as what they point
  // to; a link to a folder is never entered.
  struct Entry {
    enum Kind : uint8_t { kFile, kFolder, kFolderLink, kOther };
    uint64_t key = 0;     // the first 8 bytes of the name lower-cased, big-endian, for sorting
    uint32_t offset = 0;  // of the name in names_
    uint16_t length = 0;
    Kind kind = kOther;
  };
  // What became of a file entry's head: read, checked and matched.
  struct HeadSlot {
    enum Outcome : uint8_t { kUnreadable, kNotReport, kNoMatch, kMatch };
    Outcome outcome = kUnreadable;
    uint8_t head[kHeadBytes];  // cleaned, for a match
    std::vector<TextLineMatch> textLines;  // a match's lines, with a text criterion
  };
  // A folder of the walk. Subfolders are opened relative to their parent's
  // descriptor, one name at a time, so that the depth of a tree is limited
  // by the file system alone and never by the length of a path.
  struct WalkFolder {
    std::shared_ptr<WalkFolder> parent;  // null for the archive folder
    std::string localName;           // in parent
    QString prefix;                  // below root_: "" or ending with "/"
    int fd = -1;                     // open while listed, examined, or subfolders wait to be listed
    int waiting = 0;                 // subfolders queued and not opened yet
    ~WalkFolder();
  };
  // Beyond this many open folders, a folder whose subfolders wait is closed
  // once examined; they then reopen it through its own parents.
  static constexpr int kMaxOpenFolders = 64;

  void ExamineEntry(size_t index, const std::function<void(const ResultRow&)>& onMatch);
  // Reads, checks and matches the head of the file entries_[index].
  void ExamineHead(size_t index, HeadSlot& slot) const;
  // The same with a text criterion: the head, then the page's text, reading
  // the head record and the text span of the file and nothing else.
  void ExamineText(size_t index, HeadSlot& slot) const;
  void MatchText(const PageText& page, HeadSlot& slot) const;
  // The entry's name: its bytes, and as shown and put into rows.
  const char* LocalName(const Entry& entry) const { return names_.data() + entry.offset; }
  QString Name(const Entry& entry) const;
  // Adds an entry (by the platform's listing).
  void AddEntry(std::string_view localName, Entry::Kind kind);
  bool NextFolder();  // lists the next queued subfolder; false when none is left
  // Opens folder and makes it current, with entries_ from its first entry.
  // Returns 0, or the errno value why it cannot be listed (no entries then).
  int List(const std::shared_ptr<WalkFolder>& folder);
  // Each platform's part (archive_walker_posix.cpp, archive_walker_qt.cpp):
  // the entries of folder into entries_, unsorted; 0 or the errno value.
  int ListEntries(const std::shared_ptr<WalkFolder>& folder);
  // Whether heads are read ahead on several threads (files opened relative to their folder).
  static const bool kReadsAhead;
  // Reads ahead the heads of the current folder's files when it has enough of them.
  void StartReadingAhead();
  int OpenFolder(WalkFolder& folder) const;  // its descriptor, or -1 with errno
  void CloseFolder(WalkFolder& folder);
  // Closes folder unless it is current or subfolders of it wait (and the limit allows).
  void ReleaseFolder(WalkFolder& folder);
  // The first kHeadBytes of the entry's file (fewer at its end); -1 when it cannot be read.
  int64_t ReadHead(const Entry& entry, uint8_t* head) const { return ReadPart(entry, 0, head, kHeadBytes); }
  // Up to size bytes of the entry's file from offset on (fewer at its end); -1 when it cannot be read.
  int64_t ReadPart(const Entry& entry, uint64_t offset, uint8_t* buffer, size_t size) const;
  // Orders entries_ as the rows show them (see List).
  void SortEntries();

  QString folder_;
  QString base_;  // the searched folder, absolute, without a trailing separator
  QString root_;  // base_ ending with "/"
  SearchPatterns patterns_;
  TextPrefilter prefilter_;  // of patterns_.text
  TextLines textLines_ = TextLines::kFirst;
  bool recursive_;
  bool started_ = false;
  std::vector<Entry> entries_;
  std::string names_;  // the names of entries_
  size_t next_ = 0;
  QString prefix_;         // folder of entries_ below root_, "" or ending with "/"
  std::shared_ptr<WalkFolder> current_;             // the folder of entries_
  std::deque<std::shared_ptr<WalkFolder>> pending_;  // subfolders still to list, in walk order
  int openFolders_ = 0;
  QStringList skipped_;
  QStringList skippedFiles_;
  int filesSearched_ = 0;
  int matchesFound_ = 0;
  int entriesExamined_ = 0;
  // Heads read ahead for the current folder, item i of the pool in slot i % kWindow.
  std::vector<HeadSlot> slots_;
  bool readingAhead_ = false;
  std::unique_ptr<ReadAheadPool> pool_;  // made with the first folder read ahead; its threads stay
};

}  // namespace pelmora
