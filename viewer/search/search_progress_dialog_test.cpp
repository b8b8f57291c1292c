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
  bool blinked = false;
};

// Waits for the summary box, notes what it shows once the progress dialog has
// been hidden behind it, and closes it with OK.
void CloseSummary(SummarySeen& seen, CSearchProgressDlg& progress, bool watchBlink = false) {
  WhenModal<QMessageBox>(
      &progress,
      [&seen, &progress, watchBlink](QMessageBox* box) {
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.progressHidden = !progress.isVisible();
        seen.boxVisible = box->isVisible();
        if (watchBlink) {
          // The message text keeps blinking: it changes state, and again.
          auto* message = progress.findChild<QLabel*>("static1019");
          const bool start = message->isHidden();
          seen.blinked = QTest::qWaitFor([&] { return message->isHidden() != start; }, kLongWaitMs) &&
                         QTest::qWaitFor([&] { return message->isHidden() == start; }, kLongWaitMs);
        }
        ClickButton(box, "OK");
      },
      [&progress](QMessageBox*) { return !progress.isVisible(); });
}

QString Summary(int searched, int found, const QString& folder) {
  return QStringLiteral("Search done.\n\nFiles searched: %1\nMatches found: %2\n\nFolder searched: %3")
      .arg(searched)
      .arg(found)
      .arg(folder);
}

}  // namespace

class SearchProgressDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QApplication::setApplicationDisplayName("Pelmora"); }
  void walksInChunksAndEndsWithTheSummary();
  void stopAfterTheFirstChunkKeepsItsRows();
  void escapeStopsTheWalk();
  void folderThatCannotBeListedIsNamedWithTheReason_data();
  void folderThatCannotBeListedIsNamedWithTheReason();
  void columnsWidenButNeverShrink();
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
  CloseSummary(seen, progress, true);
  QCOMPARE(progress.exec(), CSearchProgressDlg::kSearchDone);
  // 25 entries take one chunk of one timer event.
  QCOMPARE(batches, QList<int>({25}));
  QVERIFY(seen.shown);
  QCOMPARE(seen.title, QString("Pelmora"));
  QCOMPARE(seen.text, Summary(25, 25, dir.path() + "/"));
  QCOMPARE(seen.icon, QMessageBox::Information);
  QVERIFY(seen.progressHidden);  // hidden behind the summary by its timer
  QVERIFY(seen.boxVisible);
  QVERIFY(seen.blinked);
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
  bool summaryShown = false;
  WhenModal<QMessageBox>(&progress, [&](QMessageBox* box) {
    summaryShown = true;
    box->accept();
  });
  QCOMPARE(progress.exec(), int(QDialog::Rejected));
  // Nothing runs after Stop, not even the rest of its timer event, with the
  // events of a while processed.
  QTest::qWait(3 * CSearchProgressDlg::kStartMs);
  QCOMPARE(batches, QList<int>({CSearchProgressDlg::kChunkEntries}));
  QCOMPARE(list.rowCount(), CSearchProgressDlg::kChunkEntries);
  QCOMPARE(progress.FilesSearched(), CSearchProgressDlg::kChunkEntries);
  QVERIFY(!summaryShown);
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
  QCOMPARE(progress.exec(), int(QDialog::Rejected));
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

void SearchProgressDialogTest::folderThatCannotBeListedIsNamedWithTheReason() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  QTemporaryDir dir;
  const QString folder = dir.filePath(kind) + "/";
  if (kind == "file") WriteTestFile(dir.filePath(kind), "plain");
  if (kind == "unreadable") {
    QVERIFY(QDir(dir.path()).mkdir(kind));
    QFile::setPermissions(dir.filePath(kind), QFileDevice::WriteOwner);
    if (QDir(folder).isReadable()) QSKIP("this user reads every folder");
  }
  CViewResult list;
  CSearchProgressDlg progress(list, folder, {});
  QSignalSpy batches(&progress, &CSearchProgressDlg::batchDone);
  SummarySeen seen;
  CloseSummary(seen, progress);
  QCOMPARE(progress.exec(), CSearchProgressDlg::kSearchDone);
  QVERIFY2(seen.text.startsWith("The archive folder " + reason + ":\n" + folder), qPrintable(seen.text));
  QVERIFY(!seen.text.contains("Files searched"));
  QCOMPARE(seen.icon, QMessageBox::Warning);
  QCOMPARE(batches.count(), 0);
  QCOMPARE(list.rowCount(), 0);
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

QTEST_MAIN(SearchProgressDialogTest)
#include "search_progress_dialog_test.moc"
