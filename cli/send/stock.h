// SPDX-License-Identifier: Apache-2.0
// Taking stock before sending: every report of the folders and files named,
// with its size and patient, each once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"

namespace pelmora::cli {

struct StockEntry {
  std::string path;  // absolute, links resolved: the journal's key
  int64_t size = 0;
  std::string name, id, date;  // the head record's texts, HeadTextUtf8 (empty when the file has no report head)
};

struct Stock {
  std::vector<StockEntry> reports;
  int otherFiles = 0;  // files in the folders that the archive search looks at and that are not reports
  // Files in the folders named as reports (".kxr") that are not reports
  // (a wrong first byte, too short), by path: named, never sent.
  std::vector<std::string> notReports;
  std::vector<std::string> skippedFolders;  // subfolders that could not be listed
};

// Folders give the reports in them (the archive search's file check; with
// recursive, also those in subfolders) in name order; files named are taken
// as they are, reports or not, so that a file that is not a valid report is
// named as such. Every path is resolved as the journal keys it (a link and
// the file it points to are one report). Fails on an input that does not
// exist or cannot be read.
Status TakeStock(const std::vector<std::string>& inputs, bool recursive, Stock& stock);

}  // namespace pelmora::cli
