// pelmora-find: searches an archive folder for reports by patient name, ID
// and exam date, with the matcher, file check and date sort key of the viewer.
#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <vector>

#include "archive/archive_walker.h"
#include "archive/date_sort_key.h"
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

QString StartFailure(const pelmora::ArchiveWalker& walker, pelmora::ArchiveWalker::StartStatus status) {
  using Status = pelmora::ArchiveWalker::StartStatus;
  switch (status) {
    case Status::kMissing: return QStringLiteral("no such folder");
    case Status::kNotAFolder: return QStringLiteral("not a folder");
    case Status::kUnreadable: break;
    case Status::kOk: return QString();
  }
  // The system's reason, in the lower case of the messages above.
  QString reason = walker.StartReason();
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
    pelmora::cli::WriteStandardOutput("pelmora-find " PELMORA_VERSION_TEXT "\n");
    return pelmora::cli::FinishStandardOutput(kProgram, kExitOk);
  }

  const QString archive = QString::fromLocal8Bit(o.archive);
  pelmora::ArchiveWalker walker(archive, {o.name, o.id, o.date}, o.recursive);
  if (const auto status = walker.Start(); status != pelmora::ArchiveWalker::StartStatus::kOk) {
    Print(stderr, QStringLiteral("pelmora-find: cannot read folder '%1': %2\n")
                      .arg(pelmora::cli::EscapeField(archive), StartFailure(walker, status)));
    return kExitUnreadable;
  }
  std::vector<pelmora::ResultRow> rows;
  while (walker.SearchBatch(1000, [&](const pelmora::ResultRow& row) {
    if (pelmora::DateKeyInRange(row.sortKey, o.fromDate, o.toDate)) rows.push_back(row);
  })) {
  }
  if (o.sortColumn >= 0) {
    pelmora::ResultRowList list(rows);
    pelmora::SortByColumn(list, o.sortColumn, !o.descending, 0, -1);
  }

  const QByteArray out = o.json ? pelmora::FormatRowsJson(rows) : pelmora::FormatRows(rows);
  pelmora::cli::WriteStandardOutput({out.constData(), size_t(out.size())});
  pelmora::cli::StandardOutputOk();  // the rows go out before the summary
  for (const QString& skipped : walker.SkippedFolders()) {
    Print(stderr, QStringLiteral("pelmora-find: skipped unreadable folder '%1'\n")
                      .arg(pelmora::cli::EscapeField(walker.Folder() + skipped)));
  }
  for (const QString& skipped : walker.SkippedFiles()) {
    Print(stderr, QStringLiteral("pelmora-find: skipped unreadable file '%1'\n")
                      .arg(pelmora::cli::EscapeField(walker.Folder() + skipped)));
  }
  if (o.quiet) return pelmora::cli::FinishStandardOutput(kProgram, kExitOk);
  Print(stderr, QStringLiteral("Files searched: %1\nMatches found: %2\n").arg(walker.FilesSearched()).arg(rows.size()));
  if (!walker.SkippedFiles().isEmpty())
    Print(stderr, QStringLiteral("Unreadable files skipped: %1\n").arg(walker.SkippedFiles().size()));
  return pelmora::cli::FinishStandardOutput(kProgram, kExitOk);
}
