// SPDX-License-Identifier: Apache-2.0
// Sorting the rows of a results list in place by one column, and what a
// click on a column header does.
#pragma once
#include <QString>
#include <QStringView>

namespace pelmora {

// Rows of a list with a header of columns, as the sort sees them.
class SortableRows {
 public:
  virtual ~SortableRows() = default;
  // Columns of the header; 0 when the list has no header.
  virtual int ColumnCount() const = 0;
  virtual int RowCount() const = 0;
  virtual QString Text(int row, int column) const = 0;
  // Exchanges the whole contents of rows a and b: every column's text and the
  // row's data, selection and focus, so that these move with the texts.
  virtual void ExchangeRows(int a, int b) = 0;
};

// Columns of a results row.
// kTextColumn: the first line of the page's text that matched a text criterion.
enum ResultColumn { kFileColumn = 0, kNameColumn, kIdColumn, kDateColumn, kSortKeyColumn, kTextColumn, kResultColumns };

// Compares two texts code point by code point after mapping the ASCII
// capitals A to Z to small letters: the first difference decides by code
// point value, and a text that ends first is the smaller. Negative, 0 or
// positive. (Code point order is the byte order of the texts' UTF-8 form.)
int CompareSortTexts(QStringView a, QStringView b);

// Quicksort of rows low..high (high -1: the last row) by the texts of column,
// ascending or descending, exchanging rows in the list itself. Not stable.
// Returns false, and changes nothing, when the list has no header or no rows,
// column is not one of its columns, or the range holds fewer than two rows.
bool SortByColumn(SortableRows& rows, int column, bool ascending, int low, int high);

// Direction and column of the last header click.
struct SortState {
  bool ascending = true;
  int column = -1;
};

// A click on header column with mouse button (0 = left): only a left click on
// a list with a header and rows acts. Clicking the sorted column again
// reverses the direction, another column sorts ascending. The Date column is
// sorted by the hidden key column, and a click on the key column counts as a
// Date click.
void OnHeaderClick(SortableRows& rows, SortState& state, int column, int button);

}  // namespace pelmora
