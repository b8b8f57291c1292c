// pelmora-find: searches an archive folder for reports by patient name, ID
// and exam date, with the matcher, file check and date sort key of the viewer.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <vector>

#include "archive/archive_walker.h"
#include "archive/date_sort_key.h"
#include "find_output.h"

namespace {

constexpr int kExitOk = 0, kExitUnreadable = 1, kExitUsage = 2;

void Print(FILE* to, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// The help text, naming the program by its name rather than by the path it was started with.
QString HelpText(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
  const QString first = text.left(lineEnd);
  const qsizetype options = first.indexOf(QLatin1String(" [options]"));
  if (first.startsWith(QLatin1String("Usage: ")) && options > 0)
    text.replace(7, options - 7, QStringLiteral("pelmora-find"));
  return text;
}

int UsageError(const QCommandLineParser& parser, const QString& message) {
  Print(stderr, QStringLiteral("pelmora-find: %1\n\n").arg(message));
  Print(stderr, HelpText(parser));
  return kExitUsage;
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
  QCoreApplication::setApplicationName(QStringLiteral("pelmora-find"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PELMORA_VERSION_TEXT));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Searches the report files of ARCHIVE by patient name, ID and exam date.\n"
      "A criterion matches anywhere inside its field, capitals or not; '*' matches any run of\n"
      "characters and '?' any single character. Prints file, name, id and date of each match,\n"
      "tab-separated; the summary goes to standard error."));
  const QCommandLineOption help({"h", "help"}, "Show this help.");
  const QCommandLineOption version("version", "Show the version.");
  const QCommandLineOption name("name", "Patient name criterion.", "TEXT");
  const QCommandLineOption id("id", "Patient ID criterion.", "TEXT");
  const QCommandLineOption date("date", "Exam date criterion, as stored: MM/DD/YYYY HH:MM AM.", "TEXT");
  const QCommandLineOption from("from", "Exam date on or after DATE (MM/DD/YYYY or YYYY-MM-DD).", "DATE");
  const QCommandLineOption to("to", "Exam date on or before DATE (MM/DD/YYYY or YYYY-MM-DD).", "DATE");
  const QCommandLineOption recursive("recursive", "Also search the subfolders.");
  const QCommandLineOption sort("sort", "Sort the matches by file, name, id or date.", "COLUMN");
  const QCommandLineOption descending("descending", "Sort in descending order.");
  const QCommandLineOption json("json", "Print a JSON array instead of rows.");
  parser.addOptions({help, version, name, id, date, from, to, recursive, sort, descending, json});
  parser.addPositionalArgument("ARCHIVE", "The folder that holds the report files.");

  if (!parser.parse(QCoreApplication::arguments())) return UsageError(parser, parser.errorText());
  if (parser.isSet(help)) {
    Print(stdout, HelpText(parser));
    return kExitOk;
  }
  if (parser.isSet(version)) {
    Print(stdout, QStringLiteral("pelmora-find %1\n").arg(QCoreApplication::applicationVersion()));
    return kExitOk;
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() != 1) return UsageError(parser, QStringLiteral("give exactly one ARCHIVE folder"));

  int sortColumn = -1;
  if (parser.isSet(sort)) {
    const QString column = parser.value(sort);
    const QStringList columns = {"file", "name", "id", "date"};
    sortColumn = int(columns.indexOf(column));
    if (sortColumn < 0) return UsageError(parser, QStringLiteral("unknown sort column '%1'").arg(column));
    // Dates sort by their hidden key, as in the results window.
    if (sortColumn == pelmora::kDateColumn) sortColumn = pelmora::kSortKeyColumn;
  } else if (parser.isSet(descending)) {
    return UsageError(parser, QStringLiteral("--descending needs --sort"));
  }
  std::optional<QString> fromDate, toDate;
  for (const auto& [option, bound] : {std::pair{&from, &fromDate}, std::pair{&to, &toDate}}) {
    if (!parser.isSet(*option)) continue;
    *bound = pelmora::ParseDateBound(parser.value(*option));
    if (!*bound) {
      return UsageError(parser, QStringLiteral("--%1 wants MM/DD/YYYY or YYYY-MM-DD, not '%2'")
                                    .arg(option->names().first(), parser.value(*option)));
    }
  }

  const QString archive = positional.first();
  pelmora::ArchiveWalker walker(archive, {parser.value(name), parser.value(id), parser.value(date)},
                                parser.isSet(recursive));
  if (const auto status = walker.Start(); status != pelmora::ArchiveWalker::StartStatus::kOk) {
    Print(stderr, QStringLiteral("pelmora-find: cannot read folder '%1': %2\n")
                      .arg(pelmora::EscapeField(archive), StartFailure(walker, status)));
    return kExitUnreadable;
  }
  // Rows are kept for sorting and for JSON; plain rows in walk order are
  // kept only as their output lines.
  const bool keepRows = sortColumn >= 0 || parser.isSet(json);
  std::vector<pelmora::ResultRow> rows;
  QByteArray out;
  size_t matches = 0;
  while (walker.SearchBatch(1000, [&](const pelmora::ResultRow& row) {
    if (!pelmora::DateKeyInRange(row.sortKey, fromDate, toDate)) return;
    ++matches;
    if (keepRows)
      rows.push_back(row);
    else
      out += pelmora::FormatRow(row);
  })) {
  }
  if (sortColumn >= 0) {
    pelmora::ResultRowList list(rows);
    pelmora::SortByColumn(list, sortColumn, !parser.isSet(descending), 0, -1);
  }

  if (keepRows) out = parser.isSet(json) ? pelmora::FormatRowsJson(rows) : pelmora::FormatRows(rows);
  std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
  std::fflush(stdout);
  for (const QString& skipped : walker.SkippedFolders()) {
    Print(stderr, QStringLiteral("pelmora-find: skipped unreadable folder '%1'\n")
                      .arg(pelmora::EscapeField(walker.Folder() + skipped)));
  }
  for (const QString& skipped : walker.SkippedFiles()) {
    Print(stderr, QStringLiteral("pelmora-find: skipped unreadable file '%1'\n")
                      .arg(pelmora::EscapeField(walker.Folder() + skipped)));
  }
  Print(stderr, QStringLiteral("Files searched: %1\nMatches found: %2\n").arg(walker.FilesSearched()).arg(matches));
  if (!walker.SkippedFiles().isEmpty())
    Print(stderr, QStringLiteral("Unreadable files skipped: %1\n").arg(walker.SkippedFiles().size()));
  return kExitOk;
}
