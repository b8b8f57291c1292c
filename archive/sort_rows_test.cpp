// SPDX-License-Identifier: Apache-2.0
#include "archive/sort_rows.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <random>
#include <vector>

#include "archive/date_sort_key.h"
#include "archive/result_row.h"

namespace pelmora {
namespace {

// The sort key is made from the same date text, so a row's date and its hidden key cannot
// disagree.
ResultRow Row(const char* file, const char* name, const char* id, const char* date) {
  return ResultRow{file, name, id, date, MakeDateSortKey(date), "/archive/"};
}

QStringList Column(const std::vector<ResultRow>& rows, int column) {
  QStringList texts;
  for (const ResultRow& r : rows) texts << r.Column(column);
  return texts;
}

// A list that counts its exchanges, and a list without a header.
class CountingRows final : public SortableRows {
 public:
  // Passing 0 for columns gives a list that has rows but reports no header columns.
  explicit CountingRows(std::vector<ResultRow>& rows, int columns = kResultColumns)
      : list_(rows), columns_(columns) {}
  int ColumnCount() const override { return columns_; }
  int RowCount() const override { return list_.RowCount(); }
  QString Text(int row, int column) const override { return list_.Text(row, column); }
  // Counts and then forwards, so the caller's vector is still reordered while the sort's exchanges
  // are tallied.
  void ExchangeRows(int a, int b) override {
    ++exchanges;
    list_.ExchangeRows(a, b);
  }
  int exchanges = 0;

