// The walk over the entries of an archive folder, cut into batches so that a
// caller on an event loop stays responsive between them.
#pragma once
#include <QFileInfoList>
#include <QString>
#include <QStringList>
#include <functional>

#include "archive/head_texts.h"
#include "archive/result_row.h"

namespace pelmora {

// folder with "/" appended unless it is empty or already ends with "/" or "\".
QString FolderWithSeparator(const QString& folder);

class ArchiveWalker {
 public:
  enum class StartStatus { kOk, kMissing, kNotAFolder, kUnreadable };
  static constexpr int kBatchEntries = 10;

  // folder: the archive folder (empty: the current folder). criteria: as
  // typed; they are made into patterns here. recursive: also walk the
  // subfolders (symbolic links to folders are not followed).
  ArchiveWalker(const QString& folder, const SearchCriteria& criteria, bool recursive = false);

  // Lists the folder. Entries come in name order, capitals folded; "." and
  // ".." are not entries. On anything but kOk the walk has ended.
  StartStatus Start();

  // Examines up to maxEntries entries, every entry counting whether it is a
  // report, another file or a folder, and calls onMatch for each matching
  // report in listing order. Returns true while entries remain, false once the
  // walk has ended (also when this batch examined its last entry).
  bool SearchBatch(int maxEntries, const std::function<void(const ResultRow&)>& onMatch);

  bool Ended() const;
  int FilesSearched() const { return filesSearched_; }
  int MatchesFound() const { return matchesFound_; }
  // Entries examined so far, of every kind.
  int EntriesExamined() const { return entriesExamined_; }
  // The searched folder as an absolute path ending with "/".
  const QString& Folder() const { return root_; }
  // Subfolders of a recursive walk that could not be listed, below Folder().
  const QStringList& SkippedFolders() const { return skipped_; }

 private:
  void ExamineEntry(const QFileInfo& entry, const std::function<void(const ResultRow&)>& onMatch);
  bool NextFolder();  // lists the next queued subfolder; false when none is left

  QString folder_;
  QString base_;  // the searched folder, absolute, without a trailing separator
  QString root_;  // base_ ending with "/"
  SearchPatterns patterns_;
  bool recursive_;
  bool started_ = false;
  QFileInfoList entries_;
  qsizetype next_ = 0;
  QString prefix_;         // folder of entries_ below root_, "" or ending with "/"
  QStringList pending_;    // subfolders still to list, below root_, ending with "/"
  QStringList skipped_;
  int filesSearched_ = 0;
  int matchesFound_ = 0;
  int entriesExamined_ = 0;
};

}  // namespace pelmora
