// SPDX-License-Identifier: Apache-2.0
// The archive index: a cache in SQLite of what the archive walk reads from
// each report of one archive folder, so that a search reads only what
// changed since the last one and answers from the cache.
#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/head_texts.h"
#include "archive/page_text_search.h"
#include "archive/result_row.h"
#include "base/status.h"

namespace pelmora {

// What a search of the folder (not its subfolders) finds: the rows, count
// and skipped files of ArchiveWalker's walk over it, in its order.
struct IndexedSearch {
  std::vector<ResultRow> rows;
  int filesSearched = 0;
  QStringList skippedFiles;  // below the folder, in walk order
  QString folder;            // absolute, ending with "/"
  // What the index said on the way, each a sentence naming the index file:
  // a damaged, foreign or unusable index rebuilt, or not used at all (the
  // search then walked the folder).
  QStringList warnings;
  // How the search went: whether the folder was listed again, and how many
  // files were read (their heads).
  bool listed = false;
  size_t filesRead = 0;
};

// Times within this of an update may still change in the same tick of the
// file system's clock (two seconds on some shares) without moving.
constexpr int64_t kRacyWindowNs = 2'000'000'000;

// Files to a block of the index as new blocks are made: a search reads and
// writes whole blocks (about 65 bytes a report), and checking a block's
// files is one thread's share of the work.
constexpr size_t kIndexBlockFiles = 1024;

// Searches folder as ArchiveWalker(folder, criteria) with Start() and every
// batch would, through the index file indexPath (made when missing). First
// the index is brought up to date: the folder is listed again when its
// modification or change time (or identity) moved, and a file is read again
// when its size, identity, modification or change time moved; a file or
// the folder with times within racyWindowNs of the update is read or
// listed again by the next search too. Then the answer comes from the index.
// A text criterion needs the page text of the reports whose head fields
// match: read once, by the first search that needs it, and kept until the
// file changes; textLines says which of its lines go into the rows, as
// ArchiveWalker::SetTextLines.
//
// Not ok, with the walk's own status, when the folder cannot be listed. The
// index is only a cache: one that is damaged, of another folder or of
// another version is made afresh, and one that cannot be opened or written
// is passed over and the folder walked; either way a warning says so. A file
// at indexPath that is not an index (nor empty) is never replaced.
//
// stop, when given, may be set from another thread: the search then ends
// soon with a status of kind kInterrupted, the index as it was before.
//
// blockFiles: how many files' records the index keeps to a block (a search
// reads and writes whole blocks); any size gives the same answers, and
// tests take small ones to reach blocks that grow, split and empty.
Status SearchWithIndex(const QString& indexPath, const QString& folder, const SearchCriteria& criteria,
                       IndexedSearch& result, int64_t racyWindowNs = kRacyWindowNs,
                       const std::atomic<bool>* stop = nullptr, TextLines textLines = TextLines::kFirst,
                       size_t blockFiles = kIndexBlockFiles);

// The index of an archive folder in dataFolder, one per folder: its name
// made from the folder's absolute path.
QString DefaultIndexPath(const QString& dataFolder, const QString& archiveFolder);

}  // namespace pelmora
