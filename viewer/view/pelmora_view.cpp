// SPDX-License-Identifier: Apache-2.0
#include "view/pelmora_view.h"

#include <QCoreApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <vector>

#include "document/pelmora_doc.h"
#include "document/viewer_host.h"
#include "printing/print_settings.h"
#include "resources/command_ids.h"
#include "view/find_bar.h"

namespace {
constexpr int kResizeDelayMs = 250;

int ModeOfCommand(int id) {
  switch (id) {
    case cmd::ZoomActual: return zoom::Zoom100;
    case cmd::FitWindow: return zoom::FitWindow;
    case cmd::FitWidth: return zoom::FitWidth;
    case cmd::FitHeight: return zoom::FitHeight;
    default: return -1;
  }
}

bool IsFitMode(int mode) { return mode == zoom::FitWindow || mode == zoom::FitWidth || mode == zoom::FitHeight; }

// Modes painted straight from the page (at its own size, or enlarged pixel
// by pixel so that it stays sharp) rather than from a scaled copy.
bool PaintsFromPage(int mode) { return mode == zoom::Zoom100 || zoom::StepPercent(mode) > 100; }

// The wheel turns of one notch.
constexpr int kWheelNotch = 120;
}  // namespace

CPelmoraView::CPelmoraView(CPelmoraDoc* doc, CViewerHost& host, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), host_(host) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // Around a page smaller than the window the view shows a neutral grey,
  // so that the page's edges and its centring are visible.
  viewport()->setBackgroundRole(QPalette::Mid);
  viewport()->setAutoFillBackground(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  timer_.setSingleShot(true);
  timer_.setInterval(kResizeDelayMs);
  connect(&timer_, &QTimer::timeout, this, &CPelmoraView::OnResizeTimer);
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { PageAction(Qt::Horizontal, action); });
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { PageAction(Qt::Vertical, action); });
  if (doc_) text_.SetText(&doc_->Text());
}

QRect CPelmoraView::OuterRect() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

void CPelmoraView::SetZoomMode(int mode) {
  if (zoom::StepPercent(mode) == 100) mode = zoom::Zoom100;
  timer_.stop();
  zoomWindowRect_ = OuterRect();
  mode_ = mode;
  ++zoomApplications_;
  // The true client size: the area inside the frame, scroll bars included,
  // in device pixels: at 100% a page pixel is a pixel of the screen, and the
  // fit modes use every pixel the screen has.
  const QRect client = ClientArea();
  const int W = Device(client.width()), H = Device(client.height());
  const int V = Device(verticalScrollBar()->sizeHint().width());
  const int S = Device(horizontalScrollBar()->sizeHint().height());
  const int PW = doc_ ? doc_->Width() : zoom::kPageWidth;
  const int PH = doc_ ? doc_->Height() : zoom::kPageHeight;
  const zoom::Size s = zoom::ShownSize(mode, W, H, V, S, PW, PH);
  // This view's own copy: other views of the document keep theirs.
  display_ = PaintsFromPage(mode) || !doc_ ? QImage() : doc_->PrepareDisplayBitmap(s.w, s.h);
  shownDevice_ = QSize(std::max(s.w, 0), std::max(s.h, 0));
  appliedDpr_ = Dpr();
  SetScrollSizes(LogicalSize(shownDevice_));
  viewport()->update();
}

void CPelmoraView::ZoomAround(int mode, QPoint anchor) {
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  const QSize before = scrollSize_;
  const QSize viewBefore = viewport()->size();
  const QPoint scroll(h->value(), v->value());
  SetZoomMode(mode);
  const QSize after = scrollSize_;
  const QSize viewAfter = viewport()->size();
  h->setValue(zoom::AnchoredScroll(anchor.x(), scroll.x(), zoom::CentreOffset(viewBefore.width(), before.width()),
                                   before.width(), zoom::CentreOffset(viewAfter.width(), after.width()), after.width()));
  v->setValue(zoom::AnchoredScroll(anchor.y(), scroll.y(), zoom::CentreOffset(viewBefore.height(), before.height()),
                                   before.height(), zoom::CentreOffset(viewAfter.height(), after.height()),
                                   after.height()));
}

