// SPDX-License-Identifier: Apache-2.0
// The Find command in the application, offscreen: the results window as a
// document window of its own, the commands it leaves enabled, sorting, and
// reports opened from it through the ordinary open road.
#include <QComboBox>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "app/doc_manager.h"
#include "app/pelmora_app.h"
#include "frames/child_frame.h"
#include "resources/command_ids.h"
#include "search/result_view.h"
#include "search/search_dialog.h"
#include "search/search_progress_dialog.h"
#include "search/search_result_doc.h"
#include "search/test_helpers.h"
#include "support/archive_maker.h"

using pelmora::SearchCriteria;
using namespace pelmora::search::test;

namespace {

// The real renderer: the archive holds whole reports.
class TestApp : public CPelmoraApp {
 public:
  QStringList messages;
  void ShowMessage(const QString& text, MessageIcon) override { messages.append(text); }

 protected:
  void RegisterWithDesktop() override {}
};

// Answers the next criteria dialog: notes what it showed, types the name
// (unless null) and presses the button; after OK also closes the summary
// once the progress dialog has gone.
void AnswerCriteria(QObject* context, const QString& button, const QString& name, QStringList* shown = nullptr) {
  WhenModal<CSearchDlg>(context, [=](CSearchDlg* d) {
    if (shown)
      for (const char* field : {"edit1018", "edit1019", "edit1020"}) *shown << d->findChild<QLineEdit*>(field)->text();
    if (!name.isNull()) Type(d, "edit1018", name);
    ClickButton(d, button);
  });
  if (button != "OK") return;
  WhenModal<QMessageBox>(context, [](QMessageBox* box) { ClickButton(box, "OK"); },
                         [](QMessageBox*) {
                           for (QWidget* w : QApplication::topLevelWidgets())
                             if (qobject_cast<CSearchProgressDlg*>(w) && w->isVisible()) return false;
                           return true;
                         });
}

QStringList WindowTitles(CMainFrame* frame) {
  QStringList titles;
  for (QMdiSubWindow* w : frame->MdiArea()->subWindowList(QMdiArea::CreationOrder)) titles << w->windowTitle();
  return titles;
}

void ClickHeader(CViewResult& view, int column) {
  QHeaderView* header = view.horizontalHeader();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

int RowOf(const CViewResult& view, const QString& file) {
  for (int r = 0; r < view.rowCount(); ++r)
    if (view.RowText(r, pelmora::kFileColumn) == file) return r;
  return -1;
}

void SelectRows(CViewResult& view, const QList<int>& rows) {
  view.clearSelection();
  for (int r : rows)
    view.selectionModel()->select(view.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ProcessDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace

class FindTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> config_;
  QTemporaryDir archive_;
  QStringList matching_;  // files whose patient name contains "smith", any case

  std::unique_ptr<TestApp> Start() {
    auto app = std::make_unique<TestApp>();
    app->InitInstance({});
    app->values.archive = archive_.path();
    app->MainFrame()->activateWindow();
    return app;
  }

  // Ctrl+F with the criteria name "smith", answered.
  static void FindSmith(TestApp& app) {
    app.MainFrame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.MainFrame(), 60000));
    AnswerCriteria(app.MainFrame(), "OK", "smith");
    QTest::keyClick(app.MainFrame(), Qt::Key_F, Qt::ControlModifier);
  }

 private slots:
  void initTestCase() {
    QApplication::setApplicationDisplayName("Pelmora");
    pelmora::testing::ArchiveOptions options;
    options.count = 30;
    options.seed = 7;
    options.fullReports = true;
    for (const auto& e : pelmora::testing::MakeArchive(archive_.path().toStdString(), options))
      if (QString::fromStdString(e.name).contains("smith", Qt::CaseInsensitive))
        matching_ << QString::fromStdString(e.file);
    // Two reports with the dates the Date column must order, and one that
    // does not match.
    const pelmora::testing::ArchiveEntry extra[] = {
        {"90000001.kxr", "Smith, Ann", "123-45-6789", "11/12/2001 12:00 AM"},
        {"90000002.kxr", "Ann Smithers", "987-65-4321", "03/04/1999 01:30 PM"},
        {"90000003.kxr", "Mary Jones", "555-55-5555", "03/04/1999 01:30 PM"},
    };
    for (const auto& e : extra) {
      pelmora::testing::WriteFile(archive_.filePath(QString::fromStdString(e.file)).toStdString(),
                                  pelmora::testing::ReportBytes(e, true));
      if (QString::fromStdString(e.name).contains("smith", Qt::CaseInsensitive))
        matching_ << QString::fromStdString(e.file);
    }
    QVERIFY(matching_.size() >= 4);
  }

  void init() {
    config_ = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
  }

  void findFillsTheResultsWindowAndOpensReports() {
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    FindSmith(*app);

    // One document window, titled, that is not an open report.
    QVERIFY(app->searchResults);
    QCOMPARE(WindowTitles(frame), QStringList{"Search results"});
    QCOMPARE(frame->windowTitle(), QString("Pelmora - Search results"));
    QCOMPARE(frame->ActiveDocument(), app->searchResults);
    QCOMPARE(app->openReportCount, 0);
    QCOMPARE(app->LastCriteria(), SearchCriteria({"smith", "", ""}));
    CViewResult& view = *app->searchResults->ResultView();
    QStringList files;
    for (int r = 0; r < view.rowCount(); ++r) files << view.RowText(r, pelmora::kFileColumn);
    std::sort(files.begin(), files.end());
    QCOMPARE(files, matching_);

    // Date orders by the hidden key; a second click reverses it.
    ClickHeader(view, pelmora::kDateColumn);
    QVERIFY(RowOf(view, "90000002.kxr") < RowOf(view, "90000001.kxr"));
    QCOMPARE(view.RowText(RowOf(view, "90000002.kxr"), pelmora::kDateColumn), QString("03/04/1999 01:30 PM"));
    for (int r = 1; r < view.rowCount(); ++r)
      QVERIFY(view.RowText(r - 1, pelmora::kSortKeyColumn) <= view.RowText(r, pelmora::kSortKeyColumn));
    ClickHeader(view, pelmora::kDateColumn);
    QVERIFY(RowOf(view, "90000002.kxr") > RowOf(view, "90000001.kxr"));
    ClickHeader(view, pelmora::kDateColumn);

    // Enter opens the selected rows top to bottom, each in its window.
    const QList<int> rows{0, RowOf(view, "90000002.kxr"), RowOf(view, "90000001.kxr")};
    QStringList expected;
    for (int r : rows) expected << view.RowText(r, pelmora::kFileColumn);
    SelectRows(view, rows);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(WindowTitles(frame), QStringList{"Search results"} + expected);
    QCOMPARE(app->openReportCount, 3);
    QCOMPARE(frame->ActiveChild()->windowTitle(), expected.last());
    QVERIFY(app->messages.isEmpty());

    // Again: the reports already open are activated, not opened twice.
    app->MainFrame()->ActivateChild(app->DocManager()->FrameOf(&view));
    SelectRows(view, {rows[0]});
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(WindowTitles(frame).size(), 4);
    QCOMPARE(frame->ActiveChild()->windowTitle(), expected.first());
  }

  // A search by the page's text: the Text field of the dialog, the rows of
  // the reports whose page holds every word, their first matching line in
  // the Text column, which shows only for such a search.
  void findByThePagesText() {
    QTemporaryDir samples;
    for (const char* f : {"arterial.kxr", "venous.kxr", "minimal.kxr", "spectral.kxr"})
      QVERIFY(QFile::copy(QStringLiteral(PELMORA_SAMPLES_DIR "/") + f, samples.filePath(f)));
    auto app = Start();
    app->values.archive = samples.path();
    CMainFrame* frame = app->MainFrame();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame, 60000));
    auto search = [&](const QString& text) {
      WhenModal<CSearchDlg>(frame, [text](CSearchDlg* d) {
        Type(d, "edit1018", "");
        Type(d, "edit1021", text);
        ClickButton(d, "OK");
      });
      WhenModal<QMessageBox>(frame, [](QMessageBox* box) { ClickButton(box, "OK"); },
                             [](QMessageBox*) {
                               for (QWidget* w : QApplication::topLevelWidgets())
                                 if (qobject_cast<CSearchProgressDlg*>(w) && w->isVisible()) return false;
                               return true;
                             });
      QVERIFY(frame->RouteCommand(cmd::Find));
    };
    search("FEMORAL occl*");
    QCOMPARE(app->LastCriteria().text, QString("FEMORAL occl*"));
    CViewResult& view = *app->searchResults->ResultView();
    QCOMPARE(view.rowCount(), 1);
    QCOMPARE(view.RowText(0, pelmora::kFileColumn), QString("arterial.kxr"));
    QCOMPARE(view.RowText(0, pelmora::kTextColumn).simplified(),
             QString("consistent with superficial femoral artery occlusion."));
    QVERIFY(!view.isColumnHidden(pelmora::kTextColumn));
    // Every word must be there.
    search("occlusion nosuchword");
    QCOMPARE(view.rowCount(), 0);
    // Without words: the search by head texts alone, no Text column.
    search("");
    QCOMPARE(view.rowCount(), 4);
    QVERIFY(view.isColumnHidden(pelmora::kTextColumn));
  }

  void resultsWindowLeavesOnlyTheCommandsThatApply() {
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    // A report first, so that every report command was enabled once.
    app->values.zoom = 1;
    QVERIFY(app->OpenDocumentFile(archive_.filePath(matching_.first())));
    AnswerCriteria(frame, "Cancel", QString());
    QVERIFY(frame->RouteCommand(cmd::Find));
    QCOMPARE(frame->ActiveDocument(), app->searchResults);
    QCOMPARE(frame->CurrentMenu(), 129);
    for (int id : {cmd::FileSaveAs, cmd::EditCopy, cmd::FilePrint, cmd::ZoomActual, cmd::FitWindow, cmd::FitWidth,
                   cmd::FitHeight, cmd::WindowNew})
      QVERIFY2(!frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
    for (int id : {cmd::FileOpen, cmd::Find, cmd::FileClose, cmd::FilePageSetup, cmd::Options, cmd::AppAbout})
      QVERIFY2(frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(!frame->ZoomBox()->isEnabled());
    QCOMPARE(frame->ZoomBox()->currentIndex(), -1);
    // Ctrl+S does nothing here.
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(app->messages.isEmpty());

    // Back on the report, its commands return.
    frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList(QMdiArea::CreationOrder)[0]);
    QVERIFY(frame->Action(cmd::FileSaveAs)->isEnabled());
    QVERIFY(frame->ZoomBox()->isEnabled());
    QCOMPARE(frame->ZoomBox()->currentIndex(), 1);
  }

  void laterFindsRaiseOrRemakeTheWindow() {
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    // The window is made before the criteria are asked for, also on Cancel.
    AnswerCriteria(frame, "Cancel", "ignored");
    QVERIFY(frame->RouteCommand(cmd::Find));
    CSearchResultDoc* first = app->searchResults;
    QVERIFY(first);
    QCOMPARE(first->ResultView()->rowCount(), 0);
    QCOMPARE(app->LastCriteria(), SearchCriteria());

    FindSmith(*app);
    QCOMPARE(app->searchResults, first);
    const int found = first->ResultView()->rowCount();
    QCOMPARE(found, matching_.size());

    // Minimised behind a report: the next Find restores and raises it, with
    // the last criteria in the dialog; Cancel keeps the rows.
    QVERIFY(app->OpenDocumentFile(archive_.filePath(matching_.first())));
    app->DocManager()->FrameOf(first->ResultView())->showMinimized();
    QStringList shown;
    AnswerCriteria(frame, "Cancel", QString(), &shown);
    QVERIFY(frame->RouteCommand(cmd::Find));
    QCOMPARE(shown, (QStringList{"smith", "", ""}));
    QCOMPARE(frame->ActiveDocument(), first);
    QVERIFY(!frame->ActiveChild()->isMinimized());
    QCOMPARE(first->ResultView()->rowCount(), found);
    QCOMPARE(WindowTitles(frame).size(), 2);

    // Close asks nothing, empties the member and leaves the report count.
    QVERIFY(frame->RouteCommand(cmd::FileClose));
    ProcessDeletes();
    QVERIFY(!app->searchResults);
    QCOMPARE(WindowTitles(frame), QStringList{matching_.first()});
    QCOMPARE(app->openReportCount, 1);

    // The next Find makes a new window with a fresh list.
    AnswerCriteria(frame, "Cancel", QString());
    QVERIFY(frame->RouteCommand(cmd::Find));
    QVERIFY(app->searchResults);
    QCOMPARE(app->searchResults->ResultView()->rowCount(), 0);
    QCOMPARE(app->searchResults->ResultView()->SortState().column, -1);
    QCOMPARE(WindowTitles(frame), (QStringList{matching_.first(), "Search results"}));
  }

  // A name that is not UTF-8 (copied from another system) opens from its row.
  void rowsOpenReportsWhoseNamesAreNotUtf8() {
    QTemporaryDir copy;
    QVERIFY(QFile::copy(archive_.filePath(matching_.first()), copy.filePath("plain.kxr")));
    const QByteArray raw = QFile::encodeName(copy.path()) + "/caf\xe9 \x81.kxr";
    QCOMPARE(::rename(QFile::encodeName(copy.filePath("plain.kxr")).constData(), raw.constData()), 0);
    auto app = Start();
    app->values.archive = copy.path();
    FindSmith(*app);
    CViewResult& view = *app->searchResults->ResultView();
    QCOMPARE(view.rowCount(), 1);
    SelectRows(view, {0});
    QTest::keyClick(&view, Qt::Key_Return);
    QVERIFY2(app->messages.isEmpty(), qPrintable(app->messages.join('\n')));
    QCOMPARE(app->openReportCount, 1);
    QCOMPARE(WindowTitles(app->MainFrame()).size(), 2);
    ::unlink(raw.constData());  // a name QTemporaryDir cannot spell
  }

  void failedOpensDoNotStopTheRest() {
    QTemporaryDir copy;
    for (const QString& f : matching_.mid(0, 3)) QVERIFY(QFile::copy(archive_.filePath(f), copy.filePath(f)));
    auto app = Start();
    app->values.archive = copy.path();
    CMainFrame* frame = app->MainFrame();
    FindSmith(*app);
    CViewResult& view = *app->searchResults->ResultView();
    QCOMPARE(view.rowCount(), 3);

    // A result deleted since the search shows the load error; the rows
    // after it still open.
    QVERIFY(QFile::remove(copy.filePath(view.RowText(1, pelmora::kFileColumn))));
    SelectRows(view, {0, 1, 2});
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(app->messages.size(), 1);
    QVERIFY(app->messages[0].startsWith("There was an error loading this document:\n"));
    QCOMPARE(WindowTitles(frame), (QStringList{"Search results", view.RowText(0, pelmora::kFileColumn),
                                               view.RowText(2, pelmora::kFileColumn)}));

    // Single-document mode counts reports only: with the results window and
    // no report open, the first row opens and the second is refused.
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
      if (w->windowTitle() != "Search results") w->close();
    ProcessDeletes();
    QCOMPARE(app->openReportCount, 0);
    app->values.documents = 0;
    app->messages.clear();
    frame->ActivateChild(app->DocManager()->FrameOf(&view));
    SelectRows(view, {0, 2});
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(app->messages, QStringList{"Only one document can be viewed at a time."});
    QCOMPARE(WindowTitles(frame), (QStringList{"Search results", view.RowText(0, pelmora::kFileColumn)}));
    QCOMPARE(app->openReportCount, 1);
  }
};

QTEST_MAIN(FindTest)
#include "find_test.moc"
