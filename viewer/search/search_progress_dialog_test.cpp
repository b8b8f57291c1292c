// SPDX-License-Identifier: Apache-2.0
#include "search/search_progress_dialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "archive/date_sort_key.h"
#include "search/result_view.h"
#include "search/test_helpers.h"
#include "document/testing_host.h"
#include "support/archive_maker.h"

using namespace pelmora::search::test;

namespace {

struct SummarySeen {
  bool shown = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool progressHidden = false;
  bool boxVisible = false;
  QString counts;  // the progress dialog's count line then
};

// Waits for the summary box, notes what it shows once the progress dialog has
// been hidden behind it, and closes it with OK.
void CloseSummary(SummarySeen& seen, CSearchProgressDlg& progress) {
  WhenModal<QMessageBox>(
      &progress,
      [&seen, &progress](QMessageBox* box) {
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.progressHidden = !progress.isVisible();
        seen.boxVisible = box->isVisible();
        const auto* counts = progress.findChild<QLabel*>("counts");
        seen.counts = counts ? counts->text() : QString();
        ClickButton(box, "OK");
      },
      [&progress](QMessageBox*) { return !progress.isVisible(); });
}

QString Summary(int searched, int found, const QString& folder, const QString& how = "Search done.") {
  return QStringLiteral("%1\n\nFiles searched: %2\nMatches found: %3\n\nFolder searched: %4")
      .arg(how)
      .arg(searched)
      .arg(found)
      .arg(folder);
}

QString Counts(int searched, int found) {
  return QStringLiteral("Files searched: %1    Matches found: %2").arg(searched).arg(found);
}

}  // namespace

class SearchProgressDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QApplication::setApplicationDisplayName("Pelmora"); }
  void walksInChunksAndEndsWithTheSummary();
  void stopAfterTheFirstChunkKeepsItsRows();
  void countsShowAsItGoesAndTheMessageStays();
  void escapeStopsTheWalk();
  void folderThatCannotBeListedIsNamedWithTheReason_data();
  void folderThatCannotBeListedIsNamedWithTheReason();
  void columnsWidenButNeverShrink();
  void answersFromTheIndexAsTheWalkDoes();
};

void SearchProgressDialogTest::walksInChunksAndEndsWithTheSummary() {
  QTemporaryDir dir;
  pelmora::testing::ArchiveOptions options;
  options.count = 25;
  const auto entries = pelmora::testing::MakeArchive(dir.path().toStdString(), options);
  CViewResult list;
  CSearchProgressDlg progress(list, dir.path() + "/", {});
  QList<int> batches;
  connect(&progress, &CSearchProgressDlg::batchDone, this, [&](int entries) { batches << entries; });
  SummarySeen seen;
  CloseSummary(seen, progress);
  QCOMPARE(progress.exec(), CSearchProgressDlg::kSearchDone);
  // 25 entries take one chunk of one timer event.
  QCOMPARE(batches, QList<int>({25}));
  QVERIFY(seen.shown);
  QCOMPARE(seen.title, QString("Pelmora"));
  QCOMPARE(seen.text, Summary(25, 25, dir.path() + "/"));
  QCOMPARE(seen.icon, QMessageBox::Information);
  QVERIFY(seen.progressHidden);  // hidden behind the summary by its timer
  QVERIFY(seen.boxVisible);
  QCOMPARE(seen.counts, Counts(25, 25));
  QCOMPARE(list.rowCount(), 25);
  for (int r = 0; r < 25; ++r) {
    QCOMPARE(list.RowText(r, 0), QString::fromStdString(entries[size_t(r)].file));
    QCOMPARE(list.RowText(r, 1), QString::fromStdString(entries[size_t(r)].name));
    QCOMPARE(list.RowText(r, 2), QString::fromStdString(entries[size_t(r)].id));
    QCOMPARE(list.RowText(r, 3), QString::fromStdString(entries[size_t(r)].date));
    QCOMPARE(list.RowText(r, 4), pelmora::MakeDateSortKey(list.RowText(r, 3)));
  }
}

