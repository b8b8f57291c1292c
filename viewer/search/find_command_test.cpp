// SPDX-License-Identifier: Apache-2.0
#include "search/find_command.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "search/result_view.h"
#include "search/search_dialog.h"
#include "search/search_progress_dialog.h"
#include "search/test_helpers.h"
#include "support/archive_maker.h"

using pelmora::SearchCriteria;
using namespace pelmora::search::test;

namespace {

// A main window stand-in: results windows are MDI children of an area.
class FakeHost : public FindHost {
 public:
  FakeHost() {
    area.resize(1000, 700);
    area.show();
  }
  QWidget* DialogParent() const override { return const_cast<QMdiArea*>(&area); }
  CViewResult* RaiseResultsWindow() override {
    // The QPointer is null before the first search and again once the closed window has been
    // deleted.
    if (!window) return nullptr;
    ++raised;
    if (window->isMinimized()) window->showNormal();
    area.setActiveSubWindow(window);
    return qobject_cast<CViewResult*>(window->widget());
  }
  void AddResultsWindow(CViewResult* view, const QString& title) override {
    ++created;
    // The subwindow becomes the parent of the view, so deleting it deletes the view as well.
    window = area.addSubWindow(view);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->show();
  }
  SearchCriteria LastCriteria() const override { return last; }
  void SetLastCriteria(const SearchCriteria& c) override { last = c; }
  QString ArchiveFolder() const override { return archive; }
  void OpenReport(const QString& path) override { opened << path; }

  CViewResult* View() const { return window ? qobject_cast<CViewResult*>(window->widget()) : nullptr; }

