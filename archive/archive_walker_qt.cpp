// SPDX-License-Identifier: Apache-2.0
// The archive walk where the system has no descriptor-relative calls: through
// Qt's file classes by path.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <utility>

#include "archive/archive_walker.h"

namespace pelmora {

// With this false, SearchBatch never fills heads_, so every head is read by ReadHead on the
// calling thread when its entry comes.
const bool ArchiveWalker::kReadsAhead = false;

ArchiveWalker::WalkFolder::~WalkFolder() = default;
// No descriptor is held here: fd stays -1 and openFolders_ stays 0, so the shared bookkeeping in
// ReleaseFolder closes nothing.
void ArchiveWalker::CloseFolder(WalkFolder&) {}
int ArchiveWalker::OpenFolder(WalkFolder&) const { return -1; }

int ArchiveWalker::ListEntries(const std::shared_ptr<WalkFolder>& folder) {
  if (folder->parent) --folder->parent->waiting;
  const QString path = root_ + prefix_;
  const QFileInfo folderInfo(path);
  if (!folderInfo.exists()) return ENOENT;
  if (!folderInfo.isDir()) return ENOTDIR;
  if (!folderInfo.isReadable()) return EACCES;
  const QFileInfoList infos =
      QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& info : infos) {
    // Kept as UTF-8, so that Name() gives the listed name back.
    const QByteArray name = info.fileName().toUtf8();
    AddEntry(std::string_view(name.constData(), size_t(name.size())),
             info.isDir() ? (info.isSymLink() ? Entry::kFolderLink : Entry::kFolder)
                          : (info.isFile() ? Entry::kFile : Entry::kOther));
  }
  return 0;
}

int64_t ArchiveWalker::ReadPart(const Entry& entry, uint64_t offset, uint8_t* buffer, size_t size) const {
  QFile file(root_ + prefix_ + Name(entry));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return -1;
  if (offset > 0 && !file.seek(static_cast<qint64>(offset))) return 0;
  int64_t total = 0;
  while (static_cast<size_t>(total) < size) {
    const qint64 n = file.read(reinterpret_cast<char*>(buffer) + total, static_cast<qint64>(size) - total);
    if (n < 0) return -1;
    if (n == 0) break;
    total += n;
  }
  return total;
}

}  // namespace pelmora
