// SPDX-License-Identifier: Apache-2.0
// The progress window of a send: runs the send job on a worker thread, shows
// how many reports are done and the time left, and stops the job on Cancel.
// The job's progress reaches the window through queued signals, so the
// program keeps painting; the window closes only when the worker has ended.
#pragma once
#include <QDialog>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <string>
#include <vector>

#include "exchange/pacs/send_job.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

class CSendProgressDlg : public QDialog {
  Q_OBJECT
 public:
  // reports: absolute paths; journal: open, used by the job while it runs.
  // options.stop is the window's own.
  CSendProgressDlg(std::vector<std::string> reports, pelmora::exchange::SendJournal& journal,
                   pelmora::exchange::SendJobOptions options, QWidget* parent = nullptr);
  ~CSendProgressDlg() override;

  // The job's summary once the window has closed.
  const pelmora::exchange::SendSummary& Summary() const { return summary_; }
  bool Running() const { return worker_ != nullptr; }

  // Cancel (also Escape and closing the window): the workers finish the
  // step they are in, the journal records it, the other reports are left
  // for the next send.
  void Cancel();
  // Closing is refused while the worker runs; it is a Cancel then.
  void done(int result) override;

  QProgressBar* bar = nullptr;
  QLabel* countsLabel = nullptr;
  QLabel* timeLabel = nullptr;
  QPushButton* cancelButton = nullptr;

  // "0:42", "1:05:09".
  static QString FormatDuration(double seconds);

 signals:
  // From the worker thread, queued: report index is finished with outcome.
  void reportFinished(int index, int outcome);
  // From the worker thread, queued: the job waits seconds before trying the
  // PACS again (0: it answers again).
  void waiting(double seconds, const QString& reason);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Start();
  void OnReportFinished(int index, int outcome);
  void OnJobEnded();
  void UpdateCounts();
  void OnWaiting(double seconds, const QString& reason);
  void ShowWait();

  std::vector<std::string> reports_;
  pelmora::exchange::SendJournal& journal_;
  pelmora::exchange::SendJobOptions options_;
  std::atomic<bool> stop_{false};
  pelmora::exchange::SendSummary summary_;
  QThread* worker_ = nullptr;
  bool started_ = false, ended_ = false;
  int done_ = 0, sent_ = 0, verifiedBefore_ = 0, failed_ = 0;
  QElapsedTimer clock_;
  QTimer waitTimer_;  // counts a wait down in timeLabel
  QDeadlineTimer waitEnd_;
  QString waitReason_;
};
