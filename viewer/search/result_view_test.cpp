// SPDX-License-Identifier: Apache-2.0
#include "search/result_view.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "archive/date_sort_key.h"

using pelmora::ResultRow;

namespace {

// The sort key is made from the date here, so a test that sorts by date depends on the same key
// function as the archive code.
ResultRow Row(const QString& file, const QString& name, const QString& id, const QString& date,
              const QString& folder = "/archive/") {
  return ResultRow{file, name, id, date, pelmora::MakeDateSortKey(date), folder};
}

// File names stand for whole rows in the order checks, which works because the three rows of init
// have different ones.
QStringList Files(const CViewResult& view) {
  QStringList files;
  for (int r = 0; r < view.rowCount(); ++r) files << view.RowText(r, pelmora::kFileColumn);
  return files;
}

// Looks at column 0 only; that speaks for the row because the list selects whole rows.
QList<int> SelectedRows(const CViewResult& view) {
  QList<int> rows;
  for (int r = 0; r < view.rowCount(); ++r)
    if (view.selectionModel()->isSelected(view.model()->index(r, 0))) rows << r;
  return rows;
}

// Clicks the middle of a column's header, e.g. x = 130 for a section that starts at 100 and is 60
// wide. The event goes to the header's viewport, because the section position is in its
// coordinates and already allows for horizontal scrolling.
void ClickHeader(CViewResult& view, int column, Qt::MouseButton button = Qt::LeftButton) {
  QHeaderView* header = view.horizontalHeader();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), button, {}, at);
}

// Whether the cell shows its text whole: the item delegate draws it inside
// the cell less its text margins and elides what does not fit there.
bool ShownWhole(const CViewResult& view, int row, int column) {
  const QModelIndex index = view.model()->index(row, column);
  const QString text = index.data().toString();
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  const int room = view.visualRect(index).width() - 2 * margin;
  return view.fontMetrics().elidedText(text, Qt::ElideRight, room) == text;
}

// The point is in viewport coordinates, so send events for it to view.viewport(), not to the view.
QPoint RowPoint(const CViewResult& view, int row) { return view.visualRect(view.model()->index(row, 1)).center(); }

}  // namespace

class ResultViewTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void freshListHasItsColumns();
  void widenedColumnsShowLongTextsWhole_data();
  void widenedColumnsShowLongTextsWhole();
  void headerClicksSort_data();
  void headerClicksSort();
  void selectionAndFocusMoveWithTheRow();
  void sortShowsTheTopAndAnArrow();
  void enterOpensTheSelectedRowsTopToBottom();
  void doubleClickOpensTheRowsSelectedByItsFirstClick();

 private:
  // Has no parent widget; init creates it and cleanup deletes it.
  CViewResult* view_ = nullptr;
};

void ResultViewTest::init() {
  view_ = new CViewResult;
  view_->resize(900, 300);
  // Name, ID and date all rank these rows b, c, a, which differs from the order added. "brown" in
  // lower case lands between Adams and Carter only if case is ignored, and c.kxr has its own
  // folder so that the path checks can tell whether folders travel with their rows.
  view_->AppendRow(Row("a.kxr", "Carter", "300", "11/12/2001 12:00 AM"));
  view_->AppendRow(Row("b.kxr", "Adams", "100", "03/04/1999 01:30 PM"));
  view_->AppendRow(Row("c.kxr", "brown", "200", "07/01/2000 08:15 AM", "/elsewhere/"));
  view_->show();
  // The clicks are aimed by the geometry of the shown window, so the tests wait for it; the minute
  // is an upper limit for slow machines.
  QVERIFY(QTest::qWaitForWindowExposed(view_, 60000));
}

void ResultViewTest::cleanup() { delete view_; }

void ResultViewTest::freshListHasItsColumns() {
  CViewResult fresh;
  // The five columns, and the Text column of a search by the page's text,
  // hidden until such a search.
  QCOMPARE(fresh.columnCount(), 6);
  QVERIFY(fresh.isColumnHidden(5));
  QCOMPARE(fresh.horizontalHeaderItem(5)->text(), QString("Text"));
  fresh.ShowTextColumn(true);
  QVERIFY(!fresh.isColumnHidden(5));
  for (int c = 0; c < 5; ++c) {
    const QString title = CViewResult::kTitles[c];
    QCOMPARE(fresh.horizontalHeaderItem(c)->text(), title);
    const int width = std::max(fresh.ColumnWidthFor(title), fresh.ColumnWidthFor(CViewResult::kWidthSamples[c]));
    QCOMPARE(fresh.ColumnWidth(c), c == 4 ? 0 : width);
  }
  QCOMPARE(QStringList({"File", "Name", "Id", "Date", "Sort"}),
           QStringList({CViewResult::kTitles[0], CViewResult::kTitles[1], CViewResult::kTitles[2],
                        CViewResult::kTitles[3], CViewResult::kTitles[4]}));
  QVERIFY(fresh.showGrid());
  QCOMPARE(fresh.selectionBehavior(), QAbstractItemView::SelectRows);
  QCOMPARE(fresh.selectionMode(), QAbstractItemView::ExtendedSelection);
  QCOMPARE(fresh.SortState().column, -1);
  QVERIFY(fresh.SortState().ascending);
  QVERIFY(IsSearchResultsView(&fresh));
  QVERIFY(!IsSearchResultsView(view_->viewport()));
}

