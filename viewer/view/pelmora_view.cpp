#include "view/pelmora_view.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPrinter>
#include <QScrollBar>

#include "document/pelmora_doc.h"
#include "document/viewer_host.h"
#include "printing/print_settings.h"
#include "resources/command_ids.h"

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
}

QRect CPelmoraView::OuterRect() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

void CPelmoraView::SetZoomMode(int mode) {
  timer_.stop();
  zoomWindowRect_ = OuterRect();
  mode_ = mode;
  ++zoomApplications_;
  // The true client size: the area inside the frame, scroll bars included.
  const QRect client = contentsRect();
  const int W = client.width(), H = client.height();
  const int V = verticalScrollBar()->sizeHint().width();
  const int S = horizontalScrollBar()->sizeHint().height();
  const int PW = doc_ ? doc_->Width() : zoom::kPageWidth;
  const int PH = doc_ ? doc_->Height() : zoom::kPageHeight;
  QSize total(PW, PH);
  if (mode == zoom::Zoom100) {
    if (doc_) doc_->ClearDisplayBitmap();
  } else {
    const zoom::Size s = zoom::FitSize(mode, W, H, V, S, PW, PH);
    if (doc_) doc_->PrepareDisplayBitmap(s.w, s.h);
    total = QSize(std::max(s.w, 0), std::max(s.h, 0));
  }
  SetScrollSizes(total);
  viewport()->update();
}

void CPelmoraView::SetScrollSizes(QSize total) {
  scrollSize_ = total;
  const QRect client = contentsRect();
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
    SetScrollSizes(QSize(doc_ ? doc_->Width() : zoom::kPageWidth, doc_ ? doc_->Height() : zoom::kPageHeight));
  }
}

void CPelmoraView::OnActivateView(bool activate) {
  if (activate) host_.SetZoomBoxSelection(mode_);
}

void CPelmoraView::OnZoomBoxSelChange(int index) {
  if (index < zoom::Zoom100 || index > zoom::FitHeight) return;
  SetZoomMode(index);
  setFocus(Qt::OtherFocusReason);
}

QPoint CPelmoraView::BitmapOrigin() const {
  const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  if (doc_ && !doc_->DisplayBitmap().isNull()) {
    const QSize b = doc_->DisplayBitmap().size();
    const QSize c = viewport()->size();
    return QPoint(zoom::CentreOffset(c.width(), b.width()), zoom::CentreOffset(c.height(), b.height())) - scroll;
  }
  return -scroll;
}

void CPelmoraView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  p.fillRect(event->rect(), palette().brush(QPalette::Mid));
  if (!doc_ || !doc_->HasPage()) return;
  const QPoint origin = BitmapOrigin();
  if (!doc_->DisplayBitmap().isNull()) {
    p.drawImage(origin, doc_->DisplayBitmap());
    return;
  }
  // 100%: only the part of the page that is to be repainted is unpacked.
  const QRect part = event->rect().translated(-origin);
  const QImage region = doc_->PageRegion(part);
  if (!region.isNull()) p.drawImage(part.intersected(QRect(0, 0, doc_->Width(), doc_->Height())).topLeft() + origin, region);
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
  if (mode_ == zoom::Zoom100) return;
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
  QAction* copy = menu->addAction(QStringLiteral("&Copy  (Ctrl+C)"));
  copy->setData(cmd::EditCopy);
  connect(copy, &QAction::triggered, this, [this] { OnCmdMsg(cmd::EditCopy); });
  return menu;
}

void CPelmoraView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  QMenu* menu = CreateContextMenu();
  menu->exec(event->globalPosition().toPoint());
  delete menu;
}

bool CPelmoraView::OnCmdMsg(int id) {
  const int mode = ModeOfCommand(id);
  if (mode >= 0) {
    SetZoomMode(mode);
    // Keep the zoom box in step with the active view's new mode.
    host_.SetZoomBoxSelection(mode);
    return true;
  }
  if (id == cmd::FilePrint || id == cmd::FilePrintSetup || id == cmd::FilePrintDirect) {
    OnFilePrint(id == cmd::FilePrintDirect);
    return true;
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
  if (ui.Id() == cmd::ZoomBox || ui.Id() == cmd::FilePrint || ui.Id() == cmd::FilePrintSetup) {
    ui.Enable(true);
    return true;
  }
  return doc_ && doc_->OnUpdateCmdUI(ui);
}
