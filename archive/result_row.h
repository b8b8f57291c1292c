// SPDX-License-Identifier: Apache-2.0
// One match of an archive search, and a plain list of them that sorts like
// the results window.
#pragma once
#include <QString>
#include <vector>

#include "archive/page_text_search.h"
#include "archive/sort_rows.h"

namespace pelmora {

struct ResultRow {
  QString file;     // entry name as listed; with subfolders, the path below the searched folder.
                    // Made by DecodeLocalName: EncodeLocalName(Path()) gives the file's own bytes.
  QString name;     // patient name, cleaned, as shown
  QString id;       // patient ID, cleaned, as shown
  QString date;     // exam date, cleaned, as stored
  QString sortKey;  // MakeDateSortKey(date)
  QString folder;   // absolute searched folder, ending with '/'; the report is folder + file
  // With a text criterion: the first line of the page's text (in reading
  // order) that holds a match, and, when the walk was asked for them
  // (ArchiveWalker::SetTextLines), every such line with its matches.
  QString textLine;
  std::vector<TextLineMatch> textLines;

  QString Path() const { return folder + file; }
  QString Column(int column) const;
  bool operator==(const ResultRow&) const = default;
};

// A vector of rows seen as a sortable list with the five result columns.
class ResultRowList final : public SortableRows {
 public:
  explicit ResultRowList(std::vector<ResultRow>& rows) : rows_(rows) {}
  int ColumnCount() const override { return kResultColumns; }
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  QString Text(int row, int column) const override { return rows_[size_t(row)].Column(column); }
  void ExchangeRows(int a, int b) override;

 private:
  std::vector<ResultRow>& rows_;
};

}  // namespace pelmora
