// SPDX-License-Identifier: Apache-2.0
// pelmora-find: searches an archive folder for reports by patient name, ID
// and exam date, with the matcher, file check and date sort key of the viewer.
#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <vector>

#include "archive/archive_walker.h"
#include "archive/date_sort_key.h"
#include "archive/index/archive_index.h"
#include "archive/local_name.h"
#include "base/version.h"
#include "cli/common/fields.h"
#include "cli/common/standard_output.h"
#include "cli/find/find_options.h"
#include "cli/find/find_output.h"

namespace {

constexpr int kExitOk = 0, kExitUnreadable = 1;
constexpr char kProgram[] = "pelmora-find";

void Print(FILE* to, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

QString StartFailure(const pelmora::Status& started) {
  switch (started.kind()) {
    case pelmora::StatusKind::kNotFound: return QStringLiteral("no such folder");
    case pelmora::StatusKind::kInvalidData: return QStringLiteral("not a folder");
    default: break;
  }
  // The system's reason, in the lower case of the messages above.
  QString reason = QString::fromStdString(started.reason());
  if (!reason.isEmpty()) reason[0] = reason[0].toLower();
  return reason;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const pelmora::cli::ParsedFindOptions parsed =
      pelmora::cli::ParseFindOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!parsed.error.empty()) return pelmora::cli::UsageError("pelmora-find", parsed.error);
  const pelmora::cli::FindOptions& o = parsed.options;
  if (o.help) {
    pelmora::cli::WriteStandardOutput(pelmora::cli::FindHelpText());
    return pelmora::cli::FinishStandardOutput(kProgram, kExitOk);
  }
  if (o.version) {
    pelmora::cli::WriteStandardOutput("pelmora-find " PELMORA_VERSION "\n");
    return pelmora::cli::FinishStandardOutput(kProgram, kExitOk);
  }

  // The folder by its own bytes, so that a path printed with it names the same file.
  const QString archive = pelmora::DecodeLocalName(o.archive);
  const pelmora::SearchCriteria criteria{o.name, o.id, o.date, o.text};
  const auto cannotRead = [&](const pelmora::Status& started) {
    Print(stderr, QStringLiteral("pelmora-find: cannot read folder '%1': %2\n")
                      .arg(pelmora::cli::EscapeField(archive), StartFailure(started)));
    return kExitUnreadable;
  };
  const QString prefix = pelmora::PathPrefix(archive);
  // Rows are kept for sorting and for JSON; rows printed in walk order are
  // kept only as their output.
  const bool keepRows = o.sortColumn >= 0 || o.json;
  std::vector<pelmora::ResultRow> rows;
  QByteArray out;
  size_t matches = 0;
  const auto take = [&](const pelmora::ResultRow& row) {
    if (!pelmora::DateKeyInRange(row.sortKey, o.fromDate, o.toDate)) return;
    ++matches;
    if (keepRows)
      rows.push_back(row);
    else
      out += o.null ? pelmora::FormatPathNull(row, prefix) : pelmora::FormatRow(row, prefix);
  };
  int filesSearched = 0;
  QStringList skippedFolders, skippedFiles;
  const pelmora::TextLines textLines = o.json ? pelmora::TextLines::kAll : pelmora::TextLines::kFirst;
  if (!o.index.empty()) {
    pelmora::IndexedSearch found;
    const pelmora::Status started = pelmora::SearchWithIndex(pelmora::DecodeLocalName(o.index), archive, criteria,
                                                             found, pelmora::kRacyWindowNs, nullptr, textLines);
    for (const QString& warning : found.warnings) Print(stderr, QStringLiteral("pelmora-find: %1\n").arg(warning));
    if (!started) return cannotRead(started);
    for (const pelmora::ResultRow& row : found.rows) take(row);
    filesSearched = found.filesSearched;
    skippedFiles = found.skippedFiles;
  } else {
    pelmora::ArchiveWalker walker(archive, criteria, o.recursive);
    walker.SetTextLines(textLines);
    if (const pelmora::Status started = walker.Start(); !started) return cannotRead(started);
    while (walker.SearchBatch(1000, take)) {
    }
    filesSearched = walker.FilesSearched();
    skippedFolders = walker.SkippedFolders();
    skippedFiles = walker.SkippedFiles();
  }
  if (o.sortColumn >= 0) {
    pelmora::ResultRowList list(rows);
    pelmora::SortByColumn(list, o.sortColumn, !o.descending, 0, -1);
  }

  if (keepRows) {
    out = o.json   ? pelmora::FormatRowsJson(rows, prefix)
          : o.null ? pelmora::FormatPathsNull(rows, prefix)
                   : pelmora::FormatRows(rows, prefix);
  }
  pelmora::cli::WriteStandardOutput({out.constData(), size_t(out.size())});
  pelmora::cli::StandardOutputOk();  // the rows go out before the summary
  for (const QString& skipped : skippedFolders) {
    Print(stderr, QStringLiteral("pelmora-find: skipped unreadable folder '%1'\n")
                      .arg(pelmora::cli::EscapeField(prefix + skipped)));
  }
  for (const QString& skipped : skippedFiles) {
    Print(stderr, QStringLiteral("pelmora-find: skipped unreadable file '%1'\n")
                      .arg(pelmora::cli::EscapeField(prefix + skipped)));
  }
  if (o.quiet) return pelmora::cli::FinishStandardOutput(kProgram, kExitOk);
  Print(stderr, QStringLiteral("Files searched: %1\nMatches found: %2\n").arg(filesSearched).arg(matches));
  if (!skippedFiles.isEmpty())
    Print(stderr, QStringLiteral("Unreadable files skipped: %1\n").arg(skippedFiles.size()));
  return pelmora::cli::FinishStandardOutput(kProgram, kExitOk);
}