bool CPelmoraView::StepZoom(int direction) { return StepZoom(direction, viewport()->rect().center()); }

bool CPelmoraView::StepZoom(int direction, QPoint anchor) {
  const int next = zoom::StepFrom(shownDevice_.width(), doc_ ? doc_->Width() : zoom::kPageWidth, direction);
  if (next < 0) return false;
  ZoomAround(next, anchor);
  host_.SetZoomBoxSelection(mode_);
  return true;
}

void CPelmoraView::SetScrollSizes(QSize total) {
  scrollSize_ = total;
  const QRect client = ClientArea();
  const int V = verticalScrollBar()->sizeHint().width();
  const int S = horizontalScrollBar()->sizeHint().height();
  const zoom::Bars bars =
      zoom::NeededBars(total.width(), total.height(), client.width(), client.height(), V, S);
  const int viewW = client.width() - (bars.vertical ? V : 0);
  const int viewH = client.height() - (bars.horizontal ? S : 0);
  setHorizontalScrollBarPolicy(bars.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(bars.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Steps: a page is a tenth of the range, a line a tenth of a page (the
  // wheel scrolls by lines). The bars' own page step stays the visible size
  // so that their sliders show how much of the page is in view.
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  h->setRange(0, std::max(0, total.width() - viewW));
  v->setRange(0, std::max(0, total.height() - viewH));
  h->setPageStep(std::max(1, viewW));
  v->setPageStep(std::max(1, viewH));
  h->setSingleStep(std::max(1, total.width() / 10 / 10));
  v->setSingleStep(std::max(1, total.height() / 10 / 10));
  UpdateCursor();
}

void CPelmoraView::UpdateCursor() {
  // The hand shows that the page can be dragged.
  if (selecting_)
    viewport()->setCursor(Qt::IBeamCursor);
  else if (dragging_)
    viewport()->setCursor(Qt::ClosedHandCursor);
  else if (horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0)
    viewport()->setCursor(Qt::OpenHandCursor);
  else
    viewport()->unsetCursor();
}

void CPelmoraView::PageAction(Qt::Orientation o, int action) {
  if (action != QAbstractSlider::SliderPageStepAdd && action != QAbstractSlider::SliderPageStepSub) return;
  QScrollBar* bar = o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
  const int page = std::max(1, (o == Qt::Horizontal ? scrollSize_.width() : scrollSize_.height()) / 10);
  const int target = bar->value() + (action == QAbstractSlider::SliderPageStepAdd ? page : -page);
  bar->setSliderPosition(std::clamp(target, bar->minimum(), bar->maximum()));
}

void CPelmoraView::OnInitialUpdate() {
  const int setting = host_.ZoomSetting();
  if (setting != zoom::Zoom100) {
    SetZoomMode(setting);
  } else {
    mode_ = zoom::Zoom100;
    shownDevice_ = QSize(doc_ ? doc_->Width() : zoom::kPageWidth, doc_ ? doc_->Height() : zoom::kPageHeight);
    appliedDpr_ = Dpr();
    SetScrollSizes(LogicalSize(shownDevice_));
  }
}

bool CPelmoraView::event(QEvent* event) {
  // Sent to every widget of a window that moved to another screen; Qt 6.6
  // also tells a change of the ratio itself.
  const bool screenChange = event->type() == QEvent::ScreenChangeInternal;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
  const bool ratioChange = event->type() == QEvent::DevicePixelRatioChange;
#else
  const bool ratioChange = false;
#endif
  const bool handled = QAbstractScrollArea::event(event);
  if (screenChange) WatchScreen();
  if (screenChange || ratioChange) OnRatioChange();
  return handled;
}

void CPelmoraView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  WatchScreen();
  OnRatioChange();
}

void CPelmoraView::WatchScreen() {
  QScreen* now = screen();
  if (now == watched_) return;
  disconnect(screenDpi_);
  watched_ = now;
  // Before Qt 6.6 a screen rescaled in place tells only its new dots per
  // inch; the ratio is read once that change has gone through.
  if (now)
    screenDpi_ = connect(now, &QScreen::logicalDotsPerInchChanged, this, &CPelmoraView::OnRatioChange,
                         Qt::QueuedConnection);
}

void CPelmoraView::OnRatioChange() {
  if (appliedDpr_ <= 0 || Dpr() == appliedDpr_) return;
  ZoomAround(mode_, viewport()->rect().center());
}

void CPelmoraView::OnActivateView(bool activate) {
  if (!activate) return;
  // A fit-mode window resized while another document was active fits its
  // new size now.
  const QRect outer = OuterRect();
  if (IsFitMode(mode_) && (outer.width() != zoomWindowRect_.width() || outer.height() != zoomWindowRect_.height()))
    SetZoomMode(mode_);
  host_.SetZoomBoxSelection(mode_);
}

void CPelmoraView::OnZoomBoxSelChange(int index) {
  if (index < zoom::Zoom100 || index >= zoom::kModeCount) return;
  ZoomAround(index, viewport()->rect().center());
  // The 100% step is Zoom 100% itself.
  if (mode_ != index) host_.SetZoomBoxSelection(mode_);
  setFocus(Qt::OtherFocusReason);
}

QPoint CPelmoraView::BitmapOrigin() const {
  // A page smaller than the window is centred.
  const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const QSize c = viewport()->size();
  return QPoint(zoom::CentreOffset(c.width(), scrollSize_.width()), zoom::CentreOffset(c.height(), scrollSize_.height())) -
         scroll;
}

void CPelmoraView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  p.fillRect(event->rect(), palette().brush(QPalette::Mid));
  if (!doc_ || !doc_->HasPage()) return;
  const QPoint origin = BitmapOrigin();
  const qreal dpr = Dpr();
  // Images are placed in device pixels, one image pixel a screen pixel.
  auto place = [&](const QRect& device, const QImage& image) {
    p.drawImage(QRectF(QPointF(device.topLeft()) / dpr, QSizeF(device.size()) / dpr), image);
  };
  const QPoint originDevice = DevicePoint(origin);
  const QRect exposed = DeviceRect(event->rect());
  if (mode_ == zoom::Zoom100) {
    // Only the part of the page that is to be repainted is unpacked.
    const QRect part = exposed.translated(-originDevice).intersected(QRect(0, 0, doc_->Width(), doc_->Height()));
    const QImage region = doc_->PageRegion(part);
    if (!region.isNull()) place(part.translated(originDevice), region);
  } else if (PaintsFromPage(mode_)) {
    PaintEnlarged(p, exposed, originDevice);
  } else if (!display_.isNull()) {
    place(QRect(originDevice, display_.size()), display_);
  }
  text_.Paint(p, [this](const QRect& r) { return PageToViewport(r); });
}

void CPelmoraView::PaintEnlarged(QPainter& p, const QRect& exposed, QPoint origin) const {
  // Each screen pixel takes the page pixel it falls in, so the enlarged
  // page stays sharp; only the part to be repainted is built. In device pixels.
  const QSize shown = shownDevice_;
  const QRect target = exposed.intersected(QRect(origin, shown));
  if (target.isEmpty() || zoom::StepPercent(mode_) <= 0) return;
  const QRect c = target.translated(-origin);  // in shown-page pixels
  const int percent = zoom::StepPercent(mode_), PW = doc_->Width(), PH = doc_->Height();
  auto pageX = [&](int x) { return std::min(x * 100 / percent, PW - 1); };
  auto pageY = [&](int y) { return std::min(y * 100 / percent, PH - 1); };
  const QPoint from(pageX(c.left()), pageY(c.top()));
  const QImage src = doc_->PageRegion(QRect(from, QPoint(pageX(c.right()), pageY(c.bottom()))));
  if (src.isNull()) return;
  QImage out(c.size(), QImage::Format_Indexed8);
  if (out.isNull()) return;
  out.setColorTable(src.colorTable());
  std::vector<int> column(static_cast<size_t>(c.width()));
  for (int x = 0; x < c.width(); ++x) column[static_cast<size_t>(x)] = std::min(pageX(c.left() + x) - from.x(), src.width() - 1);
  for (int y = 0; y < c.height(); ++y) {
    const uchar* row = src.constScanLine(std::min(pageY(c.top() + y) - from.y(), src.height() - 1));
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < c.width(); ++x) dst[x] = row[column[static_cast<size_t>(x)]];
  }
  const qreal dpr = Dpr();
  p.drawImage(QRectF(QPointF(target.topLeft()) / dpr, QSizeF(target.size()) / dpr), out);
}

