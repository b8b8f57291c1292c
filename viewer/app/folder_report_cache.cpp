// SPDX-License-Identifier: Apache-2.0
#include "app/folder_report_cache.h"

#include "archive/folder_reports.h"

FolderReportCache::FolderReportCache(QObject* parent) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &FolderReportCache::Changed);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    age_.invalidate();
    // Not restarted by further changes: a folder that keeps changing is
    // still read again every pause.
    if (!settle_.isActive()) settle_.start();
  });
}

const QStringList* FolderReportCache::Reports(const QString& folder) {
  if (folder == folder_ && age_.isValid() && age_.elapsed() < kLifetimeMs) return readable_ ? &names_ : nullptr;
  return Refresh(folder);
}

const QStringList* FolderReportCache::Refresh(const QString& folder) {
  ++reads_;
  readable_ = pelmora::ListFolderReports(folder, names_).ok();
  age_.start();
  // One folder watched, the one kept (again once it can be read).
  if (folder != folder_ || watcher_.directories().isEmpty()) {
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    if (readable_) watcher_.addPath(folder);
    folder_ = folder;
  }
  return readable_ ? &names_ : nullptr;
}
