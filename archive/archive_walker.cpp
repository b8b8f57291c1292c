#include "archive/archive_walker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "archive/date_sort_key.h"

namespace pelmora {

QString FolderWithSeparator(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
    return folder;
  return folder + QLatin1Char('/');
}

namespace {

QFileInfoList ListFolder(const QString& path) {
  const QDir dir(path);
  return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::IgnoreCase);
}

}  // namespace

ArchiveWalker::ArchiveWalker(const QString& folder, const SearchCriteria& criteria, bool recursive)
    : folder_(folder), patterns_(MakePatterns(criteria)), recursive_(recursive) {
  const QString path = folder_.isEmpty() ? QStringLiteral(".") : folder_;
  base_ = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  root_ = FolderWithSeparator(base_);
}

ArchiveWalker::StartStatus ArchiveWalker::Start() {
  started_ = true;
  const QFileInfo info(base_);
  if (!info.exists()) return StartStatus::kMissing;
  if (!info.isDir()) return StartStatus::kNotAFolder;
  if (!QDir(root_).isReadable()) return StartStatus::kUnreadable;
  entries_ = ListFolder(root_);
  next_ = 0;
  return StartStatus::kOk;
}

bool ArchiveWalker::NextFolder() {
  while (!pending_.isEmpty()) {
    prefix_ = pending_.takeFirst();
    const QString path = root_ + prefix_;
    if (!QDir(path).isReadable()) {
      skipped_.append(prefix_);
      continue;
    }
    entries_ = ListFolder(path);
    next_ = 0;
    if (!entries_.isEmpty()) return true;
  }
  return false;
}

bool ArchiveWalker::Ended() const {
  return !started_ || (next_ >= entries_.size() && pending_.isEmpty());
}

bool ArchiveWalker::SearchBatch(int maxEntries, const std::function<void(const ResultRow&)>& onMatch) {
  for (int examined = 0; examined < maxEntries; ++examined) {
    if (next_ >= entries_.size() && !NextFolder()) break;
    ++entriesExamined_;
    ExamineEntry(entries_[next_++], onMatch);
  }
  if (next_ >= entries_.size() && !pending_.isEmpty()) NextFolder();
  return !Ended();
}

void ArchiveWalker::ExamineEntry(const QFileInfo& entry,
                                 const std::function<void(const ResultRow&)>& onMatch) {
  if (entry.isDir()) {
    if (recursive_ && !entry.isSymLink()) pending_.append(prefix_ + entry.fileName() + QLatin1Char('/'));
    return;
  }
  // Only regular files (or links to them) are opened: opening a pipe or a
  // device could block or never end.
  if (!entry.isFile()) return;
  QFile file(entry.absoluteFilePath());
  if (!file.open(QIODevice::ReadOnly)) return;
  uint8_t head[kHeadBytes] = {};
  const qint64 count = file.read(reinterpret_cast<char*>(head), kHeadBytes);
  file.close();
  if (!PassesFileCheck(head, count)) return;
  ++filesSearched_;
  CleanHeadTexts(head);
  const HeadTexts texts = ReadHeadTexts(head);
  if (!MatchHead(texts, patterns_)) return;
  ++matchesFound_;
  if (onMatch) {
    onMatch(ResultRow{prefix_ + entry.fileName(), texts.name, texts.id, texts.date,
                      MakeDateSortKey(texts.date), root_});
  }
}

}  // namespace pelmora