 private:
  ResultRowList list_;
  int columns_;
};

// "Z" against "a" gives 1 because 'Z' folds to 0x7A, above 0x61; unfolded it is 0x5A and would
// come first. The last case separates code points from UTF-16 units: U+1F600 is stored as a pair
// starting with 0xD83D, which is below 0xFF01, so comparing unit by unit would give the opposite
// sign.
TEST(CompareSortTextsTest, FoldsAsciiCapitalsAndComparesCodePoints) {
  const struct {
    QString a, b;
    int sign;
  } cases[] = {
      {"smith", "SMITH", 0},
      {"abc", "abd", -1},
      {"ab", "abc", -1},  // the text that ends first is smaller
      {"", "", 0},
      {"Z", "a", 1},
      {"[", "A", -1},  // 'A' counts as 'a' (0x61), above '[' (0x5B)
      {QString::fromUtf8("É"), QString::fromUtf8("é"), -1},  // only ASCII is folded
      {QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xEF\xBC\x81"), 1},  // U+1F600 > U+FF01
  };
  for (const auto& c : cases) {
    const int r = CompareSortTexts(c.a, c.b);
    // Only the sign matters, so a result of any size is reduced to -1, 0 or 1 first.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toStdString() << " / " << c.b.toStdString();
  }
}

TEST(SortByColumnTest, OrdersRowsAndMovesWholeRows) {
  std::vector<ResultRow> rows = {
      Row("3.kxr", "walker", "3", "11/12/2001 12:00 AM"), Row("1.kxr", "Anders", "1", "03/04/1999 01:30 PM"),
      Row("2.kxr", "miller", "2", "11/12/2001 09:05 PM"), Row("4.kxr", "Brown", "4", "01/01/2000 10:00 AM")};
  ResultRowList list(rows);
  // A last row of -1 stands for the end of the list, so all four rows take part.
  ASSERT_TRUE(SortByColumn(list, kNameColumn, true, 0, -1));
  EXPECT_EQ(Column(rows, kNameColumn), QStringList({"Anders", "Brown", "miller", "walker"}));
  EXPECT_EQ(Column(rows, kFileColumn), QStringList({"1.kxr", "4.kxr", "2.kxr", "3.kxr"}));
  // Sorting the date texts themselves downwards would give ids 3, 2, 1, 4, since "12:00 AM" is
  // above "09:05 PM" as text and the month comes before the year. The key puts the evening row, id
  // 2, ahead of midnight.
  ASSERT_TRUE(SortByColumn(list, kSortKeyColumn, false, 0, -1));
  EXPECT_EQ(Column(rows, kIdColumn), QStringList({"2", "3", "4", "1"}));
}

TEST(SortByColumnTest, RefusesWhatItCannotSort) {
  std::vector<ResultRow> one = {Row("1.kxr", "a", "1", "")};
  std::vector<ResultRow> none;
  std::vector<ResultRow> two = {Row("2.kxr", "b", "2", ""), Row("1.kxr", "a", "1", "")};
  ResultRowList oneList(one), noneList(none), twoList(two);
  // Shares its rows with twoList, so only the missing header can cause the refusal.
  CountingRows noHeader(two, 0);
  EXPECT_FALSE(SortByColumn(oneList, kNameColumn, true, 0, -1));
  EXPECT_FALSE(SortByColumn(noneList, kNameColumn, true, 0, -1));
  EXPECT_FALSE(SortByColumn(twoList, kResultColumns, true, 0, -1));  // no such column
  EXPECT_FALSE(SortByColumn(twoList, -1, true, 0, -1));
  EXPECT_FALSE(SortByColumn(noHeader, kNameColumn, true, 0, -1));
  EXPECT_FALSE(SortByColumn(twoList, kNameColumn, true, 1, 1));  // one-row range
  // A refused sort must leave the rows in the order they were built.
  EXPECT_EQ(Column(two, kNameColumn), QStringList({"b", "a"}));
  EXPECT_TRUE(SortByColumn(twoList, kNameColumn, true, -5, 99));  // range kept inside the list
  EXPECT_EQ(Column(two, kNameColumn), QStringList({"a", "b"}));
}

TEST(SortByColumnTest, SortsManyRowsBothWaysAndNeverExchangesEqualTexts) {
  // The fixed seed repeats the same rows on each run. With 5000 rows and at most 300 names ties
  // are certain, while the row number in the first field keeps each row recognisable.
  std::mt19937 random(7);
  std::vector<ResultRow> rows;
  for (int i = 0; i < 5000; ++i) {
    const QString name = QString::number(random() % 300);
    rows.push_back(ResultRow{QString::number(i), name, "", "", "", ""});
  }
  std::vector<ResultRow> same(200, ResultRow{"f", "Smith", "", "", "", ""});
  for (bool ascending : {true, false}) {
    // Each direction starts from its own copy, because the sort changes the vector behind the
    // list.
    std::vector<ResultRow> sorted = rows;
    ResultRowList list(sorted);
    ASSERT_TRUE(SortByColumn(list, kNameColumn, ascending, 0, -1));
    const QStringList names = Column(sorted, kNameColumn);
    for (qsizetype i = 1; i < names.size(); ++i) {
      const int c = CompareSortTexts(names[i - 1], names[i]);
      // Ties pass both ways; the order among rows with equal names is left open.
      ASSERT_TRUE(ascending ? c <= 0 : c >= 0) << i;
    }
    QStringList files = Column(sorted, kFileColumn), before = Column(rows, kFileColumn);
    files.sort();
    before.sort();
    EXPECT_EQ(files, before);  // the same rows, moved whole

    // All 200 names are equal, so a single exchange would show that ties are swapped.
    CountingRows counting(same);
    SortByColumn(counting, kNameColumn, ascending, 0, -1);
    EXPECT_EQ(counting.exchanges, 0);
  }
}

TEST(HeaderClickTest, ClickSequencesSortAndRemember) {
  const std::vector<ResultRow> start = {
      Row("a.kxr", "Carter", "300", "11/12/2001 12:00 AM"),
      Row("b.kxr", "Adams", "100", "03/04/1999 01:30 PM"),
      Row("c.kxr", "brown", "200", "07/01/2000 08:15 AM"),
  };
  struct Click {
    int column, button;
    QStringList files;  // order after the click
    SortState state;
  };
  const struct {
    const char* what;
    std::vector<Click> clicks;
  } sequences[] = {
      {"name, name again, then id",
       {{kNameColumn, 0, {"b.kxr", "c.kxr", "a.kxr"}, {true, kNameColumn}},
        {kNameColumn, 0, {"a.kxr", "c.kxr", "b.kxr"}, {false, kNameColumn}},
        {kIdColumn, 0, {"b.kxr", "c.kxr", "a.kxr"}, {true, kIdColumn}}}},
      {"date by the hidden key, then reversed",
       {{kDateColumn, 0, {"b.kxr", "c.kxr", "a.kxr"}, {true, kDateColumn}},
        {kDateColumn, 0, {"a.kxr", "c.kxr", "b.kxr"}, {false, kDateColumn}}}},
      {"the key column counts as a date click",
       {{kSortKeyColumn, 0, {"b.kxr", "c.kxr", "a.kxr"}, {true, kDateColumn}},
        {kDateColumn, 0, {"a.kxr", "c.kxr", "b.kxr"}, {false, kDateColumn}}}},
      {"right button does nothing",
       {{kNameColumn, 1, {"a.kxr", "b.kxr", "c.kxr"}, {true, -1}},
        {kFileColumn, 0, {"a.kxr", "b.kxr", "c.kxr"}, {true, kFileColumn}},
        {kFileColumn, 2, {"a.kxr", "b.kxr", "c.kxr"}, {true, kFileColumn}},
        {kFileColumn, 0, {"c.kxr", "b.kxr", "a.kxr"}, {false, kFileColumn}}}},
      {"a column the list lacks keeps the rows",
       {{9, 0, {"a.kxr", "b.kxr", "c.kxr"}, {true, 9}}}},
  };
  for (const auto& sequence : sequences) {
    std::vector<ResultRow> rows = start;
    ResultRowList list(rows);
    // A new state is ascending with column -1, as the right-button sequence expects after its
    // ignored first click. The first left click on a real column therefore counts as a new column
    // and sorts upwards.
    SortState state;
    int step = 0;
    for (const Click& click : sequence.clicks) {
      OnHeaderClick(list, state, click.column, click.button);
      EXPECT_EQ(Column(rows, kFileColumn), click.files) << sequence.what << ", click " << step;
      EXPECT_EQ(state.ascending, click.state.ascending) << sequence.what << ", click " << step;
      EXPECT_EQ(state.column, click.state.column) << sequence.what << ", click " << step;
      ++step;
    }
  }
}

TEST(HeaderClickTest, EmptyListKeepsStateAndOneRowOnlyState) {
  std::vector<ResultRow> none;
  ResultRowList noneList(none);
  // Starts descending, so a click that wrongly took effect would show as a flip to ascending.
  SortState state{false, kNameColumn};
  OnHeaderClick(noneList, state, kNameColumn, 0);
  EXPECT_FALSE(state.ascending);
  EXPECT_EQ(state.column, kNameColumn);

  std::vector<ResultRow> one = {Row("a.kxr", "x", "1", "")};
  CountingRows oneList(one);
  // The state still says descending by name, so this click flips it although one row leaves
  // nothing to exchange.
  OnHeaderClick(oneList, state, kNameColumn, 0);
  EXPECT_TRUE(state.ascending);
  EXPECT_EQ(oneList.exchanges, 0);
}

}  // namespace
}  // namespace pelmora
