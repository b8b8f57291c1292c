// The modal progress dialog of one archive search: it walks the archive
// folder in batches of at most ten entries, one batch per timer event, so the
// program keeps painting and Stop keeps working, appends each match to the
// results list and ends with a summary.
#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

#include "archive/archive_walker.h"
#include "search/result_view.h"

class QLabel;
class QPushButton;

class CSearchProgressDlg : public QDialog {
  Q_OBJECT
 public:
  // What exec() returns after the walk ran to its end and the summary was
  // closed; Stop and Escape give QDialog::Rejected.
  static constexpr int kSearchDone = -1;
  // Timer periods in milliseconds: blinking, start of the walk, between
  // batches, hiding behind the summary.
  static constexpr int kBlinkMs = 250, kStartMs = 100, kBatchMs = 1, kHideMs = 100;

  // results: the list the matches go to (not owned). folder: the archive
  // folder. criteria: as typed; made into patterns when the dialog starts.
  CSearchProgressDlg(CViewResult& results, const QString& folder, const pelmora::SearchCriteria& criteria,
                     QWidget* parent = nullptr);
  ~CSearchProgressDlg() override;

  int FilesSearched() const { return walker_.FilesSearched(); }
  int MatchesFound() const { return walker_.MatchesFound(); }

  void done(int result) override;

 signals:
  // After each batch, with the number of folder entries it examined.
  void batchDone(int entries);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Initialise();
  void Blink();
  void StartWalk();
  void SearchBatch();
  void AddMatch(const pelmora::ResultRow& row);
  void FinishSearch();

  QPointer<CViewResult> results_;  // not owned; matches are dropped if it goes away
  pelmora::ArchiveWalker walker_;
  int columnWidths_[4] = {};
  bool initialised_ = false;
  bool ended_ = false;
  QLabel* message_;
  QPushButton* stop_;
  QTimer blinkTimer_, startTimer_, batchTimer_, hideTimer_;
};
