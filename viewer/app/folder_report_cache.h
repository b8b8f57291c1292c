// SPDX-License-Identifier: Apache-2.0
// The reports of one folder, kept for a short while: the enable state of
// Next Report and Previous Report is asked at every command update (each
// menu shown, each command, each window activated), and reading a large
// archive folder each time would be felt. The commands themselves always
// read the folder afresh.
#pragma once
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

class FolderReportCache : public QObject {
  Q_OBJECT
 public:
  // How long a listing answers for its folder.
  static constexpr int kLifetimeMs = 2000;
  // The pause after a change of the folder before Changed is sent, so that
  // a burst of files arriving is read once.
  static constexpr int kSettleMs = 300;

  explicit FolderReportCache(QObject* parent = nullptr);

  // The reports of folder (an absolute path) in stepping order, or null when
  // it cannot be listed: the kept listing when it is of that folder, younger
  // than the lifetime and the folder has not changed since; else read now.
  const QStringList* Reports(const QString& folder);
  // Reads folder now and keeps that listing.
  const QStringList* Refresh(const QString& folder);
  int Reads() const { return reads_; }  // folders read so far

 signals:
  // Entries of the kept folder came, went or were renamed: what the
  // commands can do may have changed.
  void Changed();

 private:
  QString folder_;
  QStringList names_;
  bool readable_ = false;
  QElapsedTimer age_;  // invalid: nothing kept
  QFileSystemWatcher watcher_;
  QTimer settle_;
  int reads_ = 0;
};
