// SPDX-License-Identifier: Apache-2.0
// The application with its frame and document manager, offscreen: settings,
// the open-report count, opening from every road, menus and enable rules,
// the zoom box, and the desktop registration.
#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QTimer>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <functional>

#include "app/doc_manager.h"
#include "app/folder_report_cache.h"
#include "app/pelmora_app.h"
#include "app/shell_registration.h"
#include "dialogs/options_dialog.h"
#include "document/page_export.h"
#include "document/testing_host.h"
#include "frames/child_frame.h"
#include "resources/command_ids.h"
#include "search/search_result_doc.h"
#include "support/archive_maker.h"
#include "view/pelmora_view.h"

namespace {

// Runs the application in one process and checks what it shows, stores and refuses. A subclass
// replaces the points where the application would stop for a person: messages are recorded, the
// file and options dialogs give prepared answers, and desktop registration does nothing. A test
// usually writes settings first, then starts the application, drives it through its document,
// frame and command calls, and compares the windows, the open-report count and the stored values.
// The order matters, because stored settings are read at the start. Before each test the settings
// path moves to a fresh temporary folder, while the sample reports are written once and shared.
class TestApp : public CPelmoraApp {
 public:
  TestApp() : CPelmoraApp(FakeRender) {}
  QList<QPair<QString, MessageIcon>> messages;
  QStringList openAnswer, openFilters;
  QString openFolder;
  int saveDialogs = 0;
  int dialogs = 0;
  std::function<int(COptionsDialog&)> options;

  // Records the message instead of showing a box, so a test can count refusals and failures and
  // does not wait for someone to press a button.
  void ShowMessage(const QString& text, MessageIcon icon) override { messages.append({text, icon}); }
  // Counts the request and returns an empty path, the same answer a cancelled dialog gives, so
  // that saving goes no further than asking for a name.
  QString GetSaveFileName(const SaveFileRequest&) override {
    ++saveDialogs;
    return {};
  }

 protected:
  // Keeps the filters and the start folder for later checks and returns the prepared list. With no
  // list prepared the answer is empty, as after a cancelled dialog.
  QStringList GetOpenFileNames(const QStringList& filters, const QString& folder) override {
    openFilters = filters;
    openFolder = folder;
    return openAnswer;
  }
  // Answers as if the user pressed OK at once. The dialog is never shown; only the counter tells
  // that it was asked for.
  int RunDialog(QDialog&) override {
    ++dialogs;
    return QDialog::Accepted;
  }
  // OnInitDialog is called here because the dialog is never executed, and the callbacks need its
  // lists and fields filled. The callback then plays the user, changing fields and returning the
  // dialog result. Without a callback the dialog counts as cancelled.
  int RunOptionsDialog(COptionsDialog& dialog) override {
    dialog.OnInitDialog();
    return options ? options(dialog) : QDialog::Rejected;
  }
  void RegisterWithDesktop() override {}
};

// Opens the settings under the names that the application is expected to use. The folder comes
// from the last setPath call, so this must run after init(). In a statement such as
// Store()->setValue(...) the temporary object is destroyed at the end of the line, and its
// destructor writes the change out before the application starts.
std::unique_ptr<QSettings> Store() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Holvard", "Pelmora");
}