void CPelmoraView::OnPrint(QPainter& painter) const {
  if (!doc_ || !doc_->HasPage()) return;
  printing::DrawPage(painter, doc_->PageImage(), {printRect.width, printRect.height, printRect.left, printRect.top});
}

void CPelmoraView::OnFilePrint(bool direct) {
  printing::PrintSettingsStore* store = host_.PrintStore();
  if (!store || !doc_ || !doc_->HasPage()) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(printing::DefaultPaperSize());  // the paper --print-to prints on too
  printing::PrintInfo info;
  info.direct = direct;
  info.pageWidth = doc_->Width();
  info.pageHeight = doc_->Height();
  info.scaleX = store->Settings().scaleX;
  info.scaleY = store->Settings().scaleY;
  info.documentTitle = doc_->Title();
  const printing::PrintSettings stored = store->Settings();
  info.margins = {stored.marginLeft, stored.marginTop, stored.marginRight, stored.marginBottom};
  info.saveFolder = host_.SaveFolder();
  QString error;
  if (printing::RunPrintLoop(host_.DialogParent(), printer, info, *this, &error) == printing::PrintResult::Failed)
    host_.ShowMessage(error, MessageIcon::None);
}

bool CPelmoraView::OnPreparePrinting(QPrinter& printer, printing::PrintInfo& info) {
  // Placeholders: OnPrepareDC sets all four before anything is drawn.
  printRect = {info.pageWidth, info.pageHeight, 0, 0};
  return printing::PreparePrinting(host_.DialogParent(), printer, info);
}