void SearchProgressDialogTest::stopAfterTheFirstChunkKeepsItsRows() {
  QTemporaryDir dir;
  pelmora::testing::ArchiveOptions options;
  options.count = 2 * CSearchProgressDlg::kChunkEntries + 10;
  pelmora::testing::MakeArchive(dir.path().toStdString(), options);
  CViewResult list;
  CSearchProgressDlg progress(list, dir.path(), {});
  QList<int> batches;
  connect(&progress, &CSearchProgressDlg::batchDone, this, [&](int entries) {
    batches << entries;
    if (batches.size() == 1) ClickButton(&progress, "Stop");
  });
  // The summary says the search was stopped and what it found until then.
  SummarySeen seen;
  CloseSummary(seen, progress);
  QCOMPARE(progress.exec(), int(QDialog::Rejected));
  // Nothing runs after Stop, not even the rest of its timer event, with the
  // events of a while processed.
  QTest::qWait(3 * CSearchProgressDlg::kStartMs);
  const int chunk = CSearchProgressDlg::kChunkEntries;
  QCOMPARE(batches, QList<int>({chunk}));
  QCOMPARE(list.rowCount(), chunk);
  QCOMPARE(progress.FilesSearched(), chunk);
  QVERIFY(seen.shown);
  QCOMPARE(seen.text, Summary(chunk, chunk, QDir(dir.path()).absolutePath() + "/", "Search stopped."));
  QCOMPARE(seen.icon, QMessageBox::Information);
  QCOMPARE(seen.counts, Counts(chunk, chunk));
}

// While rows are added the message stays in sight and the count line follows
// the walk, chunk by chunk.
void SearchProgressDialogTest::countsShowAsItGoesAndTheMessageStays() {
  QTemporaryDir dir;
  pelmora::testing::ArchiveOptions options;
  options.count = 3 * CSearchProgressDlg::kChunkEntries;
  pelmora::testing::MakeArchive(dir.path().toStdString(), options);
  CViewResult list;
  CSearchProgressDlg progress(list, dir.path(), {});
  auto* message = progress.findChild<QLabel*>("static1019");
  auto* counts = progress.findChild<QLabel*>("counts");
  QVERIFY(message && counts);
  QCOMPARE(counts->text(), Counts(0, 0));
  QStringList seen;
  bool messageHidden = false;
  connect(&progress, &CSearchProgressDlg::batchDone, this, [&](int) {
    seen << counts->text();
    messageHidden = messageHidden || message->isHidden();
    QCOMPARE(counts->text(), Counts(progress.FilesSearched(), list.rowCount()));
    // Slow enough that a blink of the message would have been seen.
    QTest::qWait(100);
    messageHidden = messageHidden || message->isHidden();
  });
  SummarySeen summary;
  CloseSummary(summary, progress);
  QCOMPARE(progress.exec(), CSearchProgressDlg::kSearchDone);
  QVERIFY(seen.size() >= 2);
  QCOMPARE(seen.last(), Counts(options.count, options.count));
  QVERIFY(!messageHidden);
}

void SearchProgressDialogTest::escapeStopsTheWalk() {
  QTemporaryDir dir;
  pelmora::testing::ArchiveOptions options;
  options.count = 2 * CSearchProgressDlg::kChunkEntries + 10;
  pelmora::testing::MakeArchive(dir.path().toStdString(), options);
  CViewResult list;
  CSearchProgressDlg progress(list, dir.path(), {});
  int chunks = 0;
  connect(&progress, &CSearchProgressDlg::batchDone, this, [&](int) {
    if (++chunks == 1) QTest::keyClick(&progress, Qt::Key_Escape);
  });
  SummarySeen seen;
  CloseSummary(seen, progress);
  QCOMPARE(progress.exec(), int(QDialog::Rejected));
  QVERIFY(seen.text.startsWith("Search stopped."));
  QCOMPARE(chunks, 1);
  QCOMPARE(list.rowCount(), CSearchProgressDlg::kChunkEntries);
}

void SearchProgressDialogTest::folderThatCannotBeListedIsNamedWithTheReason_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::newRow("missing") << "missing" << "does not exist";
  QTest::newRow("a file") << "file" << "is not a folder";
  QTest::newRow("unreadable") << "unreadable" << "cannot be read (permission denied)";
}

