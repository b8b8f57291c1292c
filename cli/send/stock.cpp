// SPDX-License-Identifier: Apache-2.0
#include "cli/send/stock.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "archive/archive_walker.h"
#include "archive/head_texts.h"
#include "archive/local_name.h"
#include "base/file_io.h"
#include "exchange/pacs/journal_path.h"

namespace pelmora::cli {
namespace {

// The head texts of a file named on the command line; empty when it has no
// report head.
void ReadHead(StockEntry& entry) {
  uint8_t head[kHeadBytes];
  // Without waiting: the name may have become a FIFO since it was looked at.
  const int fd = ::open(entry.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return;
  }
  ssize_t count = 0;
  for (ssize_t n; count < kHeadBytes && (n = ::read(fd, head + count, size_t(kHeadBytes - count))) > 0;) count += n;
  ::close(fd);
  if (!PassesFileCheck(head, count)) return;
  const HeadTexts texts = HeadTextsOf(head, static_cast<size_t>(count));
  entry.name = HeadTextUtf8(texts.name);
  entry.id = HeadTextUtf8(texts.id);
  entry.date = HeadTextUtf8(texts.date);
}

bool HasReportExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".kxr";
}

// The files of folder (and with recursive its subfolders, never through a
// link) named as reports that the walk did not find as reports.
void FindNotReports(const std::string& folder, bool recursive, const std::set<std::string>& found,
                    std::vector<std::string>& notReports) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto consider = [&](const fs::directory_entry& entry) {
    std::error_code e;
    if (!entry.is_regular_file(e) || !HasReportExtension(entry.path())) return;
    if (!found.count(entry.path().string())) notReports.push_back(entry.path().string());
  };
  const size_t first = notReports.size();
  if (recursive) {
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      consider(*it);
  } else {
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) consider(*it);
  }
  std::sort(notReports.begin() + ptrdiff_t(first), notReports.end());
}

}  // namespace

Status TakeStock(const std::vector<std::string>& inputs, bool recursive, Stock& stock) {
  std::set<std::string> seen;
  const auto add = [&](StockEntry entry) {
    if (seen.insert(entry.path).second) stock.reports.push_back(std::move(entry));
  };
  for (const std::string& input : inputs) {
    struct stat info;
    if (::stat(input.c_str(), &info) != 0) return Status::Error(input + ": " + SystemReason(errno));
    std::string real;
    if (const Status resolved = exchange::JournalPath(input, real); !resolved)
      return Status::Error(input + ": " + resolved.reason());
    if (S_ISREG(info.st_mode)) {
      StockEntry entry;
      entry.path = real;
      entry.size = info.st_size;
      ReadHead(entry);
      add(std::move(entry));
      continue;
    }
    if (!S_ISDIR(info.st_mode)) return Status::Error(input + ": not a report or folder");
    ArchiveWalker walker(DecodeLocalName(real), SearchCriteria{}, recursive);
    if (const Status started = walker.Start(); !started)
      return Status::Error(started.kind(), input + ": cannot list the folder: " + started.reason());
    int found = 0;
    std::set<std::string> foundPaths;  // as the walk names them
    bool more = true;
    while (more) {
      more = walker.SearchBatch(256, [&](const ResultRow& row) {
        ++found;
        StockEntry entry;
        entry.path = EncodeLocalName(row.Path()).toStdString();
        foundPaths.insert(entry.path);
        // A link in the folder is the file it points to, as on the command line.
        if (!exchange::JournalPath(entry.path, entry.path).ok()) return;
        struct stat fileInfo;
        if (::stat(entry.path.c_str(), &fileInfo) == 0) entry.size = fileInfo.st_size;
        entry.name = HeadTextUtf8(row.name);
        entry.id = HeadTextUtf8(row.id);
        entry.date = HeadTextUtf8(row.date);
        add(std::move(entry));
      });
    }
    for (const QString& skipped : walker.SkippedFiles())  // unreadable: said by the job when named, not here
      foundPaths.insert(EncodeLocalName(walker.Folder() + skipped).toStdString());
    FindNotReports(EncodeLocalName(walker.Folder()).toStdString(), recursive, foundPaths, stock.notReports);
    stock.otherFiles += walker.FilesSearched() - found;
    for (const QString& folder : walker.SkippedFolders())
      stock.skippedFolders.push_back(EncodeLocalName(walker.Folder() + folder).toStdString());
  }
  return Status::Ok();
}

}  // namespace pelmora::cli