void CPelmoraView::OnPrepareDC(QPrinter& printer, printing::PrintInfo& info) {
  printing::PrintSettingsStore* store = host_.PrintStore();
  if (!store) return;
  const printing::PrintRectangle r = printing::PreparePrinterPage(printer, info, *store);
  printRect = {r.width, r.height, r.left, r.top};
}

void CPelmoraView::OnDraw(QPainter& painter, printing::PrintInfo&) { OnPrint(painter); }

void CPelmoraView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  LayoutFindBar();
  // The scroll range follows the new client area at once, in every mode and
  // in every window: the whole page stays reachable, and no further.
  SetScrollSizes(scrollSize_);
  if (!IsFitMode(mode_)) return;
  timer_.stop();
  if (host_.IsActiveDocument(doc_)) timer_.start();
}

void CPelmoraView::OnResizeTimer() {
  timer_.stop();
  // Only a change of the outer size rescales: scroll bars that come or go
  // after a zoom change the client area alone.
  const QRect outer = OuterRect();
  if (outer.width() != zoomWindowRect_.width() || outer.height() != zoomWindowRect_.height()) SetZoomMode(mode_);
}

void CPelmoraView::scrollContentsBy(int, int) { viewport()->update(); }

QMenu* CPelmoraView::CreateContextMenu() {
  auto* menu = new QMenu(this);
  QAction* copy = menu->addAction(QCoreApplication::translate("pelmora_view", "&Copy  (Ctrl+C)"));
  copy->setData(cmd::EditCopy);
  connect(copy, &QAction::triggered, this, [this] { OnCmdMsg(cmd::EditCopy); });
  QAction* copyText = menu->addAction(QCoreApplication::translate("pelmora_view", "Copy &Text  (Ctrl+Shift+C)"));
  copyText->setData(cmd::EditCopyText);
  connect(copyText, &QAction::triggered, this, [this] { OnCmdMsg(cmd::EditCopyText); });
  return menu;
}

