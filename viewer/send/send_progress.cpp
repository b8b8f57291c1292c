// SPDX-License-Identifier: Apache-2.0
#include "send/send_progress.h"

#include <QCoreApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>

#include "base/format_duration.h"

#include "base/format_duration.h"

using pelmora::exchange::SendOutcome;

CSendProgressDlg::CSendProgressDlg(std::vector<std::string> reports, pelmora::exchange::SendJournal& journal,
                                   pelmora::exchange::SendJobOptions options, QWidget* parent)
    : QDialog(parent), reports_(std::move(reports)), journal_(journal), options_(std::move(options)) {
  options_.stop = &stop_;
  // The job's waits reach the window queued, as its reports do.
  options_.onWait = [this](double seconds, const std::string& reason) {
    emit waiting(seconds, QString::fromStdString(reason));
  };
  setWindowTitle(QCoreApplication::translate("send_progress", "Send to PACS"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  const QString destination = QString::fromStdString(pelmora::exchange::DestinationKey(options_.address));
  auto* heading = new QLabel(reports_.size() == 1
                                 ? QCoreApplication::translate("send_progress", "Sending 1 report to %1").arg(destination)
                                 : QCoreApplication::translate("send_progress", "Sending %1 reports to %2").arg(reports_.size()).arg(destination));
  heading->setTextFormat(Qt::PlainText);
  layout->addWidget(heading);
  bar = new QProgressBar;
  bar->setRange(0, int(reports_.size()));
  bar->setValue(0);
  bar->setMinimumWidth(heading->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
  layout->addWidget(bar);
  countsLabel = new QLabel;
  layout->addWidget(countsLabel);
  timeLabel = new QLabel(QStringLiteral(" "));
  layout->addWidget(timeLabel);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
  cancelButton = buttons->button(QDialogButtonBox::Cancel);
  connect(cancelButton, &QPushButton::clicked, this, &CSendProgressDlg::Cancel);
  layout->addWidget(buttons);
  connect(this, &CSendProgressDlg::reportFinished, this, &CSendProgressDlg::OnReportFinished, Qt::QueuedConnection);
  connect(this, &CSendProgressDlg::waiting, this, &CSendProgressDlg::OnWaiting, Qt::QueuedConnection);
  waitTimer_.setInterval(500);
  connect(&waitTimer_, &QTimer::timeout, this, &CSendProgressDlg::ShowWait);
  UpdateCounts();
}

CSendProgressDlg::~CSendProgressDlg() {
  if (worker_) {
    // The flag goes first, or wait() could last for the whole job. The thread uses members of this
    // object, so it must end before they are destroyed.
    stop_.store(true);
    worker_->wait();
    delete worker_;
  }
}

void CSendProgressDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be shown more than once, but the job must run once.
  if (!started_) Start();
}

void CSendProgressDlg::Start() {
  started_ = true;
  clock_.start();
  worker_ = QThread::create([this] {
    // Written on the worker thread, so nothing may read summary_ until that thread has been
    // joined.
    summary_ = pelmora::exchange::RunSendJob(reports_, journal_, options_,
                                             [this](size_t index, const pelmora::exchange::ReportResult& r) {
                                               emit reportFinished(int(index), int(r.outcome));
                                             });
  });
  // finished is emitted by the worker thread; queued, OnJobEnded runs here
  // after the job's last report.
  connect(worker_, &QThread::finished, this, &CSendProgressDlg::OnJobEnded, Qt::QueuedConnection);
  // Started after the connection is made, so that even a job that ends at once is noticed.
  worker_->start();
}

void CSendProgressDlg::OnReportFinished(int, int outcome) {
  ++done_;
  switch (SendOutcome(outcome)) {
    case SendOutcome::kSentAndVerified:
    case SendOutcome::kSentNotVerified: ++sent_; break;
    case SendOutcome::kAlreadyVerified: ++verifiedBefore_; break;
    case SendOutcome::kFailed:
    case SendOutcome::kNotAReport: ++failed_; break;
    case SendOutcome::kNotAttempted: break;
  }
  bar->setValue(done_);
  UpdateCounts();
  // The time left from the pace of the reports that went over the network;
  // ones already verified take next to none.
  const int remaining = int(reports_.size()) - done_;
  if (stop_.load() || remaining <= 0 || sent_ == 0 || waitTimer_.isActive()) return;
  const double seconds = double(clock_.elapsed()) / 1000.0 / sent_ * remaining;
  timeLabel->setText(QCoreApplication::translate("send_progress", "About %1 left").arg(FormatDuration(seconds)));
}

void CSendProgressDlg::OnWaiting(double seconds, const QString& reason) {
  if (seconds <= 0) {
    waitTimer_.stop();
    waitReason_.clear();
    timeLabel->setText(QStringLiteral(" "));
    return;
  }
  waitReason_ = reason;
  waitEnd_.setRemainingTime(qint64(seconds * 1000));
  waitTimer_.start();
  ShowWait();
}

void CSendProgressDlg::ShowWait() {
  if (stop_.load()) return;
  if (waitEnd_.hasExpired()) {
    timeLabel->setText(QCoreApplication::translate("send_progress", "Trying the PACS again (%1)").arg(waitReason_));
    waitTimer_.stop();
    return;
  }
  timeLabel->setText(QCoreApplication::translate("send_progress", "The PACS cannot be reached (%1). Trying again in %2")
                         .arg(waitReason_, FormatDuration(double(waitEnd_.remainingTime()) / 1000.0)));
}

void CSendProgressDlg::UpdateCounts() {
  countsLabel->setText(QCoreApplication::translate("send_progress", "%1 of %2 done: %3 sent and verified, %4 already verified, %5 failed")
                           .arg(done_)
                           .arg(reports_.size())
                           .arg(sent_)
                           .arg(verifiedBefore_)
                           .arg(failed_));
}

void CSendProgressDlg::Cancel() {
  if (!worker_ || stop_.load()) return;
  stop_.store(true);
  waitTimer_.stop();
  cancelButton->setEnabled(false);
  timeLabel->setText(QCoreApplication::translate("send_progress", "Stopping when the reports in progress are finished..."));
}

void CSendProgressDlg::OnJobEnded() {
  if (!worker_) return;
  // finished is emitted shortly before the thread is really over, and a QThread must not be
  // deleted while it runs.
  worker_->wait();
  delete worker_;
  // Has to be null before accept(), which goes through done(), where a set worker_ would keep the
  // dialog open.
  worker_ = nullptr;
  ended_ = true;
  accept();
}

void CSendProgressDlg::done(int result) {
  // Escape and the window's close button arrive here as well; while the job runs they only ask it
  // to stop, and OnJobEnded closes the dialog later.
  if (worker_) {
    Cancel();
    return;
  }
  // A job that ran to its end or was stopped gives Accepted, whatever result was passed.
  QDialog::done(ended_ ? QDialog::Accepted : result);
}

QString CSendProgressDlg::FormatDuration(double seconds) {
  return QString::fromStdString(pelmora::FormatDuration(seconds));
}
