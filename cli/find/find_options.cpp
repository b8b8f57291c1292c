// SPDX-License-Identifier: Apache-2.0
#include "cli/find/find_options.h"

#include "archive/date_sort_key.h"
#include "archive/sort_rows.h"

namespace pelmora::cli {

namespace {

using Apply = Option<FindOptions>::Apply;

// A criterion, decoded as the system's locale spells the command line.
Apply Criterion(QString FindOptions::*member) {
  return [member](FindOptions& o, const std::string& value, const std::string&) {
    o.*member = QString::fromLocal8Bit(value);
    return std::string();
  };
}

Apply DateBound(std::optional<QString> FindOptions::*member) {
  return [member](FindOptions& o, const std::string& value, const std::string& spelled) {
    o.*member = ParseDateBound(QString::fromLocal8Bit(value));
    if (!(o.*member)) return spelled + " wants MM/DD/YYYY or YYYY-MM-DD, not '" + value + "'";
    return std::string();
  };
}

std::string SortColumn(FindOptions& o, const std::string& value, const std::string&) {
  const std::vector<std::string> columns = {"file", "name", "id", "date"};
  for (size_t i = 0; i < columns.size(); ++i) {
    if (value != columns[i]) continue;
    // Dates sort by their hidden key, as in the results window.
    o.sortColumn = int(i) == kDateColumn ? kSortKeyColumn : int(i);
    return "";
  }
  return "unknown sort column '" + value + "' (use file, name, id or date)";
}

const std::vector<Option<FindOptions>>& Table() {
  static const std::vector<Option<FindOptions>> table = {
      {0, "name", "TEXT", "patient name criterion", Criterion(&FindOptions::name)},
      {0, "id", "TEXT", "patient ID criterion", Criterion(&FindOptions::id)},
      {0, "date", "TEXT", "exam date criterion, as stored: MM/DD/YYYY HH:MM AM", Criterion(&FindOptions::date)},
      {0, "text", "WORDS", "words that the report's page must show, each anywhere\n"
                           "inside a word of its text ('*' and '?' inside a word);\n"
                           "adds the first line that holds one to each row", Criterion(&FindOptions::text)},
      {0, "from", "DATE", "exam date on or after DATE (MM/DD/YYYY or YYYY-MM-DD)", DateBound(&FindOptions::fromDate)},
      {0, "to", "DATE", "exam date on or before DATE (MM/DD/YYYY or YYYY-MM-DD)", DateBound(&FindOptions::toDate)},
      {0, "recursive", nullptr, "also search the subfolders", Flag(&FindOptions::recursive)},
      {0, "sort", "COLUMN", "sort the matches by file, name, id or date", SortColumn},
      {0, "descending", nullptr, "sort in descending order", Flag(&FindOptions::descending)},
      {0, "json", nullptr, "print a JSON array instead of rows", Flag(&FindOptions::json)},
      {0, "index", "FILE",
       "answer from the archive index FILE (made when missing), after reading only what changed since its last "
       "search",
       SetText(&FindOptions::index)},
      {'0', "null", nullptr, "print only the paths, each ended by a NUL (for xargs -0)", Flag(&FindOptions::null)},
      {'q', "quiet", nullptr, "no summary on standard error", Flag(&FindOptions::quiet)},
      {'h', "help", nullptr, "show this help", Flag(&FindOptions::help)},
      {0, "version", nullptr, "show the version", Flag(&FindOptions::version)},
  };
  return table;
}

const ProgramText kProgram = {
    "pelmora-find",
    "[OPTIONS] ARCHIVE",
    "Searches the report files of ARCHIVE by patient name, ID and exam date, and by the\n"
    "words on their pages.\n"
    "A criterion matches anywhere inside its field, capitals or not; '*' matches any run of\n"
    "characters and '?' any single character. Prints file, name, id and date of each match\n"
    "(with --text also the first line of its page that holds a word), tab-separated; the\n"
    "file's path begins with ARCHIVE as given, so that it works from the current folder.\n"
    "The summary goes to standard error.",
    {{0, "success, also when nothing matched"}, {1, "the folder cannot be read"}, {2, "usage error"}},
};

}  // namespace

ParsedFindOptions ParseFindOptions(const std::vector<std::string>& args) {
  ParsedFindOptions parsed;
  FindOptions& o = parsed.options;
  parsed.error = ParseOptions(args, Table(), o, o.positional);
  if (!parsed.error.empty() || o.help || o.version) return parsed;
  if (o.positional.size() != 1)
    parsed.error = "give exactly one ARCHIVE folder";
  else if (o.descending && o.sortColumn < 0)
    parsed.error = "--descending needs --sort";
  else if (o.null && o.json)
    parsed.error = "--null and --json do not go together";
  else if (!o.index.empty() && o.recursive)
    parsed.error = "--index covers the archive folder alone, not --recursive";
  else
    o.archive = o.positional.front();
  return parsed;
}

std::string FindHelpText() { return HelpText(kProgram, Table()); }

}  // namespace pelmora::cli