// The kind doubles as the name of the entry in the temporary folder; for "missing" nothing is
// created under it.
void SearchProgressDialogTest::folderThatCannotBeListedIsNamedWithTheReason() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  QTemporaryDir dir;
  const QString folder = dir.filePath(kind) + "/";
  if (kind == "file") WriteTestFile(dir.filePath(kind), "plain");
  if (kind == "unreadable") {
    QVERIFY(QDir(dir.path()).mkdir(kind));
    QFile::setPermissions(dir.filePath(kind), QFileDevice::WriteOwner);
    // Some users, such as root, can read a folder whatever its permissions, and the failure cannot
    // be produced for them.
    if (QDir(folder).isReadable()) QSKIP("this user reads every folder");
  }
  CViewResult list;
  CSearchProgressDlg progress(list, folder, {});
  QSignalSpy batches(&progress, &CSearchProgressDlg::batchDone);
  SummarySeen seen;
  CloseSummary(seen, progress);
  // A walk that fails to start returns the same code as a finished one, so the text and the icon
  // have to show the difference.
  QCOMPARE(progress.exec(), CSearchProgressDlg::kSearchDone);
  QVERIFY2(seen.text.startsWith("The archive folder " + reason + ":\n" + folder), qPrintable(seen.text));
  QVERIFY(!seen.text.contains("Files searched"));
  QCOMPARE(seen.icon, QMessageBox::Warning);
  // The walk ends before the batch timer is started, so not even an empty chunk is reported.
  QCOMPARE(batches.count(), 0);
  QCOMPARE(list.rowCount(), 0);
  // Gives back the rights that QTemporaryDir needs to remove the folder.
  QFile::setPermissions(dir.filePath(kind), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void SearchProgressDialogTest::columnsWidenButNeverShrink() {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string wide = "Maximilian Wolfgang Smithereen";  // 30 characters: the field keeps 29
  pelmora::testing::WriteFile(folder + "/1.kxr", pelmora::testing::ReportBytes({"", wide, "1", ""}, false));
  pelmora::testing::WriteFile(folder + "/2.kxr", pelmora::testing::ReportBytes({"", "Al Smith", "2", ""}, false));
  CViewResult list;
  const int fileWidth = list.ColumnWidth(0), nameWidth = list.ColumnWidth(1);
  CSearchProgressDlg progress(list, dir.path(), {"smith", "", ""});
  SummarySeen seen;
  CloseSummary(seen, progress);
  progress.exec();
  QCOMPARE(list.rowCount(), 2);
  QVERIFY(list.ColumnWidthFor(list.RowText(0, 1)) > nameWidth);
  QCOMPARE(list.ColumnWidth(1), list.ColumnWidthFor(list.RowText(0, 1)));
  QCOMPARE(list.ColumnWidth(0), fileWidth);  // "1.kxr" is narrower than the column's sample
  QCOMPARE(list.ColumnWidth(4), 0);          // the hidden key column stays hidden
}

// With an index file the dialog shows the rows and summary of the walk: when
// the index is made, and when it answers from what it holds.
void SearchProgressDialogTest::answersFromTheIndexAsTheWalkDoes() {
  QTemporaryDir dir;
  pelmora::testing::ArchiveOptions options;
  options.count = 300;
  pelmora::testing::MakeArchive(dir.path().toStdString() + "/archive", options);
  const QString folder = dir.path() + "/archive/";
  const auto search = [&](const QString& index) {
    CViewResult list;
    CSearchProgressDlg progress(list, folder, {"smith", "", ""});
    progress.SetIndexFile(index);
    SummarySeen seen;
    CloseSummary(seen, progress);
    [&] { QCOMPARE(progress.exec(), CSearchProgressDlg::kSearchDone); }();
    QStringList rows;
    for (int r = 0; r < list.rowCount(); ++r) {
      QStringList texts;
      for (int c = 0; c < 5; ++c) texts << list.RowText(r, c);
      rows << texts.join('|');
    }
    return std::pair{rows, seen.text};
  };
  const auto walked = search(QString());
  QVERIFY(!walked.first.isEmpty());
  const QString index = dir.path() + "/index.sqlite";
  QCOMPARE(search(index), walked);
  QVERIFY(QFile::exists(index));
  QCOMPARE(search(index), walked);
}

// Provides main() and the QApplication for the dialogs and message boxes.
QTEST_MAIN(SearchProgressDialogTest)
#include "search_progress_dialog_test.moc"