void CPelmoraView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && selecting_) {
    // In the text-selection mode a drag selects; a click clears.
    selectDrag_ = true;
    selectFrom_ = event->position().toPoint();
    text_.ClearSelection();
    viewport()->update();
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    // Dragging with the left button moves the page.
    dragging_ = true;
    dragFrom_ = event->position().toPoint();
    dragScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    UpdateCursor();
    event->accept();
    return;
  }
  if (event->button() != Qt::RightButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  QMenu* menu = CreateContextMenu();
  menu->exec(event->globalPosition().toPoint());
  delete menu;
}

void CPelmoraView::mouseMoveEvent(QMouseEvent* event) {
  if (selectDrag_) {
    text_.SelectTouching(ViewportToPage(QRect(selectFrom_, event->position().toPoint()).normalized()));
    viewport()->update();
    event->accept();
    return;
  }
  if (!dragging_) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  const QPoint moved = event->position().toPoint() - dragFrom_;
  horizontalScrollBar()->setValue(dragScroll_.x() - moved.x());
  verticalScrollBar()->setValue(dragScroll_.y() - moved.y());
  event->accept();
}

void CPelmoraView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && selectDrag_) {
    selectDrag_ = false;
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    UpdateCursor();
    event->accept();
    return;
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void CPelmoraView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && FindBarVisible()) {
    CloseFindBar();
    event->accept();
    return;
  }
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  // A screen less a tenth, so that a line or two stays in view.
  const int screen = std::max(1, viewport()->height() - viewport()->height() / 10);
  const bool back = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Home: v->setValue(v->minimum()); break;
    case Qt::Key_End: v->setValue(v->maximum()); break;
    case Qt::Key_PageDown: v->setValue(v->value() + screen); break;
    case Qt::Key_PageUp: v->setValue(v->value() - screen); break;
    case Qt::Key_Space: v->setValue(v->value() + (back ? -screen : screen)); break;
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); break;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); break;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); break;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void CPelmoraView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  // Ctrl+wheel zooms by one step a notch, around the pointer.
  wheelDelta_ += event->angleDelta().y();
  const QPoint at = event->position().toPoint();
  while (std::abs(wheelDelta_) >= kWheelNotch) {
    const int direction = wheelDelta_ > 0 ? 1 : -1;
    wheelDelta_ -= direction * kWheelNotch;
    if (!StepZoom(direction, at)) wheelDelta_ = 0;
  }
  event->accept();
}

