// SPDX-License-Identifier: Apache-2.0
// The command line of pelmora-find.
#pragma once
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "cli/common/command_line.h"

namespace pelmora::cli {

struct FindOptions {
  QString name, id, date;                 // the criteria
  QString text;                           // --text: words of the page's text
  std::optional<QString> fromDate, toDate;  // sort keys of --from and --to
  bool recursive = false;
  int sortColumn = -1;  // a column of the results; -1: the order of the walk
  bool descending = false;
  bool json = false;
  bool null = false;  // -0: the paths alone, NUL-separated
  bool quiet = false;
  std::string index;  // --index: the archive index file, as its bytes; empty: walk the folder
  bool help = false, version = false;
  std::vector<std::string> positional;
  std::string archive;  // the one positional argument
};

struct ParsedFindOptions {
  FindOptions options;
  std::string error;  // not empty: a usage error
};

ParsedFindOptions ParseFindOptions(const std::vector<std::string>& args);  // without the program name

std::string FindHelpText();

}  // namespace pelmora::cli
