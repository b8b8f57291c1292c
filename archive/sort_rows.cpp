// SPDX-License-Identifier: Apache-2.0
#include "archive/sort_rows.h"

#include <utility>

namespace pelmora {

namespace {

// A UTF-16 unit mapped so that unit order is code point order: surrogates
// (D800..DFFF) move above E000..FFFF.
int OrderedUnit(char16_t u) {
  if (u >= 0xD800 && u <= 0xDFFF) return u + 0x2000;
  if (u >= 0xE000) return u - 0x800;
  return u;
}

int FoldAscii(char16_t u) { return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u; }

}  // namespace

int CompareSortTexts(QStringView a, QStringView b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const int x = OrderedUnit(char16_t(FoldAscii(a[i].unicode())));
    const int y = OrderedUnit(char16_t(FoldAscii(b[i].unicode())));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SortByColumn(SortableRows& rows, int column, bool ascending, int low, int high) {
  const int columns = rows.ColumnCount();
  const int count = rows.RowCount();
  if (columns <= 0 || count <= 0 || column < 0 || column >= columns) return false;
  if (high == -1) high = count - 1;
  // Keep the range inside the list whatever the caller passed.
  if (low < 0) low = 0;
  if (high > count - 1) high = count - 1;
  if (high <= low) return false;

  // The partitions of one step are disjoint, so sorting the smaller one first
  // by recursion and the larger one next in this loop gives the same rows as
  // sorting left then right, with a recursion depth of at most log2(rows).
  while (low < high) {
    const QString pivot = rows.Text((low + high) / 2, column);
    int lo = low, hi = high;
    while (lo <= hi) {
      if (ascending) {
        while (lo < high && CompareSortTexts(rows.Text(lo, column), pivot) < 0) ++lo;
        while (hi > low && CompareSortTexts(rows.Text(hi, column), pivot) > 0) --hi;
      } else {
        while (lo < high && CompareSortTexts(rows.Text(lo, column), pivot) > 0) ++lo;
        while (hi > low && CompareSortTexts(rows.Text(hi, column), pivot) < 0) --hi;
      }
      if (lo <= hi) {
        if (rows.Text(lo, column) != rows.Text(hi, column)) rows.ExchangeRows(lo, hi);
        ++lo;
        --hi;
      }
    }
    // Left part low..hi, right part lo..high.
    if (hi - low < high - lo) {
      if (low < hi) SortByColumn(rows, column, ascending, low, hi);
      low = lo;
    } else {
      if (lo < high) SortByColumn(rows, column, ascending, lo, high);
      high = hi;
    }
  }
  return true;
}

void OnHeaderClick(SortableRows& rows, SortState& state, int column, int button) {
  if (rows.ColumnCount() <= 0 || rows.RowCount() <= 0) return;
  if (button != 0) return;
  state.ascending = column == state.column ? !state.ascending : true;
  state.column = column == kDateColumn ? kSortKeyColumn : column;
  SortByColumn(rows, state.column, state.ascending, 0, -1);
  if (state.column == kSortKeyColumn) state.column = kDateColumn;
}

}  // namespace pelmora