bool CPelmoraView::OnCmdMsg(int id) {
  if (id == cmd::ZoomIn || id == cmd::ZoomOut) {
    StepZoom(id == cmd::ZoomIn ? 1 : -1);
    return true;
  }
  const int mode = ModeOfCommand(id);
  if (mode >= 0) {
    ZoomAround(mode, viewport()->rect().center());
    // Keep the zoom box in step with the active view's new mode.
    host_.SetZoomBoxSelection(mode);
    return true;
  }
  if (id == cmd::FilePrint || id == cmd::FilePrintSetup || id == cmd::FilePrintDirect) {
    OnFilePrint(id == cmd::FilePrintDirect);
    return true;
  }
  switch (id) {
    case cmd::FindInReport: OpenFindBar(); return true;
    case cmd::FindNext:
    case cmd::FindPrevious:
      // Without a query shown, the keys open the bar on the last one.
      if (!FindBarVisible() || findBar_->Query().trimmed().isEmpty())
        OpenFindBar();
      else
        FindStep(id == cmd::FindNext ? 1 : -1);
      return true;
    case cmd::EditCopyText: CopyText(); return true;
    case cmd::SelectText: SetSelectingText(!selecting_); return true;
    default: break;
  }
  return doc_ && doc_->OnCmdMsg(id);
}

bool CPelmoraView::OnUpdateCmdUI(CCmdUI& ui) {
  const int mode = ModeOfCommand(ui.Id());
  if (mode >= 0) {
    ui.Enable(true);
    ui.SetCheck(mode_ == mode);
    return true;
  }
  if (ui.Id() == cmd::ZoomIn || ui.Id() == cmd::ZoomOut) {
    const int PW = doc_ ? doc_->Width() : zoom::kPageWidth;
    ui.Enable(zoom::StepFrom(shownDevice_.width(), PW, ui.Id() == cmd::ZoomIn ? 1 : -1) >= 0);
    return true;
  }
  if (ui.Id() == cmd::ZoomBox || ui.Id() == cmd::FilePrint || ui.Id() == cmd::FilePrintSetup) {
    ui.Enable(true);
    return true;
  }
  switch (ui.Id()) {
    case cmd::FindInReport:
    case cmd::FindNext:
    case cmd::FindPrevious:
    case cmd::EditCopyText: ui.Enable(doc_ && doc_->HasPage()); return true;
    case cmd::SelectText:
      ui.Enable(doc_ && doc_->HasPage());
      ui.SetCheck(selecting_);
      return true;
    default: break;
  }
  return doc_ && doc_->OnUpdateCmdUI(ui);
}

QRect CPelmoraView::ClientArea() const {
  QRect client = contentsRect();
  if (FindBarVisible()) client.setBottom(client.bottom() - findBar_->sizeHint().height());
  return client;
}

bool CPelmoraView::FindBarVisible() const { return findBar_ && !findBar_->isHidden(); }

void CPelmoraView::LayoutFindBar() {
  if (!FindBarVisible()) {
    setViewportMargins(0, 0, 0, 0);
    return;
  }
  const int h = findBar_->sizeHint().height();
  setViewportMargins(0, 0, 0, h);
  const QRect vp = viewport()->geometry();
  findBar_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), h);
}

void CPelmoraView::OpenFindBar() {
  if (!findBar_) {
    findBar_ = new CFindBar(this);
    findBar_->hide();
    connect(findBar_, &CFindBar::QueryChanged, this, &CPelmoraView::OnFindQuery);
    connect(findBar_, &CFindBar::Next, this, [this] { FindStep(1); });
    connect(findBar_, &CFindBar::Previous, this, [this] { FindStep(-1); });
    connect(findBar_, &CFindBar::Closed, this, &CPelmoraView::CloseFindBar);
  }
  const bool wasVisible = FindBarVisible();
  findBar_->show();
  if (!wasVisible) {
    LayoutFindBar();
    // The page fits the area left above the bar.
    if (IsFitMode(mode_)) SetZoomMode(mode_); else SetScrollSizes(scrollSize_);
    OnFindQuery(findBar_->Query());
  }
  findBar_->FocusQuery();
}

void CPelmoraView::CloseFindBar() {
  if (!FindBarVisible()) return;
  findBar_->hide();
  text_.SetQuery(QString());
  LayoutFindBar();
  if (IsFitMode(mode_)) SetZoomMode(mode_); else SetScrollSizes(scrollSize_);
  viewport()->update();
  setFocus(Qt::OtherFocusReason);
}

