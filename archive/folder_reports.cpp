// SPDX-License-Identifier: Apache-2.0
#include "archive/folder_reports.h"

#include <algorithm>

#include "archive/archive_walker.h"
#include "archive/sort_rows.h"

namespace pelmora {

bool ReportNameLess(const QString& a, const QString& b) {
  const int c = CompareSortTexts(a, b);
  return c != 0 ? c < 0 : a < b;
}

Status ListFolderReports(const QString& folder, QStringList& names) {
  names.clear();
  // The search's own walk with no criteria: every file that passes its
  // report check is a match, read the way Find reads it.
  ArchiveWalker walker(folder, SearchCriteria{}, false);
  if (Status started = walker.Start(); !started) return started;
  // One batch holds the whole folder, so heads are read ahead on several threads.
  while (walker.SearchBatch(1 << 20, [&](const ResultRow& row) { names.append(row.file); })) {
  }
  std::sort(names.begin(), names.end(), ReportNameLess);
  return Status::Ok();
}

QString NeighbourReport(const QStringList& names, const QString& name, int direction) {
  if (direction > 0) {
    const auto next = std::upper_bound(names.begin(), names.end(), name, ReportNameLess);
    return next == names.end() ? QString() : *next;
  }
  const auto at = std::lower_bound(names.begin(), names.end(), name, ReportNameLess);
  return at == names.begin() ? QString() : *(at - 1);
}

}  // namespace pelmora
