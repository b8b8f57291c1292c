#include "search/search_progress_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "search/result_view.h"
#include "search/search_layout.h"

using pelmora::search::DialogUnits;
using pelmora::search::Place;

CSearchProgressDlg::CSearchProgressDlg(CViewResult& results, const QString& folder,
                                       const pelmora::SearchCriteria& criteria, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), results_(&results), walker_(folder, criteria) {
  const DialogUnits du(this);
  message_ = new QLabel(QStringLiteral("Please wait while searching..."), this);
  message_->setObjectName(QStringLiteral("static1019"));
  message_->setAlignment(Qt::AlignCenter);
  Place(message_, du.Rect(7, 14, 235, 8));
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  stop_->setObjectName(QStringLiteral("button2"));
  Place(stop_, du.Rect(99, 36, 50, 14));
  connect(stop_, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(du.X(249), du.Y(57));

  blinkTimer_.setInterval(kBlinkMs);
  startTimer_.setInterval(kStartMs);
  startTimer_.setSingleShot(true);
  batchTimer_.setInterval(kBatchMs);
  batchTimer_.setSingleShot(true);
  hideTimer_.setInterval(kHideMs);
  hideTimer_.setSingleShot(true);
  connect(&blinkTimer_, &QTimer::timeout, this, &CSearchProgressDlg::Blink);
  connect(&startTimer_, &QTimer::timeout, this, &CSearchProgressDlg::StartWalk);
  connect(&batchTimer_, &QTimer::timeout, this, &CSearchProgressDlg::SearchBatch);
  connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

CSearchProgressDlg::~CSearchProgressDlg() = default;

void CSearchProgressDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!initialised_) Initialise();
}

void CSearchProgressDlg::Initialise() {
  initialised_ = true;
  blinkTimer_.start();
  startTimer_.start();
  for (int i = 0; i < 4; ++i) columnWidths_[i] = results_ ? results_->ColumnWidth(i) : 0;
}

void CSearchProgressDlg::Blink() { message_->setVisible(message_->isHidden()); }

void CSearchProgressDlg::StartWalk() {
  startTimer_.stop();
  if (walker_.Start() != pelmora::ArchiveWalker::StartStatus::kOk) {
    FinishSearch();
    return;
  }
  batchTimer_.start();
}

void CSearchProgressDlg::SearchBatch() {
  batchTimer_.stop();
  const int before = walker_.EntriesExamined();
  const bool more = walker_.SearchBatch(pelmora::ArchiveWalker::kBatchEntries,
                                        [this](const pelmora::ResultRow& row) { AddMatch(row); });
  if (more) batchTimer_.start();
  emit batchDone(walker_.EntriesExamined() - before);
  // An observer of batchDone may have stopped the search.
  if (!more && !ended_) FinishSearch();
}

void CSearchProgressDlg::AddMatch(const pelmora::ResultRow& row) {
  if (!results_) return;
  results_->AppendRow(row);
  // Columns widen to fit the new texts and never shrink here; the hidden key
  // column is left alone.
  for (int i = 0; i < 4; ++i) {
    const int width = results_->TextWidth(row.Column(i)) + 16;
    if (width > columnWidths_[i]) {
      columnWidths_[i] = width;
      results_->SetColumnWidth(i, width);
    }
  }
}

void CSearchProgressDlg::FinishSearch() {
  const QString summary = QStringLiteral("Search done.\n\nFiles searched: %1\nMatches found: %2")
                              .arg(walker_.FilesSearched())
                              .arg(walker_.MatchesFound());
  hideTimer_.start();
  // Owned by the dialog's parent rather than the dialog itself, so that
  // hiding the dialog leaves the message on screen.
  QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(), summary,
                  QMessageBox::Ok, parentWidget());
  box.exec();
  done(kSearchDone);
}

void CSearchProgressDlg::done(int result) {
  // The timers end with the dialog: no batch runs after Stop.
  ended_ = true;
  blinkTimer_.stop();
  startTimer_.stop();
  batchTimer_.stop();
  hideTimer_.stop();
  QDialog::done(result);
}