void CPelmoraView::OnFindQuery(const QString& query) {
  text_.SetQuery(query);
  findBar_->SetPosition(text_.Current(), text_.Count());
  ShowCurrentMatch();
  viewport()->update();
}

void CPelmoraView::FindStep(int direction) {
  if (!findBar_) return;
  text_.Step(direction);
  findBar_->SetPosition(text_.Current(), text_.Count());
  ShowCurrentMatch();
  viewport()->update();
}

void CPelmoraView::ShowCurrentMatch() {
  const std::vector<QRect> rects = text_.MatchRects(text_.Current());
  if (rects.empty()) return;
  QRect shown;
  for (const QRect& r : rects) shown |= PageToViewport(r);
  // Scrolled so that the whole match is in view, centred when it was not.
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  const QSize vp = viewport()->size();
  if (shown.left() < 0 || shown.right() >= vp.width()) h->setValue(h->value() + shown.center().x() - vp.width() / 2);
  if (shown.top() < 0 || shown.bottom() >= vp.height()) v->setValue(v->value() + shown.center().y() - vp.height() / 2);
}

void CPelmoraView::SetSelectingText(bool on) {
  selecting_ = on;
  selectDrag_ = false;
  if (!on) text_.ClearSelection();
  UpdateCursor();
  viewport()->update();
}

void CPelmoraView::CopyText() const {
  if (!doc_ || !doc_->HasPage()) return;
  QGuiApplication::clipboard()->setText(text_.CopyText());
}

QPointF CPelmoraView::ViewPixelsPerPagePixel() const {
  const double PW = doc_ ? doc_->Width() : zoom::kPageWidth;
  const double PH = doc_ ? doc_->Height() : zoom::kPageHeight;
  const double dpr = Dpr();
  return QPointF(std::max(1, shownDevice_.width()) / PW / dpr, std::max(1, shownDevice_.height()) / PH / dpr);
}

QRect CPelmoraView::PageToViewport(const QRect& r) const {
  const QPointF o = BitmapOrigin();
  const QPointF scale = ViewPixelsPerPagePixel();
  const double sx = scale.x(), sy = scale.y();
  const QRectF shown(o.x() + r.left() * sx, o.y() + r.top() * sy, r.width() * sx, r.height() * sy);
  QRect out = shown.toAlignedRect();
  out.setWidth(std::max(1, out.width()));
  out.setHeight(std::max(1, out.height()));
  return out;
}

QRect CPelmoraView::ViewportToPage(const QRect& r) const {
  const QPointF o = BitmapOrigin();
  const QPointF scale = ViewPixelsPerPagePixel();
  const double sx = scale.x(), sy = scale.y();
  const QRectF page((r.left() - o.x()) / sx, (r.top() - o.y()) / sy, r.width() / sx, r.height() / sy);
  QRect out = page.toAlignedRect();
  out.setWidth(std::max(1, out.width()));
  out.setHeight(std::max(1, out.height()));
  return out;
}

qreal CPelmoraView::Dpr() const { return std::max<qreal>(1.0, viewport()->devicePixelRatioF()); }

int CPelmoraView::Device(int logical) const { return static_cast<int>(std::floor(logical * Dpr() + 1e-9)); }

QSize CPelmoraView::LogicalSize(QSize device) const {
  const qreal dpr = Dpr();
  return QSize(static_cast<int>(std::ceil(device.width() / dpr - 1e-9)),
               static_cast<int>(std::ceil(device.height() / dpr - 1e-9)));
}

QPoint CPelmoraView::DevicePoint(QPoint logical) const { return (QPointF(logical) * Dpr()).toPoint(); }

QRect CPelmoraView::DeviceRect(const QRect& logical) const {
  const qreal dpr = Dpr();
  return QRectF(QPointF(logical.topLeft()) * dpr, QSizeF(logical.size()) * dpr).toAlignedRect();
}