  QMdiArea area;
  QPointer<QMdiSubWindow> window;
  int created = 0, raised = 0;
  SearchCriteria last;
  QString archive;
  QStringList opened;
};

// The file name also serves as the first report field, and all reports share one id, so tests can
// tell them apart by file, name and date.
void WriteReport(const QTemporaryDir& dir, const char* file, const char* name, const char* date) {
  pelmora::testing::WriteFile(dir.filePath(file).toStdString(),
                              pelmora::testing::ReportBytes({file, name, "123-45-6789", date}, false));
}

// Answers the criteria dialog: notes the texts it showed, types a name (when
// given) and presses the button; then closes the summary, if one comes.
void Answer(FakeHost& host, const QString& button, const QString& name, QStringList* shown = nullptr) {
  // The lambda copies its captures because it runs after Answer has returned, when the dialog is
  // open. The list behind shown must therefore live until RunFindCommand ends.
  WhenModal<CSearchDlg>(&host.area, [=](CSearchDlg* d) {
    if (shown) {
      for (const char* field : {"edit1018", "edit1019", "edit1020"}) *shown << d->findChild<QLineEdit*>(field)->text();
    }
    // A null name leaves the field as it was shown, while an empty one counts as given and goes
    // through Type.
    if (!name.isNull()) Type(d, "edit1018", name);
    ClickButton(d, button);
  });
  // After Cancel no search runs, so no summary box is to be expected.
  if (button != "OK") return;
  WhenModal<QMessageBox>(&host.area, [](QMessageBox* box) { ClickButton(box, "OK"); },
                         [](QMessageBox*) {
                           // False while a progress dialog is still visible, true once none is
                           // left.
                           for (QWidget* w : QApplication::topLevelWidgets())
                             if (qobject_cast<CSearchProgressDlg*>(w) && w->isVisible()) return false;
                           return true;
                         });
}

// Lists the names in row order, so comparing them checks the sorting as well as the matches.
QStringList Files(const CViewResult& view) {
  QStringList files;
  for (int r = 0; r < view.rowCount(); ++r) files << view.RowText(r, pelmora::kFileColumn);
  return files;
}

void ClickHeader(CViewResult& view, int column) {
  QHeaderView* header = view.horizontalHeader();
  // The middle of the section, well away from its edges, where a press would start a column resize
  // instead of a click.
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// Qt Test calls initTestCase first and then the other slots in the order they are declared.
class FindCommandTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void findFillsTheResultsWindowAndOpensFromIt();
  void cancelKeepsTheWindowAndItsRows();
  void closedWindowComesBackFresh();

 private:
  QTemporaryDir archive_;
};

void FindCommandTest::initTestCase() {
  QApplication::setApplicationDisplayName("Pelmora");
  // Three of the four names contain "smith" in some case and position; only Mary Jones does not,
  // so a search for it should give a, b and d.
  WriteReport(archive_, "a.kxr", "Smith, John", "11/12/2001 12:00 AM");
  WriteReport(archive_, "b.kxr", "John Smithers", "03/04/1999 01:30 PM");
  WriteReport(archive_, "c.kxr", "Mary Jones", "05/06/2000 10:00 AM");
  WriteReport(archive_, "d.kxr", "Goldsmith, Ann", "07/01/2000 08:15 AM");
}

void FindCommandTest::findFillsTheResultsWindowAndOpensFromIt() {
  FakeHost host;
  host.archive = archive_.path();  // no trailing separator
  QStringList shown;
  Answer(host, "OK", "SMITH", &shown);
  RunFindCommand(host);
  QCOMPARE(shown, QStringList({"", "", ""}));  // empty criteria at start
  QCOMPARE(host.created, 1);
  QCOMPARE(host.window->windowTitle(), QString("Search results"));
  QCOMPARE(host.last, SearchCriteria({"SMITH", "", ""}));  // kept as typed
  CViewResult& view = *host.View();
  // "SMITH" finds "Goldsmith, Ann" too: the match ignores case and may begin inside a word.
  QCOMPARE(Files(view), QStringList({"a.kxr", "b.kxr", "d.kxr"}));

  // Date sorts by the exam date's key: 03/04/1999 01:30 PM first, 11/12/2001 12:00 AM last.
  ClickHeader(view, pelmora::kDateColumn);
  QCOMPARE(view.RowText(0, pelmora::kDateColumn), QString("03/04/1999 01:30 PM"));
  QCOMPARE(view.RowText(2, pelmora::kDateColumn), QString("11/12/2001 12:00 AM"));

  view.setFocus();
  view.selectAll();
  QTest::keyClick(&view, Qt::Key_Return);
  const QString folder = QDir(archive_.path()).absolutePath() + "/";
  // The paths follow the rows as now sorted by date, b (1999), d (2000), a (2001), and not the
  // file order of the search.
  QCOMPARE(host.opened, QStringList({folder + "b.kxr", folder + "d.kxr", folder + "a.kxr"}));

  // A result opens from the folder it was found in, whatever the setting says now.
  host.archive = "/somewhere/else";
  host.opened.clear();
  // Row 0 is still b.kxr from the date sort.
  view.selectRow(0);
  QTest::keyClick(&view, Qt::Key_Enter);
  QCOMPARE(host.opened, QStringList({folder + "b.kxr"}));
}

void FindCommandTest::cancelKeepsTheWindowAndItsRows() {
  FakeHost host;
  host.archive = archive_.path() + "/";
  Answer(host, "Cancel", "smith");
  RunFindCommand(host);
  QCOMPARE(host.created, 1);  // made before the criteria were asked for
  QCOMPARE(host.View()->rowCount(), 0);
  QCOMPARE(host.last, SearchCriteria());

  Answer(host, "OK", "smith");
  RunFindCommand(host);
  QCOMPARE(host.created, 1);
  QCOMPARE(host.raised, 1);
  QCOMPARE(host.View()->rowCount(), 3);
  // Ascending by name gives Goldsmith, John Smithers, Smith, so d.kxr moves to the top.
  ClickHeader(*host.View(), pelmora::kNameColumn);
  QCOMPARE(host.View()->RowText(0, pelmora::kNameColumn), QString("Goldsmith, Ann"));

  QStringList shown;
  host.window->showMinimized();
  Answer(host, "Cancel", "jones", &shown);
  RunFindCommand(host);
  // The dialog opens with the confirmed "smith"; the "jones" typed next is cancelled and must not
  // replace it.
  QCOMPARE(shown, QStringList({"smith", "", ""}));
  QVERIFY(!host.window->isMinimized());
  QCOMPARE(host.View()->rowCount(), 3);
  QCOMPARE(host.last, SearchCriteria({"smith", "", ""}));

  // A new search empties the list and keeps the sort state: Name again now
  // sorts descending.
  Answer(host, "OK", QString());
  // The null name keeps "smith" in the dialog, so the same three files return, in folder order
  // instead of the earlier name order.
  RunFindCommand(host);
  QCOMPARE(Files(*host.View()), QStringList({"a.kxr", "b.kxr", "d.kxr"}));
  ClickHeader(*host.View(), pelmora::kNameColumn);
  QCOMPARE(host.View()->RowText(0, pelmora::kNameColumn), QString("Smith, John"));
}

void FindCommandTest::closedWindowComesBackFresh() {
  FakeHost host;
  host.archive = archive_.path();
  Answer(host, "OK", "");
  RunFindCommand(host);
  // Taken from a new view because the default width depends on the font of the machine.
  const int freshNameWidth = CViewResult().ColumnWidth(pelmora::kNameColumn);
  ClickHeader(*host.View(), pelmora::kNameColumn);
  // Widened so that a width carried over to the next window would be noticed.
  host.View()->SetColumnWidth(pelmora::kNameColumn, freshNameWidth + 300);
  host.window->close();
  // WA_DeleteOnClose deletes the window later, from the event loop, so the test has to let events
  // run until the QPointer is null.
  QTRY_VERIFY_WITH_TIMEOUT(!host.window, kLongWaitMs);

  Answer(host, "Cancel", QString());
  RunFindCommand(host);
  QCOMPARE(host.created, 2);
  QCOMPARE(host.View()->ColumnWidth(pelmora::kNameColumn), freshNameWidth);
  // Column -1 means that no header has been clicked yet; the name sort of the closed window must
  // not carry over.
  QCOMPARE(host.View()->SortState().column, -1);
}

// Supplies main with a QApplication, which the widgets need.
QTEST_MAIN(FindCommandTest)
#include "find_command_test.moc"
