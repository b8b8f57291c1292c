// SPDX-License-Identifier: Apache-2.0
#include "search/result_view.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <climits>

using pelmora::kResultColumns;
using pelmora::ResultRow;

const char* const CViewResult::kTitles[kResultColumns] = {
    QT_TRANSLATE_NOOP("result_view", "File"), QT_TRANSLATE_NOOP("result_view", "Name"),
    QT_TRANSLATE_NOOP("result_view", "Id"),   QT_TRANSLATE_NOOP("result_view", "Date"),
    QT_TRANSLATE_NOOP("result_view", "Sort"), QT_TRANSLATE_NOOP("result_view", "Text")};
const char* const CViewResult::kWidthSamples[kResultColumns] = {
    "12345678.kxr", "Jonas Marbleck", "123-45-6789", "11/12/2001 12:00 AM", "11/12/2001 12:00 AM",
    "Left:  ABI 0.44. Significant drop above the knee"};

namespace {
constexpr int kFolderRole = Qt::UserRole;  // on column 0: the folder the row was found in
constexpr int kColumnSpace = 10;  // beyond the text and its margins
}  // namespace

// The list as the sort sees it.
class CViewResult::Rows final : public pelmora::SortableRows {
 public:
  explicit Rows(CViewResult& view) : view_(view) {}
  int ColumnCount() const override { return view_.horizontalHeader() ? view_.horizontalHeader()->count() : 0; }
  int RowCount() const override { return view_.rowCount(); }
  QString Text(int row, int column) const override { return view_.RowText(row, column); }
  void ExchangeRows(int a, int b) override { view_.ExchangeRows(a, b); }

 private:
  CViewResult& view_;
};

CViewResult::CViewResult(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setSortingEnabled(false);  // rows are sorted by header clicks, in place
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  // The selection looks the same with and without the focus.
  QPalette p = palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
  setPalette(p);

  QHeaderView* header = horizontalHeader();
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(0);
  setColumnCount(kResultColumns);
  for (int i = 0; i < kResultColumns; ++i) {
    const QString title = QCoreApplication::translate("result_view", kTitles[i]);
    setHorizontalHeaderItem(i, new QTableWidgetItem(title));
    setColumnWidth(i, std::max(ColumnWidthFor(title), ColumnWidthFor(QString::fromLatin1(kWidthSamples[i]))));
  }
  setColumnWidth(pelmora::kSortKeyColumn, 0);
  ShowTextColumn(false);
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClick(column, 0); });
  header->viewport()->installEventFilter(this);
}

int CViewResult::TextWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text); }

int CViewResult::CellPadding() const {
  // The item delegate draws the text this far inside the cell on each side,
  // and the grid line takes the last pixel of the column.
  const int textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  return 2 * textMargin + (showGrid() ? 1 : 0) + kColumnSpace;
}

int CViewResult::ColumnWidthFor(const QString& text) const { return TextWidth(text) + CellPadding(); }

int CViewResult::WidthBound(const QString& text) const {
  // Each character's advance is a whole pixel rounded from a fraction, so
  // the sum plus a pixel a character is at least the shaped width, which
  // kerning only narrows; a table look-up per character is much cheaper
  // than shaping, which matters for a search that meets every match.
  // Scripts whose shaping joins or reorders characters are measured whole.
  if (advanceFont_ != font()) {
    advances_.clear();
    advanceFont_ = font();
  }
  const QFontMetrics metrics = fontMetrics();
  int width = 0;
  for (const QChar c : text) {
    if (c.unicode() > 0x24F) return INT_MAX;
    auto it = advances_.constFind(c.unicode());
    if (it == advances_.cend()) it = advances_.insert(c.unicode(), metrics.horizontalAdvance(c));
    width += it.value() + 1;
  }
  return width;
}

void CViewResult::WidenColumnFor(int column, const QString& text) {
  const int width = columnWidth(column);
  if (WidthBound(text) <= width - CellPadding()) return;
  const int needed = ColumnWidthFor(text);
  if (needed > width) setColumnWidth(column, needed);
}

int CViewResult::AppendRow(const ResultRow& row) {
  AppendRows(&row, 1);
  return rowCount() - 1;
}

void CViewResult::AppendRows(const ResultRow* rows, int count) {
  if (count <= 0) return;
  const int first = rowCount();
  setRowCount(first + count);
  for (int r = 0; r < count; ++r) {
    for (int c = 0; c < kResultColumns; ++c) {
      auto* item = new QTableWidgetItem(rows[r].Column(c));
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      if (c == pelmora::kFileColumn) item->setData(kFolderRole, rows[r].folder);
      setItem(first + r, c, item);
    }
  }
}

void CViewResult::DeleteAllRows() {
  // New rows come in folder order: no column is sorted any more.
  horizontalHeader()->setSortIndicatorShown(false);
  setUpdatesEnabled(false);
  for (int r = rowCount() - 1; r >= 0; --r) removeRow(r);
  setUpdatesEnabled(true);
}