// Names of 29 characters (all the field holds), as the search widens the
// Name column for them: each is shown whole, also where rounding the
// characters' advances one by one would come out narrower than the text.
void ResultViewTest::widenedColumnsShowLongTextsWhole_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("capital A") << QString(29, 'A');
  QTest::newRow("capital W") << QString(29, 'W');
  QTest::newRow("small letters") << QString(29, 'e');
  QTest::newRow("a name") << "Maximilian Wolfgang Smithere";
  QTest::newRow("kerning pairs") << "AVAVAVAVAVAVAVAVAVAVAVAVAVAVA";
  QTest::newRow("ligature pairs") << "ffi fl fi Tyffe Waffling Yoff";
  QTest::newRow("narrow letters") << "iiiiiiiiiiiiiiillllllllllllll";
  QTest::newRow("digits and marks") << "1999-12-31, 11:11 (#1/1) 1.1.";
  QTest::newRow("accents") << QString::fromUtf8("Ñúñez-Ébène, Ångström Ærøskø");
  QTest::newRow("another script") << QString::fromUtf8("Ωμέγα Ψυχή Δημήτριος Αλέξανδρ");
}

void ResultViewTest::widenedColumnsShowLongTextsWhole() {
  QFETCH(QString, text);
  CViewResult list;
  list.resize(1200, 200);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list, 60000));
  const int row = list.AppendRow(Row("a.kxr", text, text, text));
  for (int column : {pelmora::kNameColumn, pelmora::kIdColumn}) {
    list.WidenColumnFor(column, text);
    QVERIFY2(ShownWhole(list, row, column), qPrintable(QString("%1 px for %2").arg(list.ColumnWidth(column)).arg(text)));
    // Widening again for a shorter text leaves the column as it is.
    const int width = list.ColumnWidth(column);
    list.WidenColumnFor(column, "Al");
    QCOMPARE(list.ColumnWidth(column), width);
    // A column one pixel short of the text is widened again: the cheap
    // bound on the text's width never comes out below its shaped width.
    list.setColumnWidth(column, 1);
    list.WidenColumnFor(column, text);
    const int fitted = list.ColumnWidth(column);
    list.setColumnWidth(column, fitted - 1);
    list.WidenColumnFor(column, text);
    QCOMPARE(list.ColumnWidth(column), fitted);
  }
}

void ResultViewTest::headerClicksSort_data() {
  QTest::addColumn<QList<int>>("columns");        // header clicks, in order
  QTest::addColumn<QList<int>>("buttons");        // 0 left, 1 right
  QTest::addColumn<QList<QStringList>>("orders"); // files after each click
  // Since the three sortable columns tried here agree on the order, byName also serves as the
  // ascending order of ID and date.
  const QStringList byName = {"b.kxr", "c.kxr", "a.kxr"}, byNameDown = {"a.kxr", "c.kxr", "b.kxr"};
  const QStringList asAdded = {"a.kxr", "b.kxr", "c.kxr"};
  // The second click on a column reverses it; moving to another column starts ascending again, so
  // the ID click goes from a, c, b back to b, c, a.
  QTest::newRow("name, name again, then id") << QList<int>{1, 1, 2} << QList<int>{0, 0, 0}
                                             << QList<QStringList>{byName, byNameDown, byName};
  // 03/04/1999 01:30 PM before 07/01/2000 before 11/12/2001 12:00 AM, then reversed.
  QTest::newRow("date by its key, twice") << QList<int>{3, 3} << QList<int>{0, 0}
                                          << QList<QStringList>{byName, byNameDown};
  QTest::newRow("right button does not sort") << QList<int>{1, 2} << QList<int>{1, 1}
                                              << QList<QStringList>{asAdded, asAdded};
}

void ResultViewTest::headerClicksSort() {
  QFETCH(QList<int>, columns);
  QFETCH(QList<int>, buttons);
  QFETCH(QList<QStringList>, orders);
  // The clicks add up on one list, and the order is checked after each so that a wrong
  // intermediate state cannot cancel out.
  for (qsizetype i = 0; i < columns.size(); ++i) {
    ClickHeader(*view_, columns[i], buttons[i] ? Qt::RightButton : Qt::LeftButton);
    QCOMPARE(Files(*view_), orders[i]);
  }
}

