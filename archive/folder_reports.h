// SPDX-License-Identifier: Apache-2.0
// The reports of one folder in the order the viewer steps through them
// (Next Report, Previous Report).
#pragma once
#include <QString>
#include <QStringList>

#include "base/status.h"

namespace pelmora {

// The names of the files directly in folder (not in its subfolders) that
// pass the archive search's report check, ordered as the search results
// sort their file column; names that column holds equal (they differ in
// the case of ASCII letters only) are ordered by their exact text. Not ok,
// with the reason, when the folder cannot be listed.
Status ListFolderReports(const QString& folder, QStringList& names);

// The order of ListFolderReports.
bool ReportNameLess(const QString& a, const QString& b);

// In names, in that order: the first name after name (direction > 0) or the
// last one before it (direction < 0). name need not be among them (a report
// removed since): the step starts where it would sort. Empty when there is
// nothing on that side.
QString NeighbourReport(const QStringList& names, const QString& name, int direction);

}  // namespace pelmora
