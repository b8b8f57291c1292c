#include "cli/send/stock.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <set>

#include "archive/archive_walker.h"
#include "archive/head_texts.h"
#include "page/file_io.h"

namespace pelmora::cli {
namespace {

bool RealPath(const std::string& path, std::string& real, std::string& reason) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    reason = page::SystemReason(errno);
    return false;
  }
  real = resolved;
  ::free(resolved);
  return true;
}

// The head texts of a file named on the command line; empty when it has no
// report head.
void ReadHead(StockEntry& entry) {
  uint8_t head[kHeadBytes];
  const int fd = ::open(entry.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t count = 0;
  for (ssize_t n; count < kHeadBytes && (n = ::read(fd, head + count, size_t(kHeadBytes - count))) > 0;) count += n;
  ::close(fd);
  if (!PassesFileCheck(head, count)) return;
  CleanHeadTexts(head);
  const HeadTexts texts = ReadHeadTexts(head);
  entry.name = texts.name.toStdString();
  entry.id = texts.id.toStdString();
  entry.date = texts.date.toStdString();
}

}  // namespace

Status TakeStock(const std::vector<std::string>& inputs, bool recursive, Stock& stock) {
  std::set<std::string> seen;
  const auto add = [&](StockEntry entry) {
    if (seen.insert(entry.path).second) stock.reports.push_back(std::move(entry));
  };
  for (const std::string& input : inputs) {
    struct stat info;
    if (::stat(input.c_str(), &info) != 0) return Status::Error(input + ": " + page::SystemReason(errno));
    std::string real, reason;
    if (!RealPath(input, real, reason)) return Status::Error(input + ": " + reason);
    if (S_ISREG(info.st_mode)) {
      StockEntry entry;
      entry.path = real;
      entry.size = info.st_size;
      ReadHead(entry);
      add(std::move(entry));
      continue;
    }
    if (!S_ISDIR(info.st_mode)) return Status::Error(input + ": not a report or folder");
    ArchiveWalker walker(QFile::decodeName(QByteArray::fromStdString(real)), SearchCriteria{}, recursive);
    if (walker.Start() != ArchiveWalker::StartStatus::kOk) return Status::Error(input + ": cannot list the folder");
    int found = 0;
    bool more = true;
    while (more) {
      more = walker.SearchBatch(256, [&](const ResultRow& row) {
        ++found;
        StockEntry entry;
        entry.path = QFile::encodeName(row.Path()).toStdString();
        struct stat fileInfo;
        if (::stat(entry.path.c_str(), &fileInfo) == 0) entry.size = fileInfo.st_size;
        entry.name = row.name.toStdString();
        entry.id = row.id.toStdString();
        entry.date = row.date.toStdString();
        add(std::move(entry));
      });
    }
    stock.otherFiles += walker.FilesSearched() - found;
    for (const QString& folder : walker.SkippedFolders())
      stock.skippedFolders.push_back(QFile::encodeName(walker.Folder() + folder).toStdString());
  }
  return Status::Ok();
}

}  // namespace pelmora::cli
