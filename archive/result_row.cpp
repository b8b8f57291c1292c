// SPDX-License-Identifier: Apache-2.0
#include "archive/result_row.h"

#include <utility>

namespace pelmora {

QString ResultRow::Column(int column) const {
  switch (column) {
    case kFileColumn: return file;
    case kNameColumn: return name;
    case kIdColumn: return id;
    case kDateColumn: return date;
    case kSortKeyColumn: return sortKey;
    case kTextColumn: return textLine;
    default: return QString();
  }
}

// Whole rows are swapped, so key and folder move too.
void ResultRowList::ExchangeRows(int a, int b) { std::swap(rows_[size_t(a)], rows_[size_t(b)]); }

}  // namespace pelmora