// Objects released with deleteLater() go away only when an event loop handles the request, and a
// test function runs outside one. Sending the DeferredDelete events by hand removes them now; the
// second call then handles the events that are still waiting.
void ProcessDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// A file that passes the archive search's report check (and the fake render).
QString WriteReport(const QTemporaryDir& dir, const QString& name) {
  const std::vector<uint8_t> bytes =
      pelmora::testing::ReportBytes({name.toStdString(), "Smith", "1", "11/12/2001 12:00 AM", {}}, false);
  return WriteTestFile(dir.filePath(name), QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

// Returns the titles with their ampersands, in menu bar order, without looking at visibility.
QStringList MenuTitles(CMainFrame* frame) {
  QStringList titles;
  for (QAction* a : frame->menuBar()->actions()) titles.append(a->text());
  return titles;
}

}  // namespace

class AppTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> config_;
  // Lives as long as the test object, so files written by one test are still there for the next.
  // Tests that need special content use file names of their own and leave the shared reports as
  // they are.
  QTemporaryDir files_;
  QString a_, b_, c_, d_, bad_;

  // The application is returned even when InitInstance fails, so that a test can still look at its
  // messages and its frame. The result of the start goes to ok only if the caller passes a
  // pointer.
  std::unique_ptr<TestApp> Start(const QStringList& args = {}, bool* ok = nullptr) {
    auto app = std::make_unique<TestApp>();
    const bool started = app->InitInstance(args);
    if (ok) *ok = started;
    return app;
  }

  // Counts windows, not documents: one report shown in two windows gives 2 here, while
  // openReportCount stays at 1.
  int OpenWindows(TestApp& app) { return app.MainFrame()->MdiArea()->subWindowList().size(); }

  // Needs an active report window, since the pointer is used unchecked. The deletes are processed
  // before returning so that the window list and the report count already reflect the closing when
  // the caller compares them.
  void CloseActive(TestApp& app) {
    app.MainFrame()->ActiveChild()->close();
    ProcessDeletes();
  }

 private slots:
  void initTestCase() {
    a_ = WriteTestFile(files_.filePath("a.kxr"), "report a");
    b_ = WriteTestFile(files_.filePath("b.kxr"), "report b");
    c_ = WriteTestFile(files_.filePath("c.kxr"), "report c");
    d_ = WriteTestFile(files_.filePath("d.kxr"), "report d");
    // This content must be refused by the loader; the tests for failed opens and for the command
    // line depend on it.
    bad_ = WriteTestFile(files_.filePath("bad.kxr"), "BAD: not a report");
  }

  // Each test starts from an empty settings store of its own.
  void init() {
    // The new folder is created before the old one is deleted, so two tests in a row cannot get
    // the same path.
    config_ = std::make_unique<QTemporaryDir>();
    // setPath affects only QSettings objects created afterwards, so it has to come before Store()
    // or Start() is used.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_->path());
  }

  void settingsDefaults() {
    auto app = Start();
    QCOMPARE(app->values.archive, CPelmoraApp::DefaultArchiveFolder());
    QVERIFY(app->values.archive.endsWith("/Pelmora/Archive"));
    QCOMPARE(app->values.images, QString());
    QCOMPARE(app->values.previousExt, QString("kxr"));
    QCOMPARE(app->values.zoom, 0);
    QCOMPARE(app->values.colors, 1);
    QCOMPARE(app->values.documents, 1);
    // Only the sum of the four margins is fixed here: 250 on each side passes, and so would 100,
    // 400, 250 and 250.
    QCOMPARE(app->PrintStore()->Settings().marginLeft + app->PrintStore()->Settings().marginTop +
                 app->PrintStore()->Settings().marginRight + app->PrintStore()->Settings().marginBottom, 1000);
    QCOMPARE(app->PrintStore()->Settings().scaleX, 10000);
    QCOMPARE(app->PrintStore()->Settings().scaleY, 10000);
    QCOMPARE(app->openReportCount, 0);
    QVERIFY(app->RecentFileList().isEmpty());
  }

  // Zoom is brought into the range 0 to 3 when read, so 7 becomes 3 and -2 becomes 0, and text
  // that is not a number reads as 0. The number of colours and of documents is kept as stored,
  // even outside the usual values.
  void settingsStoredValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("zoom 7 reads as 3") << "zoom" << QVariant(7) << 3;
    QTest::newRow("zoom -2 reads as 0") << "zoom" << QVariant(-2) << 0;
    QTest::newRow("zoom 2") << "zoom" << QVariant(2) << 2;
    QTest::newRow("zoom not a number") << "zoom" << QVariant("abc") << 0;
    QTest::newRow("colours 5 stays") << "Number of colors" << QVariant(5) << 5;
    QTest::newRow("documents -1 stays") << "Number of Documents" << QVariant(-1) << -1;
    QTest::newRow("page.left") << "page.left" << QVariant(1000) << 1000;
    QTest::newRow("print.scaley") << "print.scaley" << QVariant(5000) << 5000;
  }
  void settingsStoredValues() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, read);
    // Must come before Start(), which loads the settings.
    Store()->setValue("options/" + key, stored);
    auto app = Start();
    // Maps each stored key to the member it should end up in, so one test body serves the whole
    // table. value() gives 0 for an unknown key, so a row that expects another number fails if its
    // key is missing here.
    const QHash<QString, int> members{{"zoom", app->values.zoom},           {"Number of colors", app->values.colors},
                                      {"Number of Documents", app->values.documents}, {"page.left", app->PrintStore()->Settings().marginLeft},
                                      {"print.scaley", app->PrintStore()->Settings().scaleY}};
    QCOMPARE(members.value(key), read);
  }

  void storedSettingsTakeEffect() {
    // Colours 5 means colour; documents -1 means multiple.
    Store()->setValue("options/Number of colors", 5);
    // Without a value that permits several reports, the second open below would be refused and the
    // count would stay at 1.
    Store()->setValue("options/Number of Documents", -1);
    auto app = Start();
    CPelmoraDoc* first = app->OpenDocumentFile(a_);
    QVERIFY(first);
    QVERIFY(first->EightBit());
    QVERIFY(app->OpenDocumentFile(b_));
    QCOMPARE(app->openReportCount, 2);
  }

  // Writes settings by three roads (the options dialog, the save calls and the recent file list),
  // ends the application, reads the raw store and then starts again. The inner block destroys the
  // first application before the store is checked, so the values compared can only come from what
  // was written.
  void settingsSurviveARestart() {
    {
      auto app = Start();
      // Each value differs from its default (zoom 2 instead of 0, colours and documents 0 instead
      // of 1), so a setting that was not saved cannot pass by chance.
      app->options = [](COptionsDialog& d) {
        d.archiveEdit->setText("/data/archive");
        d.imagesEdit->setText("/data/images");
        d.zoomList->setCurrentIndex(2);
        d.colorList->setCurrentIndex(0);
        d.documentList->setCurrentIndex(0);
        // The dialog does not run its own loop, so accept() is called directly before the matching
        // result is returned.
        d.accept();
        return int(QDialog::Accepted);
      };
      app->OnOptions();
      app->SavePreviousExt("bmp");
      app->PrintStore()->SavePrintScale(5000, 7000);
      QVERIFY(app->OpenDocumentFile(a_));
      app->ExitInstance();
    }
    // Also proves that the application writes into the temporary folder of this test and not into
    // the settings of the user who runs it.
    QVERIFY(QFile::exists(config_->filePath("Holvard/Pelmora.conf")));
    auto s = Store();
    QCOMPARE(s->value("options/archive").toString(), QString("/data/archive"));
    QCOMPARE(s->value("options/images").toString(), QString("/data/images"));
    QCOMPARE(s->value("options/zoom").toInt(), 2);
    QCOMPARE(s->value("options/Number of colors").toInt(), 0);
    QCOMPARE(s->value("options/Number of Documents").toInt(), 0);
    QCOMPARE(s->value("options/Previous Ext").toString(), QString("bmp"));
    QCOMPARE(s->value("options/print.scalex").toInt(), 5000);
    QCOMPARE(s->value("options/print.scaley").toInt(), 7000);
    QCOMPARE(s->value("Recent File List/File1").toString(), QFileInfo(a_).absoluteFilePath());
    auto app = Start();
    QCOMPARE(app->values.archive, QString("/data/archive"));
    QCOMPARE(app->values.zoom, 2);
    QCOMPARE(app->values.colors, 0);
    QCOMPARE(app->values.documents, 0);
    QCOMPARE(app->values.previousExt, QString("bmp"));
    QCOMPARE(app->RecentFileList(), QStringList{QFileInfo(a_).absoluteFilePath()});
  }

  // Covers two edge cases of the options dialog: accepting it with a list that has no selection,
  // and cancelling it after a change.
  void optionsCancelAndNoSelection() {
    Store()->setValue("options/Number of colors", 5);
    auto app = Start();
    app->options = [](COptionsDialog& d) {
      // The stored 5 matches no entry of the colour list, so nothing should be selected. If
      // something is, the callback cancels; the value then stays 5 and the comparison with -1
      // below fails.
      if (d.colorList->currentIndex() != -1) return int(QDialog::Rejected);
      d.accept();  // untouched: the list without a selection gives -1
      return int(QDialog::Accepted);
    };
    app->OnOptions();
    QCOMPARE(app->values.colors, -1);
    QCOMPARE(Store()->value("options/Number of colors").toInt(), -1);
    // Moves the zoom list to 3 and cancels. The running value must stay 0, because changes count
    // only when the dialog is accepted.
    app->options = [](COptionsDialog& d) {
      d.zoomList->setCurrentIndex(3);
      return int(QDialog::Rejected);
    };
    app->OnOptions();
    QCOMPARE(app->values.zoom, 0);
    // Accepts both a key that was never written and one written as 0, since the accepted dialog
    // above may have stored the unchanged zoom.
    QVERIFY(!Store()->contains("options/zoom") || Store()->value("options/zoom").toInt() == 0);
  }

  void recentFiles() {
    auto app = Start();
    // Opens a, b, c, d and then a again. The second open of a moves it to the front instead of
    // adding it twice, so the list reads a, d, c, b with the newest first.
    for (const QString& f : {a_, b_, c_, d_, a_}) QVERIFY(app->OpenDocumentFile(f));
    const auto abs = [](const QString& f) { return QFileInfo(f).absoluteFilePath(); };
    QCOMPARE(app->RecentFileList(), (QStringList{abs(a_), abs(d_), abs(c_), abs(b_)}));
    CMainFrame* frame = app->MainFrame();
    // Brings the menu entries up to date with the list before their text and visibility are read.
    frame->UpdateCmdUI();
    QVERIFY(frame->Action(cmd::RecentFile1)->isVisible());
    QVERIFY(frame->Action(cmd::RecentFile1)->text().startsWith("&1 "));
    QCOMPARE(frame->Action(cmd::RecentFile1)->statusTip(), QString("Open this document"));
    // An entry that no longer opens leaves the list.
    const QString gone = WriteTestFile(files_.filePath("gone.kxr"), "soon gone");
    QVERIFY(app->OpenDocumentFile(gone));
    QFile::remove(gone);
    // The report has to be closed before it is asked for again: one that is still open would just
    // be activated, and the missing file would go unnoticed.
    app->MainFrame()->MdiArea()->closeAllSubWindows();
    ProcessDeletes();
    // The deleted file was opened last, so it is entry 1. Choosing it must give one message and
    // drop it from the list.
    frame->RouteCommand(cmd::RecentFile1);
    QCOMPARE(app->messages.size(), 1);
    QVERIFY(!app->RecentFileList().contains(abs(gone)));
  }

  void singleModeRefusesASecondReport() {
    // The value 0 allows one report at a time.
    Store()->setValue("options/Number of Documents", 0);
    auto app = Start();
    QVERIFY(app->OpenDocumentFile(a_));
    QVERIFY(!app->OpenDocumentFile(b_));
    QCOMPARE(app->messages.size(), 1);
    QCOMPARE(app->messages[0].first, QString("Only one document can be viewed at a time."));
    QCOMPARE(app->messages[0].second, MessageIcon::Stop);
    QCOMPARE(app->openReportCount, 1);
    QCOMPARE(OpenWindows(*app), 1);
    // The report already open is activated, not refused.
    QVERIFY(app->OpenDocumentFile(a_));
    QCOMPARE(app->messages.size(), 1);
    // After closing the first, a report opens again.
    CloseActive(*app);
    // The count must fall when the document closes, otherwise the next open would be refused with
    // nothing on screen.
    QCOMPARE(app->openReportCount, 0);
    QVERIFY(app->OpenDocumentFile(b_));
    QCOMPARE(app->openReportCount, 1);
  }

  void failedOpensGiveTheirPlaceBack_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << files_.filePath("missing.kxr") << "No such file or directory";
    QTest::newRow("not a report") << bad_ << "not a valid report";
  }
  void failedOpensGiveTheirPlaceBack() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    Store()->setValue("options/Number of Documents", 0);
    auto app = Start();
    QVERIFY(!app->OpenDocumentFile(path));
    QCOMPARE(app->messages.size(), 1);
    QCOMPARE(app->messages[0].first,
             "There was an error loading this document:\n" + QFileInfo(path).absoluteFilePath() + "\n" + reason);
    QCOMPARE(app->openReportCount, 0);
    QCOMPARE(OpenWindows(*app), 0);
    QVERIFY(app->RecentFileList().isEmpty());
    QVERIFY(app->OpenDocumentFile(a_));
  }

  // The limit counts documents, not windows. A second window on the same report is allowed in
  // single mode, and closing one of the two must not make room for another report.
  void newWindowDoesNotFreeAPlace() {
    Store()->setValue("options/Number of Documents", 0);
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    QVERIFY(app->OpenDocumentFile(a_));
    QVERIFY(frame->RouteCommand(cmd::WindowNew));
    QCOMPARE(OpenWindows(*app), 2);
    QCOMPARE(app->DocManager()->Documents().size(), 1);
    QStringList titles;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList()) titles.append(w->windowTitle());
    // The number after the colon appears only while a document has more than one window; once one
    // is closed, the remaining title is the bare file name again.
    QCOMPARE(titles, (QStringList{"a.kxr:1", "a.kxr:2"}));
    QCOMPARE(frame->windowTitle(), QString("Pelmora - a.kxr:2"));
    CloseActive(*app);
    QCOMPARE(app->openReportCount, 1);
    QCOMPARE(frame->MdiArea()->subWindowList()[0]->windowTitle(), QString("a.kxr"));
    // One window of the first report is still open, so its place is taken and the other report
    // must still be refused.
    QVERIFY(!app->OpenDocumentFile(b_));
    // Close Window (Ctrl+W) closes the active window only.
    QVERIFY(frame->RouteCommand(cmd::WindowNew));
    QVERIFY(frame->RouteCommand(cmd::WindowClose));
    ProcessDeletes();
    QCOMPARE(OpenWindows(*app), 1);
    QCOMPARE(app->DocManager()->Documents().size(), 1);
    // Close closes every window of the document and releases it.
    QVERIFY(frame->RouteCommand(cmd::WindowNew));
    QVERIFY(frame->RouteCommand(cmd::FileClose));
    ProcessDeletes();
    QCOMPARE(OpenWindows(*app), 0);
    QCOMPARE(app->openReportCount, 0);
  }

  void switchingToSingleKeepsWhatIsOpen() {
    auto app = Start();
    for (const QString& f : {a_, b_, c_}) QVERIFY(app->OpenDocumentFile(f));
    // Changes the setting in the running application. It applies to the next open only: the fourth
    // report is refused while the three that are open stay and keep being counted.
    app->values.documents = 0;
    QVERIFY(!app->OpenDocumentFile(d_));
    QCOMPARE(OpenWindows(*app), 3);
    QCOMPARE(app->openReportCount, 3);
  }

  // The start fails only when files were named and none of them opened. Each failed file gives one
  // message: a good report, a missing one and another good one make two windows, one message and a
  // successful start.
  void commandLine_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("messages");
    QTest::newRow("plain start") << QStringList{} << true << 0 << 0;
    QTest::newRow("one report") << QStringList{a_} << true << 1 << 0;
    QTest::newRow("three reports") << QStringList{a_, b_, c_} << true << 3 << 0;
    QTest::newRow("a missing report, the others stay")
        << QStringList{a_, files_.filePath("nope.kxr"), b_} << true << 2 << 1;
    QTest::newRow("not a report") << QStringList{bad_} << false << 0 << 1;
    QTest::newRow("none opens") << QStringList{bad_, files_.filePath("nope.kxr")} << false << 0 << 2;
  }
  void commandLine() {
    QFETCH(QStringList, files);
    QFETCH(bool, starts);
    QFETCH(int, windows);
    QFETCH(int, messages);
    // Allows several reports, so that the rows with more than one file are not cut short by single
    // mode.
    Store()->setValue("options/Number of Documents", -1);
    bool ok = false;
    auto app = Start(files, &ok);
    QCOMPARE(ok, starts);
    QCOMPARE(OpenWindows(*app), windows);
    QCOMPARE(app->messages.size(), messages);
    // The frame exists even after a failed start, but it must not have been shown.
    QCOMPARE(app->MainFrame()->isVisible(), starts);
    // The message names the report that failed.
    for (const auto& message : app->messages)
      QVERIFY(message.first.contains("nope.kxr") || message.first.contains("bad.kxr"));
    // Windows cascade: each one further down and right than the one before.
    const QList<QMdiSubWindow*> list = app->MainFrame()->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    // Starts at 1 because each window is compared with the one before it; with no window or one
    // there is nothing to compare.
    for (int i = 1; i < list.size(); ++i) {
      QVERIFY2(list[i]->pos().x() > list[i - 1]->pos().x(), qPrintable(QString::number(i)));
      QVERIFY(list[i]->pos().y() > list[i - 1]->pos().y());
    }
  }

  // Goes through three starts. The first sets a size and a maximised report window, the second
  // must restore both and then maximises the main window, and the third must come up maximised.
  // Each run is ended by closing the frame and then calling ExitInstance, and the store is read
  // only after that.
  void mainWindowPlacementIsKept() {
    {
      auto app = Start();
      // The first start takes most of the screen.
      const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
      // With 1000 available pixels in width, the frame must be at least 800 wide on a first start
      // with no stored placement.
      QVERIFY(app->MainFrame()->width() >= avail.width() * 8 / 10);
      QVERIFY(app->MainFrame()->height() >= avail.height() * 8 / 10);
      app->MainFrame()->setGeometry(40, 50, 640, 480);
      QVERIFY(app->OpenDocumentFile(a_));
      app->MainFrame()->ActiveChild()->showMaximized();
      app->MainFrame()->close();  // as the user ends the program
      app->ExitInstance();
    }
    auto s = Store();
    QCOMPARE(s->value("Main Window/x").toInt(), 40);
    QCOMPARE(s->value("Main Window/y").toInt(), 50);
    QCOMPARE(s->value("Main Window/width").toInt(), 640);
    QCOMPARE(s->value("Main Window/height").toInt(), 480);
    // The main window and the report windows have separate flags; here only the report window was
    // maximised, so the first is 0 and the second 1.
    QCOMPARE(s->value("Main Window/maximized").toInt(), 0);
    QCOMPARE(s->value("Main Window/report windows maximized").toInt(), 1);
    // The placement belongs in its own group; these keys must not also turn up among the options.
    s->beginGroup("options");
    QVERIFY(!s->contains("x") && !s->contains("width") && !s->contains("maximized"));
    s->endGroup();
    {
      auto app = Start();
      QCOMPARE(app->MainFrame()->geometry(), QRect(40, 50, 640, 480));
      // Report windows were maximised when the program ended.
      QVERIFY(app->OpenDocumentFile(b_));
      QVERIFY(app->MainFrame()->ActiveChild()->isMaximized());
      // Maximising must set the flag without replacing the stored size. Otherwise the 640 by 480
      // to return to would be lost and the size of the screen kept in its place.
      app->MainFrame()->showMaximized();
      app->MainFrame()->close();
      app->ExitInstance();
    }
    QCOMPARE(Store()->value("Main Window/maximized").toInt(), 1);
    QCOMPARE(Store()->value("Main Window/width").toInt(), 640);  // the normal size stays
    auto app = Start();
    QVERIFY(app->MainFrame()->isMaximized());
  }

  // The maximised state carries over from one report window to the next, even when no window is
  // left in between. Restoring the active window to normal size makes the following one open at
  // normal size too.
  void reportWindowsOpenMaximisedAfterAMaximisedOne() {
    Store()->setValue("options/Number of Documents", -1);
    auto app = Start();
    QVERIFY(app->OpenDocumentFile(a_));
    QVERIFY(!app->MainFrame()->ActiveChild()->isMaximized());
    app->MainFrame()->ActiveChild()->showMaximized();
    CloseActive(*app);
    QCOMPARE(OpenWindows(*app), 0);
    QVERIFY(app->OpenDocumentFile(b_));
    QVERIFY(app->MainFrame()->ActiveChild()->isMaximized());
    QVERIFY(app->OpenDocumentFile(c_));
    QVERIFY(app->MainFrame()->ActiveChild()->isMaximized());
    app->MainFrame()->ActiveChild()->showNormal();
    QVERIFY(app->OpenDocumentFile(d_));
    QVERIFY(!app->MainFrame()->ActiveChild()->isMaximized());
  }

  // Next and Previous Report walk the reports of the active report's folder
  // in the window it is shown in, skipping what is no report.
  void stepThroughTheReportsOfAFolder() {
    QTemporaryDir folder;
    const QString a = WriteReport(folder, "a.kxr"), b = WriteReport(folder, "B.kxr"), c = WriteReport(folder, "c.kxr");
    WriteTestFile(folder.filePath("b-notes.kxr"), QByteArray(500, 'x'));  // sorts between a and B: no report
    QDir(folder.path()).mkdir("a-sub");
    WriteReport(folder, "a-sub/inside.kxr");  // subfolders are not stepped into
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    QAction* next = frame->Action(cmd::NextReport);
    QAction* previous = frame->Action(cmd::PreviousReport);
    QVERIFY(!next->isEnabled() && !previous->isEnabled());  // no report window

    QVERIFY(app->OpenDocumentFile(a));
    CChildFrame* child = frame->ActiveChild();
    child->showMaximized();
    auto* view = qobject_cast<CPelmoraView*>(child->View());
    QVERIFY(view->StepZoom(1));  // a zoom step of this window, not a setting
    const int zoom = view->ZoomMode();
    frame->UpdateCmdUI();
    QVERIFY(next->isEnabled());
    QVERIFY(!previous->isEnabled());  // the first report

    const auto shows = [&](const QString& path) {
      QCOMPARE(frame->ActiveChild(), child);
      QCOMPARE(OpenWindows(*app), 1);
      QCOMPARE(frame->ActiveDocument()->PathName(), QFileInfo(path).absoluteFilePath());
      QCOMPARE(frame->windowTitle(), QString("Pelmora - [%1]").arg(QFileInfo(path).fileName()));
      QVERIFY(child->isMaximized());
      auto* shown = qobject_cast<CPelmoraView*>(child->View());
      QCOMPARE(shown->ZoomMode(), zoom);
      QCOMPARE(frame->ZoomBox()->currentIndex(), zoom);
      // The report before is released: one document, one counted report.
      QCOMPARE(app->DocManager()->Documents().size(), 1);
      QCOMPARE(app->openReportCount, 1);
      QCOMPARE(app->RecentFileList().value(0), QFileInfo(path).absoluteFilePath());
    };
    // A step reads the folder once; the command updates after it, and
    // more of them, answer from that listing.
    const int reads = app->ReportFolders().Reads();
    next->trigger();
    shows(b);
    QVERIFY(next->isEnabled() && previous->isEnabled());
    for (int i = 0; i < 3; ++i) frame->UpdateCmdUI();
    QCOMPARE(app->ReportFolders().Reads(), reads + 1);
    next->trigger();
    shows(c);
    QVERIFY(!next->isEnabled());  // the last report
    QVERIFY(previous->isEnabled());
    previous->trigger();
    shows(b);
    previous->trigger();
    shows(a);
    QVERIFY(!previous->isEnabled());
    QVERIFY(app->messages.isEmpty());

    // A normal window keeps its place and size.
    child->showNormal();
    child->setGeometry(20, 30, 400, 300);
    const QSize viewSize = child->View()->size();
    next->trigger();
    QCOMPARE(frame->ActiveDocument()->PathName(), QFileInfo(b).absoluteFilePath());
    QVERIFY(!child->isMaximized());
    QCOMPARE(child->geometry(), QRect(20, 30, 400, 300));
    QCOMPARE(child->View()->size(), viewSize);

    // The search results are no report window.
    app->CreateSearchResultsDocument();
    frame->UpdateCmdUI();
    QVERIFY(!qobject_cast<CPelmoraView*>(frame->ActiveView()));
    QVERIFY(!next->isEnabled() && !previous->isEnabled());
  }

  // A step goes past the reports that cannot be loaded (each shows its
  // message) to the next one that loads, and the status bar names those
  // skipped; with none left that loads, the window stays as it was.
  void stepsGoPastReportsThatFailToLoad() {
    QTemporaryDir folder;
    const QString a = WriteReport(folder, "a.kxr"), d = WriteReport(folder, "d.kxr");
    for (const char* name : {"b.kxr", "c.kxr", "e.kxr"}) {
      // Passes the report check (its head is a report's) but is too large to load.
      QFile big(WriteReport(folder, name));
      QVERIFY(big.open(QIODevice::ReadWrite) && big.resize(64 * 1024 * 1024 + 1));
    }
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    QAction* next = frame->Action(cmd::NextReport);
    QAction* previous = frame->Action(cmd::PreviousReport);
    QVERIFY(app->OpenDocumentFile(a));
    CChildFrame* window = frame->ActiveChild();
    const auto loadErrors = [&](const QStringList& names) {
      QCOMPARE(app->messages.size(), names.size());
      for (int i = 0; i < names.size(); ++i) {
        QVERIFY(app->messages[i].first.startsWith("There was an error loading this document:\n"));
        QVERIFY2(app->messages[i].first.contains(names[i]), qPrintable(app->messages[i].first));
      }
      app->messages.clear();
    };
    struct Step {
      QAction* action;
      QString shows;
      QStringList skipped;
    } const steps[] = {{next, d, {"b.kxr", "c.kxr"}}, {previous, a, {"c.kxr", "b.kxr"}},
                       {next, d, {"b.kxr", "c.kxr"}}, {next, d, {"e.kxr"}}};
    for (const Step& step : steps) {
      frame->statusBar()->clearMessage();
      step.action->trigger();
      loadErrors(step.skipped);
      QCOMPARE(frame->ActiveChild(), window);
      QCOMPARE(frame->ActiveDocument()->PathName(), QFileInfo(step.shows).absoluteFilePath());
      QCOMPARE(frame->statusBar()->currentMessage(), "Skipped, could not be loaded: " + step.skipped.join(", "));
      QCOMPARE(app->DocManager()->Documents().size(), 1);
      QCOMPARE(app->openReportCount, 1);
    }
  }

  // The folder is read again at each step; a report open elsewhere is
  // brought to the front, one that cannot be loaded leaves the window as it
  // was, and the single-report option allows a step (still one report).
  void stepsFollowTheFolder() {
    QTemporaryDir folder;
    const QString a = WriteReport(folder, "a.kxr"), b = WriteReport(folder, "b.kxr"), c = WriteReport(folder, "c.kxr"),
                  d = WriteReport(folder, "d.kxr");
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    QAction* next = frame->Action(cmd::NextReport);
    QAction* previous = frame->Action(cmd::PreviousReport);
    QVERIFY(app->OpenDocumentFile(d));
    CChildFrame* dWindow = frame->ActiveChild();
    QVERIFY(app->OpenDocumentFile(a));
    CChildFrame* window = frame->ActiveChild();

    QVERIFY(QFile::remove(b));  // gone between two steps
    next->trigger();
    QCOMPARE(frame->ActiveDocument()->PathName(), QFileInfo(c).absoluteFilePath());
    QCOMPARE(frame->ActiveChild(), window);

    // The active report itself gone: the step starts where its name sorts.
    QVERIFY(QFile::remove(c));
    previous->trigger();
    QCOMPARE(frame->ActiveDocument()->PathName(), QFileInfo(a).absoluteFilePath());
    QVERIFY(QFile::copy(a, c));
    next->trigger();
    QCOMPARE(frame->ActiveDocument()->PathName(), QFileInfo(c).absoluteFilePath());
    QVERIFY(QFile::remove(c));
    // d is open in its own window: that one comes to the front, this one stays.
    next->trigger();
    QCOMPARE(frame->ActiveChild(), dWindow);
    QCOMPARE(window->GetDocument()->PathName(), QFileInfo(c).absoluteFilePath());
    QCOMPARE(OpenWindows(*app), 2);
    QVERIFY(!next->isEnabled());

    // A report that arrives later enables Next again without a command.
    WriteReport(folder, "e.kxr");
    QTRY_VERIFY(next->isEnabled());

    // A report too large to load: its message, and the window as it was.
    {
      QFile big(folder.filePath("e.kxr"));
      QVERIFY(big.open(QIODevice::ReadWrite));
      QVERIFY(big.resize(64 * 1024 * 1024 + 1));
    }
    next->trigger();
    QCOMPARE(app->messages.size(), 1);
    QVERIFY(app->messages[0].first.startsWith("There was an error loading this document"));
    QVERIFY(app->messages[0].first.contains("e.kxr"));
    QCOMPARE(frame->ActiveChild(), dWindow);
    QCOMPARE(frame->ActiveDocument()->PathName(), QFileInfo(d).absoluteFilePath());
    QCOMPARE(app->openReportCount, 2);
    QCOMPARE(app->RecentFileList().value(0), QFileInfo(d).absoluteFilePath());

    // One report at a time: the step replaces it.
    app->values.documents = 0;
    window->close();
    ProcessDeletes();
    QCOMPARE(app->openReportCount, 1);
    previous->trigger();
    QCOMPARE(frame->ActiveDocument()->PathName(), QFileInfo(a).absoluteFilePath());
    QCOMPARE(app->openReportCount, 1);
    QCOMPARE(app->messages.size(), 1);
    // With a second window on the report, the step would make two reports.
    QVERIFY(frame->RouteCommand(cmd::WindowNew));
    next->trigger();
    QCOMPARE(app->messages.size(), 2);
    QCOMPARE(app->messages[1].first, QString("Only one document can be viewed at a time."));
    QCOMPARE(frame->ActiveDocument()->PathName(), QFileInfo(a).absoluteFilePath());
    QCOMPARE(OpenWindows(*app), 2);
  }

  void statusBarShowsTheActivePatient() {
    Store()->setValue("options/Number of Documents", -1);
    // Heads with the name at 32, the ID at 62 and the exam date at 92.
    auto head = [](const char* name, const char* id, const char* date) {
      QByteArray bytes(200, '\0');
      bytes[0] = char(254);
      bytes[1] = 1;
      bytes.replace(32, int(strlen(name)), name);
      bytes.replace(62, int(strlen(id)), id);
      bytes.replace(92, int(strlen(date)), date);
      return bytes;
    };
    const QString smith = WriteTestFile(files_.filePath("smith.kxr"), head("SMITH, JOHN", "123-45", "11/12/2001 09:05 PM"));
    const QString jones = WriteTestFile(files_.filePath("jones.kxr"), head("JONES, MARY", "987-65", "03/04/1999 01:30 PM"));
    auto app = Start();
    QLabel* pane = app->MainFrame()->PatientPane();
    QCOMPARE(pane->text(), QString());
    QVERIFY(app->OpenDocumentFile(smith));
    // The full text is kept so that, after the second report is closed, the pane can be checked to
    // return to exactly this and not merely to something similar.
    const QString first = pane->text();
    QVERIFY2(first.contains("SMITH, JOHN") && first.contains("123-45") && first.contains("11/12/2001 09:05 PM"),
             qPrintable(first));
    QVERIFY(app->OpenDocumentFile(jones));
    QVERIFY(pane->text().contains("JONES, MARY") && pane->text().contains("03/04/1999 01:30 PM"));
    CloseActive(*app);
    QCOMPARE(pane->text(), first);
    // With no report window left, the pane must be emptied and not keep the last patient.
    CloseActive(*app);
    QCOMPARE(pane->text(), QString());
  }

  void openCommand() {
    auto app = Start();
    app->values.archive = files_.path();
    // One list covers three cases: two good files, a missing one, and a repeat of the first. The
    // result is two windows and one message, because a report that is already open is activated
    // without complaint.
    app->openAnswer = {a_, files_.filePath("missing.kxr"), b_, a_};
    QVERIFY(app->MainFrame()->RouteCommand(cmd::FileOpen));
    QCOMPARE(app->openFolder, files_.path());
    QCOMPARE(app->openFilters, (QStringList{"Patient Data files (*.kxr)", "All files (*)"}));
    QCOMPARE(OpenWindows(*app), 2);
    QCOMPARE(app->messages.size(), 1);
    // Dropped files take the same road.
    app->OpenDroppedFiles({c_, a_});
    // Of the two dropped files only one is new, so the number of windows rises from 2 to 3.
    QCOMPARE(OpenWindows(*app), 3);
  }

  // Checks the frame in three states: empty, with a report and empty again. The last repeats part
  // of the first, to show that closing the last report puts back the menu, the zoom box and the
  // enable rules.
  void menusAndEnableRules() {
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    QCOMPARE(frame->CurrentMenu(), 128);
    QCOMPARE(MenuTitles(frame), (QStringList{"&File", "&View", "&Help"}));
    QVERIFY(!frame->ZoomBox()->isEnabled());
    QCOMPARE(frame->ZoomBox()->currentIndex(), -1);
    for (int id : {cmd::FileSaveAs, cmd::EditCopy, cmd::FilePrint, cmd::WindowNew})
      QVERIFY2(!frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
    for (int id : {cmd::FileOpen, cmd::Find, cmd::AppAbout, cmd::Options, cmd::AppExit})
      QVERIFY2(frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
    QCOMPARE(frame->windowTitle(), QString("Pelmora"));

    // Set before the report is opened, because a report window takes its zoom from the setting as
    // it opens. The value 1 must then show as entry 1 of the zoom box and as a checked Fit to
    // window.
    app->values.zoom = 1;
    QVERIFY(app->OpenDocumentFile(a_));
    QCOMPARE(frame->CurrentMenu(), 129);
    QCOMPARE(MenuTitles(frame), (QStringList{"&File", "&Edit", "&View", "&Window", "&Help"}));
    QVERIFY(frame->ZoomBox()->isEnabled());
    QCOMPARE(frame->ZoomBox()->currentIndex(), 1);
    for (int id : {cmd::FileSaveAs, cmd::EditCopy, cmd::FilePrint, cmd::FileClose, cmd::WindowNew,
                   cmd::WindowCascade, cmd::WindowTile, cmd::WindowArrange})
      QVERIFY2(frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(frame->Action(cmd::FitWindow)->isChecked());
    QVERIFY(!frame->Action(cmd::ZoomActual)->isChecked());
    QCOMPARE(frame->windowTitle(), QString("Pelmora - a.kxr"));

    CloseActive(*app);
    QCOMPARE(frame->CurrentMenu(), 128);
    QVERIFY(!frame->ZoomBox()->isEnabled());
    QCOMPARE(frame->ZoomBox()->currentIndex(), -1);
    QVERIFY(!frame->Action(cmd::FileSaveAs)->isEnabled());
  }

  void menuEntries() {
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    QVERIFY(app->OpenDocumentFile(a_));
    auto entries = [&](int menu) {
      QStringList texts;
      for (QAction* a : frame->menuBar()->actions()[menu]->menu()->actions())
        if (a->isSeparator())
          texts.append("-");
        else if (a->isVisible())
          texts.append(a->text() + (a->shortcut().isEmpty() ? "" : "\t" + a->shortcut().toString()));
      return texts;
    };
    const QStringList file = entries(0);
    QCOMPARE(file.mid(0, 9), (QStringList{"&Open...\tCtrl+O", "&Find...\tCtrl+F", "&Close", "&Save As...\tCtrl+S", "-",
                                         "Page setup", "Print...\tCtrl+P", "Send to &PACS...", "-"}));
    QVERIFY(file[9].startsWith("&1 "));
    QCOMPARE(file.mid(10), (QStringList{"-", "E&xit\tCtrl+Q"}));
    QCOMPARE(entries(1), (QStringList{"&Copy\tCtrl+C", "Copy &Text\tCtrl+Shift+C", "&Select Text\tCtrl+Shift+T", "-",
                                      "&Find in Report...\tCtrl+Shift+F", "Find &Next\tF3",
                                      "Find &Previous\tShift+F3"}));
    QCOMPARE(entries(2), (QStringList{"&Toolbar", "&Status Bar", "-", "Options...", "-", "&Zoom (100%)\tCtrl+0",
                                      "&Fit to window", "Fit to &width", "Fit to &height", "-", "Zoom &In\tCtrl++",
                                      "Zoom &Out\tCtrl+-", "-", "Ne&xt Report\tCtrl+PgDown",
                                      "P&revious Report\tCtrl+PgUp"}));
    QCOMPARE(entries(3).mid(0, 6),
             (QStringList{"&New Window", "&Cascade", "&Tile", "&Arrange Icons", "-", "C&lose Window\tCtrl+W"}));
    QVERIFY(frame->Action(cmd::WindowClose)->shortcuts().contains(QKeySequence("Ctrl+F4")));
    // The zoom box: the four modes, then the steps.
    QStringList zoomBox;
    for (int i = 0; i < frame->ZoomBox()->count(); ++i) zoomBox.append(frame->ZoomBox()->itemText(i));
    QCOMPARE(zoomBox, (QStringList{"Zoom 100%", "Fit to window", "Fit to width", "Fit to height", "25%", "33%", "50%",
                                   "66%", "75%", "100%", "125%", "150%", "200%", "300%", "400%"}));
    QCOMPARE(entries(4), QStringList{"&About Pelmora..."});
    // Accelerators, tool tips and prompts.
    QVERIFY(frame->Action(cmd::EditCopy)->shortcuts().contains(QKeySequence("Ctrl+Ins")));
    QCOMPARE(frame->Action(cmd::FileOpen)->statusTip(), QString("Open an existing document"));
    QCOMPARE(frame->Action(cmd::FileOpen)->toolTip(), QString("Open"));
    QCOMPARE(frame->Action(cmd::Options)->statusTip(), QString("Set default options for this application"));
    QCOMPARE(frame->Action(cmd::ZoomActual)->statusTip(), QString("Do not scale the image"));
    QVERIFY(frame->Action(cmd::FitWidth)->statusTip().isEmpty());
    QCOMPARE(frame->Action(cmd::NextReport)->statusTip(), QString("Open the next report of this report's folder"));
    QCOMPARE(frame->Action(cmd::NextReport)->toolTip(), QString("Next Report"));
    QCOMPARE(frame->Action(cmd::PreviousReport)->statusTip(),
             QString("Open the previous report of this report's folder"));
    QCOMPARE(frame->Action(cmd::PreviousReport)->toolTip(), QString("Previous Report"));
    // Every key belongs to one command only.
    QMap<QString, int> owners;
    for (auto it = frame->actions().cbegin(); it != frame->actions().cend(); ++it)
      for (const QKeySequence& key : (*it)->shortcuts()) {
        QVERIFY2(!owners.contains(key.toString()), qPrintable(key.toString()));
        owners.insert(key.toString(), (*it)->data().toInt());
      }
    // The toolbar, left to right.
    QStringList bar;
    for (QAction* a : frame->ToolBar()->actions())
      bar.append(a->isSeparator() ? "-" : a->data().isValid() ? a->data().toString() : "zoom box");
    QCOMPARE(bar, (QStringList{"57601", "57604", "-", "57634", "32795", "-", "57607", "-", "32777", "-", "zoom box", "-", "57664"}));
  }

  // The type chosen in the dialog decides the extension, not the one used last time. All Files
  // adds none, and an extension typed by the user wins: page.bmp stays page.bmp under the PNG
  // type. With nothing chosen, the previous extension decides which type is offered first and so
  // which is added.
  void saveAsFileTypeDecidesTheExtension_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("chosen");  // empty: the type offered first
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("bitmap chosen after a report copy") << "kxr" << "Windows bitmap (*.bmp)" << "page" << "page.bmp";
    QTest::newRow("report chosen after a bitmap") << "bmp" << "Holvard (*.kxr)" << "page" << "page.kxr";
    QTest::newRow("PDF") << "kxr" << "PDF document (*.pdf)" << "page" << "page.pdf";
    QTest::newRow("PNG") << "bmp" << "PNG image (*.png)" << "page" << "page.png";
    QTest::newRow("all files add nothing") << "bmp" << "All Files (*)" << "page" << "page";
    QTest::newRow("a typed extension stays") << "kxr" << "PNG image (*.png)" << "page.bmp" << "page.bmp";
    QTest::newRow("the type offered first") << "png" << "" << "page" << "page.png";
  }
  void saveAsFileTypeDecidesTheExtension() {
    QFETCH(QString, previous);
    QFETCH(QString, chosen);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QTemporaryDir folder;
    // Has no dot in its name, so it shows up only if the All Files filter really matches such
    // names.
    WriteTestFile(folder.filePath("nodot"), "a file without an extension");
    auto app = Start();
    SaveFileRequest request;
    request.filters = SaveAsFilters(previous);
    // Starts with the suffix of the first filter. Choosing another type in the dialog has to
    // replace it, which is what most rows check.
    request.defaultSuffix = FilterSuffix(request.filters.first());
    request.folder = folder.path();
    bool listsDotless = false;
    // GetSaveFileName blocks in the loop of its modal dialog, so the user's part is queued
    // beforehand and runs inside that loop. The locals captured by reference are still alive then,
    // because this function is waiting in the call below.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      if (!chosen.isEmpty()) {
        // As the user picks it from the file type box.
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        QVERIFY(types);
        types->setCurrentIndex(types->findText(chosen));
        // Changing the index from code does not emit activated(), which QComboBox reserves for a
        // choice by the user, so the signal is sent by hand.
        emit types->activated(types->currentIndex());
      }
      if (chosen.startsWith("All Files")) {
        auto* list = dialog->findChild<QListView*>("listView");
        // The file model reads the folder in the background, so the rows must be waited for.
        // Looking at once could find an empty list and miss the file.
        QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()) > 0, 60000);
        for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
          listsDotless |= list->model()->index(r, 0, list->rootIndex()).data().toString() == "nodot";
      }
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name);
      name->setText(typed);
      // accept() is protected in QFileDialog, so it is called by name through the meta-object
      // system.
      QMetaObject::invokeMethod(dialog, "accept");
    });
    // The qualified name calls the real implementation; a plain call would reach the override in
    // TestApp, which returns an empty path without a dialog.
    const QString path = app->CPelmoraApp::GetSaveFileName(request);
    QCOMPARE(path, folder.filePath(saved));
    if (chosen.startsWith("All Files")) QVERIFY(listsDotless);
  }

  void ctrlSOpensSaveAs() {
    auto app = Start();
    QVERIFY(app->OpenDocumentFile(a_));
    CMainFrame* frame = app->MainFrame();
    QVERIFY(frame->Action(cmd::FileSaveAs)->shortcuts().contains(QKeySequence("Ctrl+S")));
    frame->activateWindow();
    // Shortcuts work only in the active window, so the key must not be sent before the frame has
    // become active.
    QVERIFY(QTest::qWaitForWindowActive(frame, 60000));
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    // Exactly one request shows that the key reached the command once. The override answers with
    // an empty path, so no file name is chosen.
    QCOMPARE(app->saveDialogs, 1);
  }

  // Ctrl+W and Ctrl+F4 close the active report window, one at a time; no
  // shortcut of the window itself competes with them.
  void closeWindowKeys() {
    auto app = Start();
    for (const QString& f : {a_, b_, c_}) QVERIFY(app->OpenDocumentFile(f));
    CMainFrame* frame = app->MainFrame();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame, 60000));
    int open = 3;
    for (Qt::Key key : {Qt::Key_W, Qt::Key_F4}) {
      // The key goes to the view of the active window, as it would while the user is reading a
      // report. A window shortcut of the same key would make it ambiguous, and nothing would
      // close.
      QTest::keyClick(frame->ActiveView(), key, Qt::ControlModifier);
      ProcessDeletes();
      // The count is lowered before the comparison: 2 windows are expected after the first key and
      // 1 after the second.
      QCOMPARE(OpenWindows(*app), --open);
    }
  }

  // Each report window keeps its own zoom, and the box shows that of the active one. The two
  // reports are opened with different settings, 1 and 3, so a value that leaks from one window to
  // the other is noticed.
  void zoomBoxFollowsTheActiveWindow() {
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    app->values.zoom = 1;
    QVERIFY(app->OpenDocumentFile(a_));
    app->values.zoom = 3;
    QVERIFY(app->OpenDocumentFile(b_));
    // In creation order, index 0 is the first report and 1 the second, whichever is active. The
    // list is taken once, which works because neither window is closed during the test.
    const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    auto view = [&](int i) { return static_cast<CPelmoraView*>(windows[i]->widget()); };
    QCOMPARE(frame->ZoomBox()->currentIndex(), 3);
    frame->MdiArea()->setActiveSubWindow(windows[0]);
    QCOMPARE(frame->ZoomBox()->currentIndex(), 1);
    // Choosing an entry changes the active window only.
    emit frame->ZoomBox()->activated(2);
    QCOMPARE(view(0)->ZoomMode(), 2);
    QCOMPARE(view(1)->ZoomMode(), 3);
    frame->MdiArea()->setActiveSubWindow(windows[1]);
    QCOMPARE(frame->ZoomBox()->currentIndex(), 3);
    // A zoom menu command moves the zoom box with it.
    frame->Action(cmd::ZoomActual)->trigger();
    QCOMPARE(frame->ZoomBox()->currentIndex(), 0);
    QVERIFY(frame->Action(cmd::ZoomActual)->isChecked());
    // Zoom In steps this window, which then shows 125% in the box and no
    // zoom mode checked; the "zoom" setting keeps its value.
    frame->Action(cmd::ZoomIn)->trigger();
    // The window was just put at 100%, and the next step in the box above that is 125%.
    QCOMPARE(view(1)->ZoomMode(), zoom::ModeOfPercent(125));
    QCOMPARE(frame->ZoomBox()->currentText(), QString("125%"));
    for (int id : {cmd::ZoomActual, cmd::FitWindow, cmd::FitWidth, cmd::FitHeight})
      QVERIFY(!frame->Action(id)->isChecked());
    emit frame->ZoomBox()->activated(zoom::ModeOfPercent(50));
    // The scroll size shows that the 50% entry reached the view itself and not just the box.
    QCOMPARE(view(1)->ScrollSize(), QSize(1200, 1575));
    QCOMPARE(view(0)->ZoomMode(), 2);
    // Still the value set before the second report was opened: zooming in a window must not change
    // the default for new ones.
    QCOMPARE(app->values.zoom, 3);
  }

  void aboutAndExit() {
    auto app = Start();
    QVERIFY(app->MainFrame()->RouteCommand(cmd::AppAbout));
    // The About box goes through RunDialog, which counts it and returns at once, so the test does
    // not hang on a modal dialog.
    QCOMPARE(app->dialogs, 1);
    QVERIFY(app->MainFrame()->RouteCommand(cmd::AppExit));
    QVERIFY(!app->MainFrame()->isVisible());
  }

  // A path goes through two steps besides the surrounding quotes. First a quote, backtick, dollar
  // or backslash gets a backslash in front; then each backslash is doubled, as string values in a
  // desktop file need. So a quote ends up behind two backslashes, and a single backslash becomes
  // four. A percent sign is doubled, since a single one starts a field code such as %f. A blank
  // needs only the quotes.
  void desktopExecArgument_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/pelmora" << "\"/usr/bin/pelmora\"";
    QTest::newRow("blank") << "/opt/My App/pelmora" << "\"/opt/My App/pelmora\"";
    QTest::newRow("quote and dollar") << "/a\"b$c" << "\"/a\\\\\"b\\\\$c\"";
    QTest::newRow("backslash") << "/a\\b" << "\"/a\\\\\\\\b\"";
    QTest::newRow("backtick") << "/a`b" << "\"/a\\\\`b\"";
    QTest::newRow("percent") << "/50%/p" << "\"/50%%/p\"";
  }
  void desktopExecArgument() {
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(DesktopExecArgument(path), exec);
  }

  void registerOpenCommand() {
    QTemporaryDir data;
    const QString exe = "/opt/My App/pelmora";
    bool changed = false;
    QVERIFY(RegisterOpenCommand(exe, data.path(), {}, false, &changed));
    QVERIFY(changed);
    QFile desktop(data.filePath("applications/pelmora.desktop"));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(desktop.readAll());
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.contains("\nExec=\"/opt/My App/pelmora\" %F\n"));
    QVERIFY(text.contains("\nMimeType=application/x-pelmora-report;\n"));
    QFile mime(data.filePath("mime/packages/pelmora.xml"));
    QVERIFY(mime.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(mime.readAll());
    QVERIFY(xml.contains("<mime-type type=\"application/x-pelmora-report\">"));
    QVERIFY(xml.contains("<glob pattern=\"*.kxr\"/>"));
    QVERIFY(QFile::exists(data.filePath("icons/hicolor/128x128/apps/pelmora.png")));
    // Unchanged: nothing is written again.
    QVERIFY(RegisterOpenCommand(exe, data.path(), {}, false, &changed));
    QVERIFY(!changed);
    // Another executable rewrites the entry.
    QVERIFY(RegisterOpenCommand("/usr/bin/pelmora", data.path(), {}, false, &changed));
    QVERIFY(changed);
    // A data folder that cannot be made is a silent failure.
    const QString blocked = WriteTestFile(data.filePath("file"), "x");
    QVERIFY(!RegisterOpenCommand(exe, blocked, {}, false, &changed));
  }

  void desktopEntryProgram() {
    for (const QString& exe : {QString("/opt/My App/pelmora"), QString("/a\\b/50%/p\"q`$")})
      QCOMPARE(DesktopEntryProgram(DesktopEntryText(exe)), exe);
    QCOMPARE(DesktopEntryProgram("[Desktop Entry]\nExec=pelmora %F\n"), QString("pelmora"));
    QCOMPARE(DesktopEntryProgram("[Desktop Entry]\n"), QString());
  }

  // An installed entry for everyone: the user's own is not written, and one
  // left by a build that is gone is removed so that the system's counts.
  void registrationDefersToTheSystemEntry() {
    QTemporaryDir data, system;
    QVERIFY(QDir().mkpath(system.filePath("applications")));
    WriteTestFile(system.filePath("applications/pelmora.desktop"), "[Desktop Entry]\nExec=pelmora %F\n");
    const QString exe = QCoreApplication::applicationFilePath();
    bool changed = true;
    QVERIFY(RegisterOpenCommand(exe, data.path(), {system.path()}, false, &changed));
    QVERIFY(!changed);
    QVERIFY(!QFile::exists(data.filePath("applications/pelmora.desktop")));

    // A user entry of a program that still exists stays as it is.
    QVERIFY(RegisterOpenCommand(exe, data.path(), {}, false, &changed));
    QVERIFY(RegisterOpenCommand(exe, data.path(), {system.path()}, false, &changed));
    QVERIFY(!changed);
    QVERIFY(QFile::exists(data.filePath("applications/pelmora.desktop")));

    // One whose program is gone goes, with its MIME package and icon.
    QVERIFY(RegisterOpenCommand(data.filePath("gone/pelmora"), data.path(), {}, false, &changed));
    QVERIFY(RegisterOpenCommand(exe, data.path(), {system.path()}, false, &changed));
    QVERIFY(changed);
    for (const char* file : {"applications/pelmora.desktop", "mime/packages/pelmora.xml",
                             "icons/hicolor/128x128/apps/pelmora.png"})
      QVERIFY2(!QFile::exists(data.filePath(file)), file);

    // Without a system entry, a stale user entry is mended: it names this program.
    QVERIFY(RegisterOpenCommand(data.filePath("gone/pelmora"), data.path(), {}, false, &changed));
    QVERIFY(RegisterOpenCommand(exe, data.path(), {}, false, &changed));
    QFile entry(data.filePath("applications/pelmora.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QCOMPARE(DesktopEntryProgram(QString::fromUtf8(entry.readAll())), exe);
  }
};

// Supplies main(), which creates the QApplication that the widgets need and runs the tests. The
// .moc include that follows is needed because the Q_OBJECT class is defined in a source file, not
// in a header.
QTEST_MAIN(AppTest)
#include "app_test.moc"