QString CViewResult::RowText(int row, int column) const {
  const QTableWidgetItem* it = item(row, column);
  return it ? it->text() : QString();
}

QString CViewResult::RowPath(int row) const {
  const QTableWidgetItem* it = item(row, pelmora::kFileColumn);
  return it ? it->data(kFolderRole).toString() + it->text() : QString();
}

void CViewResult::ExchangeRows(int a, int b) {
  const int columns = horizontalHeader()->count();
  for (int c = 0; c < columns; ++c) {
    QTableWidgetItem* x = item(a, c);
    QTableWidgetItem* y = item(b, c);
    if (!x || !y) continue;
    const QString text = x->text();
    x->setText(y->text());
    y->setText(text);
    if (c == pelmora::kFileColumn) {
      const QVariant folder = x->data(kFolderRole);
      x->setData(kFolderRole, y->data(kFolderRole));
      y->setData(kFolderRole, folder);
    }
  }
  // Selection and focus move with the row contents.
  QItemSelectionModel* selection = selectionModel();
  const bool selectedA = selection->isSelected(model()->index(a, 0));
  const bool selectedB = selection->isSelected(model()->index(b, 0));
  if (selectedA != selectedB) {
    const auto rowRange = [this](int r) {
      return QItemSelection(model()->index(r, 0), model()->index(r, model()->columnCount() - 1));
    };
    selection->select(rowRange(a), selectedB ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    selection->select(rowRange(b), selectedA ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
  }
  const QModelIndex current = selection->currentIndex();
  if (current.isValid() && (current.row() == a || current.row() == b)) {
    const int to = current.row() == a ? b : a;
    selection->setCurrentIndex(model()->index(to, current.column()), QItemSelectionModel::NoUpdate);
  }
}

bool CViewResult::SortByColumn(int column, bool ascending, int low, int high) {
  Rows rows(*this);
  return pelmora::SortByColumn(rows, column, ascending, low, high);
}

void CViewResult::OnHeaderClick(int column, int button) {
  Rows rows(*this);
  pelmora::OnHeaderClick(rows, sortState_, column, button);
  QHeaderView* header = horizontalHeader();
  // A left click on a list with rows sorted it: the arrow marks the column
  // and the list shows its top.
  if (button == 0 && rowCount() > 0) {
    header->setSortIndicatorShown(true);
    scrollToTop();
  }
  // Also puts back an arrow that the header's own click handling moved.
  if (header->isSortIndicatorShown())
    header->setSortIndicator(sortState_.column, sortState_.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QStringList CViewResult::SelectedPaths() const {
  QStringList paths;
  const QItemSelectionModel* selection = selectionModel();
  for (int r = 0; r < rowCount(); ++r) {
    if (selection->isSelected(model()->index(r, 0))) paths << RowPath(r);
  }
  return paths;
}

void CViewResult::OpenSelectedResults() {
  const QStringList paths = SelectedPaths();
  if (!paths.isEmpty()) emit openReports(paths);
}

void CViewResult::contextMenuEvent(QContextMenuEvent* event) {
  // A click on an unselected row selects it first, as in a file manager.
  const QModelIndex at = indexAt(viewport()->mapFromGlobal(event->globalPos()));
  if (at.isValid() && !selectionModel()->isSelected(at)) selectRow(at.row());
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty()) return;
  QMenu menu(this);
  connect(menu.addAction(QCoreApplication::translate("result_view", "&Open")), &QAction::triggered, this, [this] { OpenSelectedResults(); });
  connect(menu.addAction(QCoreApplication::translate("result_view", "Send to &PACS...")), &QAction::triggered, this,
          [this, paths] { emit sendReports(paths); });
  menu.exec(event->globalPos());
}

void CViewResult::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OpenSelectedResults();
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void CViewResult::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first click of the double-click has already selected as usual.
  if (event->button() == Qt::LeftButton) {
    OpenSelectedResults();
    event->accept();
    return;
  }
  QTableWidget::mouseDoubleClickEvent(event);
}

bool CViewResult::eventFilter(QObject* watched, QEvent* event) {
  // Clicks on the header with other buttons reach OnHeaderClick too, which
  // leaves them without effect.
  if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
      const int column = horizontalHeader()->logicalIndexAt(mouse->position().toPoint());
      if (column >= 0) OnHeaderClick(column, mouse->button() == Qt::RightButton ? 1 : 2);
    }
  }
  return QTableWidget::eventFilter(watched, event);
}

bool IsSearchResultsView(const QWidget* widget) { return qobject_cast<const CViewResult*>(widget) != nullptr; }

void CViewResult::ShowTextColumn(bool shown) { setColumnHidden(pelmora::kTextColumn, !shown); }
