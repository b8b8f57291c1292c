// SPDX-License-Identifier: Apache-2.0
// The results list of the archive search: one row per matching report, with
// the columns File, Name, Id, Date, the hidden date sort key and, for a search
// by the page's text, its first matching line. Header clicks
// sort it; Enter and double-click open the selected reports; the context
// menu opens them or sends them to a PACS.
#pragma once
#include <QStringList>
#include <QFont>
#include <QHash>
#include <QTableWidget>

#include "archive/result_row.h"
#include "archive/sort_rows.h"

class CViewResult : public QTableWidget {
  Q_OBJECT
 public:
  // Column titles and the samples that size a fresh column.
  static const char* const kTitles[pelmora::kResultColumns];
  static const char* const kWidthSamples[pelmora::kResultColumns];

  explicit CViewResult(QWidget* parent = nullptr);

  // Appends row at the end of the list; returns its index. The row keeps the
  // folder it was found in, so it opens from there whatever the archive
  // setting says later.
  int AppendRow(const pelmora::ResultRow& row);
  // Appends count rows at once, in their order.
  void AppendRows(const pelmora::ResultRow* rows, int count);
  // The Text column (the first matching line of the page's text) shows only
  // for a search with a text criterion.
  void ShowTextColumn(bool shown);
  // Deletes every row, last first, with painting suspended.
  void DeleteAllRows();
  QString RowText(int row, int column) const;
  // The report path of a row: its folder followed by its file name.
  QString RowPath(int row) const;

  // Column widths in pixels, and a text's width in the list's font as the
  // list paints it (the whole text shaped, not a sum of its characters).
  int ColumnWidth(int column) const { return columnWidth(column); }
  void SetColumnWidth(int column, int width) { setColumnWidth(column, width); }
  int TextWidth(const QString& text) const;
  // The width a column needs to show text whole: TextWidth plus the item's
  // text margins on both sides, the grid line and a little space.
  int ColumnWidthFor(const QString& text) const;
  // Widens column to ColumnWidthFor(text) when it is narrower; never
  // narrows it. Only a text that may need it is measured in full.
  void WidenColumnFor(int column, const QString& text);

  // Sorting by a header click (button 0 = left; other buttons do nothing).
  void OnHeaderClick(int column, int button);
  bool SortByColumn(int column, bool ascending, int low, int high);
  const pelmora::SortState& SortState() const { return sortState_; }

  // The paths of the selected rows, top to bottom.
  QStringList SelectedPaths() const;
  // Emits openReports with the paths of the selected rows, top to bottom;
  // nothing when no row is selected.
  void OpenSelectedResults();

 signals:
  void openReports(const QStringList& paths);
  // The context menu's Send to PACS, with the selected rows' paths.
  void sendReports(const QStringList& paths);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Open and Send to PACS for the selected rows.
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Rows;
  void ExchangeRows(int a, int b);

  pelmora::SortState sortState_;
  // At least TextWidth(text), from each character's advance measured once;
  // INT_MAX for a text whose shaping may make it wider than that.
  int WidthBound(const QString& text) const;
  int CellPadding() const;
  // WidthBound's advance of each character, for the font it was measured in.
  mutable QHash<char16_t, int> advances_;
  mutable QFont advanceFont_;
};

// Whether widget is a results list: while one is the active document window,
// Save As, Copy, the zoom commands and Print are disabled (it has no page).
bool IsSearchResultsView(const QWidget* widget);