void ResultViewTest::sortShowsTheTopAndAnArrow() {
  // The added rows are far too many for a window 300 pixels high, which gives the scroll bar a
  // range. The numbers are padded to three digits: 7 becomes "007.kxr".
  for (int i = 0; i < 200; ++i)
    view_->AppendRow(Row(QStringLiteral("%1.kxr").arg(i, 3, 10, QChar('0')), "Name", QString::number(i), "01/01/2000"));
  view_->show();
  QHeaderView* header = view_->horizontalHeader();
  QVERIFY(!header->isSortIndicatorShown());
  const struct {
    int column;
    Qt::MouseButton button;
    int arrowColumn;
    Qt::SortOrder order;
  } clicks[] = {
      {pelmora::kDateColumn, Qt::LeftButton, pelmora::kDateColumn, Qt::AscendingOrder},
      {pelmora::kDateColumn, Qt::LeftButton, pelmora::kDateColumn, Qt::DescendingOrder},
      {pelmora::kNameColumn, Qt::RightButton, pelmora::kDateColumn, Qt::DescendingOrder},  // no sort
      {pelmora::kIdColumn, Qt::LeftButton, pelmora::kIdColumn, Qt::AscendingOrder},
  };
  for (const auto& c : clicks) {
    // A sort scrolls back to the top, so the list is sent to the bottom before each click;
    // otherwise the next check would hold without any scrolling.
    view_->scrollToBottom();
    const int scrolled = view_->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    ClickHeader(*view_, c.column, c.button);
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), c.arrowColumn);
    QCOMPARE(header->sortIndicatorOrder(), c.order);
    QCOMPARE(view_->verticalScrollBar()->value(), c.button == Qt::LeftButton ? 0 : scrolled);
  }
  // Rows of a new search are in folder order again.
  view_->DeleteAllRows();
  QVERIFY(!header->isSortIndicatorShown());
}

void ResultViewTest::selectionAndFocusMoveWithTheRow() {
  // Carter (row 0) selected and current, Adams (row 1) selected too.
  view_->selectionModel()->setCurrentIndex(view_->model()->index(0, 1),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Select without Clear adds the row to the selection and leaves the current index on Carter.
  view_->selectionModel()->select(view_->model()->index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ClickHeader(*view_, 1);  // Adams, brown, Carter
  QCOMPARE(Files(*view_), QStringList({"b.kxr", "c.kxr", "a.kxr"}));
  // Adams went from row 1 to 0 and Carter from 0 to 2; brown, now between them, must not have
  // picked up a selection.
  QCOMPARE(SelectedRows(*view_), QList<int>({0, 2}));
  QCOMPARE(view_->currentIndex().row(), 2);
  // The rows' folders moved with them.
  QCOMPARE(view_->RowPath(1), QString("/elsewhere/c.kxr"));
}

void ResultViewTest::enterOpensTheSelectedRowsTopToBottom() {
  QSignalSpy opened(view_, &CViewResult::openReports);
  // Return on the main keyboard and Enter on the keypad are different key codes; the test uses one
  // of them here and the other below.
  QTest::keyClick(view_, Qt::Key_Return);
  QCOMPARE(opened.count(), 0);  // nothing selected, nothing opened

  view_->selectAll();
  ClickHeader(*view_, 2);  // by ID: b, c, a
  QTest::keyClick(view_, Qt::Key_Enter);
  QCOMPARE(opened.count(), 1);
  // One signal carries all the paths, in the order shown after the sort and not in the order
  // added.
  QCOMPARE(opened[0][0].toStringList(), QStringList({"/archive/b.kxr", "/elsewhere/c.kxr", "/archive/a.kxr"}));
}

void ResultViewTest::doubleClickOpensTheRowsSelectedByItsFirstClick() {
  QSignalSpy opened(view_, &CViewResult::openReports);
  // With all rows selected beforehand, a single opened path proves that the first click cut the
  // selection down to its row.
  view_->selectAll();
  // A double-click: its first click selects as a click does, then the
  // double-click event itself.
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, RowPoint(*view_, 1));
  QCOMPARE(opened.count(), 0);
  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, RowPoint(*view_, 1));
  QCOMPARE(opened.count(), 1);
  QCOMPARE(opened[0][0].toStringList(), QStringList({"/archive/b.kxr"}));
  QCOMPARE(SelectedRows(*view_), QList<int>({1}));
}

// Supplies a main() that creates the QApplication before the test object, as widgets cannot exist
// without one.
QTEST_MAIN(ResultViewTest)
#include "result_view_test.moc"
