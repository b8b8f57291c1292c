// SPDX-License-Identifier: Apache-2.0
#include "search/search_progress_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <thread>

#include "archive/index/archive_index.h"
#include "search/result_view.h"
#include "search/search_layout.h"

using pelmora::search::DialogUnits;
using pelmora::search::Place;

CSearchProgressDlg::CSearchProgressDlg(CViewResult& results, const QString& folder,
                                       const pelmora::SearchCriteria& criteria, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint),
      results_(&results),
      walker_(folder, criteria),
      folder_(folder),
      criteria_(criteria) {
  const DialogUnits du(this);
  // The message stays in sight for the whole walk; the counts below it show
  // that the search goes on.
  message_ = new QLabel(QCoreApplication::translate("search_progress_dialog", "Please wait while searching..."), this);
  message_->setObjectName(QStringLiteral("static1019"));
  message_->setAlignment(Qt::AlignCenter);
  Place(message_, du.Rect(7, 8, 235, 8));
  counts_ = new QLabel(this);
  counts_->setObjectName(QStringLiteral("counts"));
  counts_->setAlignment(Qt::AlignCenter);
  Place(counts_, du.Rect(7, 20, 235, 8));
  ShowCounts();
  stop_ = new QPushButton(QCoreApplication::translate("search_progress_dialog", "Stop"), this);
  stop_->setObjectName(QStringLiteral("button2"));
  Place(stop_, du.Rect(99, 36, 50, 14));
  connect(stop_, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(du.X(249), du.Y(57));

  startTimer_.setInterval(kStartMs);
  startTimer_.setSingleShot(true);
  batchTimer_.setInterval(kBatchMs);
  batchTimer_.setSingleShot(true);
  hideTimer_.setInterval(kHideMs);
  hideTimer_.setSingleShot(true);
  connect(&startTimer_, &QTimer::timeout, this, &CSearchProgressDlg::StartWalk);
  connect(&batchTimer_, &QTimer::timeout, this, &CSearchProgressDlg::SearchBatch);
  connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

struct CSearchProgressDlg::IndexRun {
  pelmora::IndexedSearch result;
  pelmora::Status status;
  std::atomic<bool> stop{false}, done{false};
  std::thread thread;
  ~IndexRun() {
    stop = true;  // the update ends soon and leaves the index as it was
    if (thread.joinable()) thread.join();
  }
};

CSearchProgressDlg::~CSearchProgressDlg() = default;

void CSearchProgressDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be shown more than once; the flag keeps a later show from starting a second walk.
  if (!initialised_) Initialise();
}

void CSearchProgressDlg::Initialise() {
  initialised_ = true;
  startTimer_.start();
}

void CSearchProgressDlg::ShowCounts() {
  counts_->setText(QCoreApplication::translate("search_progress_dialog", "Files searched: %1    Matches found: %2")
                       .arg(FilesSearched())
                       .arg(MatchesFound()));
}

void CSearchProgressDlg::StartWalk() {
  startTimer_.stop();
  emit walkStarted();
  if (!indexFile_.isEmpty()) {
    indexRun_ = std::make_unique<IndexRun>();
    IndexRun* run = indexRun_.get();
    run->thread = std::thread([run, index = indexFile_, folder = folder_, criteria = criteria_] {
      run->status = pelmora::SearchWithIndex(index, folder, criteria, run->result, pelmora::kRacyWindowNs, &run->stop);
      run->done = true;
    });
    batchTimer_.start();
    return;
  }
  if (const pelmora::Status started = walker_.Start(); !started) {
    FinishSearch(started);
    return;
  }
  batchTimer_.start();
}

bool CSearchProgressDlg::IndexAnswered() {
  IndexRun& run = *indexRun_;
  if (!run.done) return false;
  if (!run.status) {
    FinishSearch(run.status);
    return true;
  }
  const std::vector<pelmora::ResultRow>& rows = run.result.rows;
  const size_t n = std::min(rows.size() - indexHanded_, static_cast<size_t>(kMaxChunkEntries));
  pending_.assign(rows.begin() + std::ptrdiff_t(indexHanded_), rows.begin() + std::ptrdiff_t(indexHanded_ + n));
  indexHanded_ += n;
  indexMatches_ += int(n);
  indexFiles_ = run.result.filesSearched;
  AddMatches();
  ShowCounts();
  emit batchDone(int(n));
  if (ended_) return true;
  if (indexHanded_ < rows.size()) return false;
  emit walkEnded();
  if (!ended_) FinishSearch();
  return true;
}

void CSearchProgressDlg::SearchBatch() {
  batchTimer_.stop();
  if (indexRun_) {
    // The index answers all at once; its rows go to the list a chunk a timer event.
    if (!IndexAnswered()) batchTimer_.start(indexRun_->done ? kBatchMs : 10);
    return;
  }
  QElapsedTimer clock;
  clock.start();
  bool more = true;
  do {
    const int before = walker_.EntriesExamined();
    const qint64 started = clock.nsecsElapsed();
    more = walker_.SearchBatch(chunk_, [this](const pelmora::ResultRow& row) { pending_.push_back(row); });
    AddMatches();
    const int examined = walker_.EntriesExamined() - before;
    // The next chunk takes about a third of the budget at this pace, so a
    // slow folder (a network share) keeps the dialog as responsive as a fast one.
    const qint64 spent = std::max<qint64>(clock.nsecsElapsed() - started, 1);
    const qint64 fit = qint64(examined) * kBudgetMs * 1000000 / 3 / spent;
    chunk_ = int(std::clamp<qint64>(fit, kMinChunkEntries, kMaxChunkEntries));
    ShowCounts();
    emit batchDone(examined);
    // An observer of batchDone may have stopped the search.
    if (ended_) return;
  } while (more && clock.elapsed() < kBudgetMs);
  if (more) {
    batchTimer_.start();
    return;
  }
  emit walkEnded();
  if (!ended_) FinishSearch();
}

void CSearchProgressDlg::AddMatches() {
  if (!results_ || pending_.empty()) {
    pending_.clear();
    return;
  }
  results_->AppendRows(pending_.data(), int(pending_.size()));
  // Columns widen to fit the new texts as the list paints them and never
  // shrink here; the hidden key column is left alone.
  for (const pelmora::ResultRow& row : pending_)
    for (int i = 0; i < 4; ++i) results_->WidenColumnFor(i, row.Column(i));
  pending_.clear();
}

QString CSearchProgressDlg::FailureText(const pelmora::Status& started, const QString& folder) {
  const QString shown = QDir::toNativeSeparators(folder);
  switch (started.kind()) {
    case pelmora::StatusKind::kOk: return QString();
    case pelmora::StatusKind::kNotFound: return QCoreApplication::translate("search_progress_dialog", "The archive folder does not exist:\n%1").arg(shown);
    case pelmora::StatusKind::kInvalidData: return QCoreApplication::translate("search_progress_dialog", "The archive folder is not a folder:\n%1").arg(shown);
    default: return QCoreApplication::translate("search_progress_dialog", "The archive folder cannot be read (permission denied):\n%1").arg(shown);
  }
}

void CSearchProgressDlg::FinishSearch(const pelmora::Status& started, bool stopped) {
  ended_ = true;  // no batch and no Stop from here on
  const bool failed = !started.ok();
  const QString text =
      failed ? FailureText(started, walker_.Folder()) + QCoreApplication::translate("search_progress_dialog", "\n\nChoose the archive folder in View > Options.")
             : QCoreApplication::translate("search_progress_dialog", "%1\n\nFiles searched: %2\nMatches found: %3\n\nFolder searched: %4")
                   .arg(stopped ? QCoreApplication::translate("search_progress_dialog", "Search stopped.") : QCoreApplication::translate("search_progress_dialog", "Search done."))
                   .arg(FilesSearched())
                   .arg(MatchesFound())
                   .arg(QDir::toNativeSeparators(walker_.Folder())) +
                   (indexRun_ && indexRun_->done && !indexRun_->result.warnings.isEmpty()
                        ? QStringLiteral("\n\n") + indexRun_->result.warnings.join(QLatin1Char('\n'))
                        : QString());
  ShowCounts();
  hideTimer_.start();
  // Owned by the dialog's parent rather than the dialog itself, so that
  // hiding the dialog leaves the message on screen.
  QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                  text, QMessageBox::Ok, parentWidget());
  box.exec();
  done(stopped ? int(QDialog::Rejected) : kSearchDone);
}

void CSearchProgressDlg::StopTimers() {
  startTimer_.stop();
  batchTimer_.stop();
  hideTimer_.stop();
}

void CSearchProgressDlg::reject() {
  // Between two chunks: no further entry is examined, the rows found so far
  // stay, and the summary says the search was stopped. The walk's own end
  // and a second Stop while the summary is up change nothing.
  if (ended_) return;
  ended_ = true;
  StopTimers();
  // An index being brought up to date stops too, leaving it as it was.
  if (indexRun_) indexRun_->stop = true;
  FinishSearch(pelmora::Status::Ok(), true);
}

void CSearchProgressDlg::done(int result) {
  // The timers end with the dialog: no batch runs after Stop.
  ended_ = true;
  StopTimers();
  QDialog::done(result);
}
