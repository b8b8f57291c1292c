// SPDX-License-Identifier: Apache-2.0
// The modal progress dialog of one archive search: it walks the archive
// folder in chunks for a time budget per timer event, so the program keeps
// painting and Stop keeps working, shows how many files it has searched and
// how many matched as it goes, appends each match to the results list in
// folder order and ends with a summary, also when it was stopped.
#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

#include "archive/archive_walker.h"
#include "search/result_view.h"

class QLabel;
class QPushButton;

class CSearchProgressDlg : public QDialog {
  Q_OBJECT
 public:
  // What exec() returns after the walk ran to its end and the summary was
  // closed; Stop and Escape end the walk at once, show the summary of what
  // was done and give QDialog::Rejected.
  static constexpr int kSearchDone = -1;
  // Timer periods in milliseconds: start of the walk, between batches,
  // hiding behind the summary.
  static constexpr int kStartMs = 100, kBatchMs = 1, kHideMs = 100;
  // One timer event walks chunks of entries until kBudgetMs have passed:
  // long enough that the walk runs at the speed of the search core, short
  // enough that painting, Stop and Escape wait for no more. The first chunk
  // has kChunkEntries entries; later ones are sized to the pace measured.
  static constexpr int kBudgetMs = 25, kChunkEntries = 256, kMinChunkEntries = 16, kMaxChunkEntries = 4096;

  // results: the list the matches go to (not owned). folder: the archive
  // folder. criteria: as typed; made into patterns when the dialog starts.
  CSearchProgressDlg(CViewResult& results, const QString& folder, const pelmora::SearchCriteria& criteria,
                     QWidget* parent = nullptr);
  ~CSearchProgressDlg() override;

  // Answers from the archive index in indexFile (made or brought up to date
  // first, on a thread of its own) instead of walking the folder; set before
  // the dialog runs. Empty: the walk.
  void SetIndexFile(const QString& indexFile) { indexFile_ = indexFile; }

  int FilesSearched() const { return indexRun_ ? indexFiles_ : walker_.FilesSearched(); }
  int MatchesFound() const { return indexRun_ ? indexMatches_ : walker_.MatchesFound(); }

  void done(int result) override;
  void reject() override;  // Stop and Escape

  // The message for a folder that could not be listed.
  static QString FailureText(const pelmora::Status& started, const QString& folder);

 signals:
  // When the walk begins (before the folder is listed), and when its last
  // entry was examined (before the summary).
  void walkStarted();
  void walkEnded();
  // After each chunk, with the number of folder entries it examined.
  void batchDone(int entries);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Initialise();
  void StopTimers();
  void ShowCounts();
  void StartWalk();
  void SearchBatch();
  void AddMatches();  // the rows of one chunk, to the list
  // The summary, or what kept the walk from starting; stopped: Stop ended it.
  void FinishSearch(const pelmora::Status& started = pelmora::Status::Ok(), bool stopped = false);

  bool IndexAnswered();  // the index's rows of one chunk to the list; false while they are to come

  QPointer<CViewResult> results_;  // not owned; matches are dropped if it goes away
  pelmora::ArchiveWalker walker_;
  QString folder_;
  pelmora::SearchCriteria criteria_;
  QString indexFile_;
  struct IndexRun;  // the search with the index and its thread
  std::unique_ptr<IndexRun> indexRun_;
  size_t indexHanded_ = 0;  // rows of the index's answer given to the list
  int indexFiles_ = 0, indexMatches_ = 0;
  int chunk_ = kChunkEntries;
  std::vector<pelmora::ResultRow> pending_;  // matches of the chunk being walked
  bool initialised_ = false;
  bool ended_ = false;
  QLabel* message_;
  QLabel* counts_;  // files searched and matches found so far
  QPushButton* stop_;
  QTimer startTimer_, batchTimer_, hideTimer_;
};
