// SPDX-License-Identifier: Apache-2.0
// The report view: zoom arithmetic, the page placed in real view widgets,
// two views of one report, scroll ranges across resizes, zoom steps, keys,
// dragging, the resize debounce and the context menu.
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QtTest>

#include "document/page_export.h"
#include "document/pelmora_doc.h"
#include "document/testing_host.h"
#include "resources/command_ids.h"
#include "view/pelmora_view.h"
#include "view/zoom_math.h"

class ViewTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  TestingHost host_;
  std::unique_ptr<CPelmoraDoc> doc_;

  int V() const { return QScrollBar(Qt::Vertical).sizeHint().width(); }
  int S() const { return QScrollBar(Qt::Horizontal).sizeHint().height(); }

  // The whole page is reachable and no further: each range is what the
  // shown page exceeds the viewport by, and a bar shows exactly when needed.
  static void VerifyRanges(CPelmoraView& view) {
    const QSize page = view.ScrollSize(), port = view.viewport()->size();
    QCOMPARE(view.horizontalScrollBar()->maximum(), std::max(0, page.width() - port.width()));
    QCOMPARE(view.verticalScrollBar()->maximum(), std::max(0, page.height() - port.height()));
    QCOMPARE(view.horizontalScrollBar()->isVisibleTo(&view), page.width() > port.width());
    QCOMPARE(view.verticalScrollBar()->isVisibleTo(&view), page.height() > port.height());
  }

  // The page pixel at (x, y) as the screen shows it.
  QRgb PagePixel(int x, int y) const { return doc_->PageRegion(QRect(x, y, 1, 1)).pixel(0, 0); }

  std::unique_ptr<CPelmoraView> MakeView(QSize size) {
    auto view = std::make_unique<CPelmoraView>(doc_.get(), host_);
    view->resize(size);
    view->show();
    return view;
  }

 private slots:
  void initTestCase() {
    doc_ = std::make_unique<CPelmoraDoc>(host_, FakeRender);
    QVERIFY(doc_->OnOpenDocument(WriteTestFile(dir_.filePath("r.kxr"), "report")));
  }

  void fitSize_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    constexpr int V = 17, S = 15;
    QTest::newRow("window 600x600: height limits") << 1 << 600 << 600 << 457 << 600;
    QTest::newRow("window 2000x800") << 1 << 2000 << 800 << 610 << 800;
    QTest::newRow("window wide enough: width limits") << 1 << 600 << 1000 << 600 << 788;
    QTest::newRow("width 800x600: less the vertical bar") << 2 << 800 << 600 << 800 - V << zoom::MulDivRound(3150, 800 - V, 2400);
    QTest::newRow("width, page fits") << 2 << 600 << 800 << 600 << 788;
    QTest::newRow("width wider than the page enlarges") << 2 << 2600 << 4000 << 2600 << 3413;
    QTest::newRow("height 2000x800") << 3 << 2000 << 800 << 610 << 800;
    QTest::newRow("height 300x800: less the horizontal bar") << 3 << 300 << 800 << zoom::MulDivRound(2400, 800 - S, 3150) << 800 - S;
    QTest::newRow("100%") << 0 << 300 << 300 << 2400 << 3150;
  }
  void fitSize() {
    QFETCH(int, mode);
    QFETCH(int, W);
    QFETCH(int, H);
    QFETCH(int, w);
    QFETCH(int, h);
    QCOMPARE(zoom::FitSize(mode, W, H, 17, 15), (zoom::Size{w, h}));
  }

  // The same cases in a real view: bitmap size, scroll bars and placement.
  void setZoomMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("bitmap");  // (0, 0): no display bitmap
    QTest::addColumn<bool>("hbar");
    QTest::addColumn<bool>("vbar");
    QTest::addColumn<QPoint>("origin");
    const int V = this->V(), S = this->S();
    QTest::newRow("fit window 600x600") << 1 << QSize(600, 600) << QSize(457, 600) << false << false << QPoint(71, 0);
    QTest::newRow("fit width 800x600") << 2 << QSize(800, 600) << QSize(800 - V, zoom::MulDivRound(3150, 800 - V, 2400)) << false
                                       << true << QPoint(0, 0);
    QTest::newRow("fit height 2000x800") << 3 << QSize(2000, 800) << QSize(610, 800) << false << false << QPoint(695, 0);
    QTest::newRow("fit height 300x800") << 3 << QSize(300, 800) << QSize(zoom::MulDivRound(2400, 800 - S, 3150), 800 - S)
                                        << true << false << QPoint(0, 0);
    QTest::newRow("fit width wider than 2400") << 2 << QSize(2600, 3600) << QSize(2600, 3413) << false << false
                                               << QPoint(0, 93);
    QTest::newRow("100%") << 0 << QSize(800, 600) << QSize() << true << true << QPoint(0, 0);
  }
  void setZoomMode() {
    QFETCH(int, mode);
    QFETCH(QSize, client);
    QFETCH(QSize, bitmap);
    QFETCH(bool, hbar);
    QFETCH(bool, vbar);
    QFETCH(QPoint, origin);
    auto view = MakeView(client);
    view->SetZoomMode(mode);
    QCOMPARE(view->ZoomMode(), mode);
    QCOMPARE(view->ShownBitmap().isNull(), !bitmap.isValid());
    if (bitmap.isValid()) QCOMPARE(view->ShownBitmap().size(), bitmap);
    QCOMPARE(view->ScrollSize(), bitmap.isValid() ? bitmap : QSize(2400, 3150));
    QCOMPARE(view->horizontalScrollBar()->isVisibleTo(view.get()), hbar);
    QCOMPARE(view->verticalScrollBar()->isVisibleTo(view.get()), vbar);
    QCOMPARE(view->BitmapOrigin(), origin);
    // The page exactly fills what the bars leave.
    const QSize viewport = view->viewport()->size();
    if (vbar) QCOMPARE(viewport.width(), client.width() - V());
    if (mode == zoom::FitWidth) QCOMPARE(view->ScrollSize().width(), viewport.width());
    if (mode == zoom::Zoom100) {
      QCOMPARE(view->horizontalScrollBar()->maximum(), 2400 - viewport.width());
      QCOMPARE(view->verticalScrollBar()->maximum(), 3150 - viewport.height());
    }
    // What is painted is what the page holds at the bitmap's place.
    const QImage shot = view->viewport()->grab().toImage();
    if (mode == zoom::Zoom100) QCOMPARE(shot.pixel(0, 0), qRgb(0, 0, 0));
    if (origin.x() > 0) QCOMPARE(shot.pixel(origin.x() - 1, 0), view->palette().color(QPalette::Mid).rgb());
  }

  void initialUpdateTakesTheSetting() {
    for (int setting : {0, 1, 2, 3}) {
      host_.zoomSetting = setting;
      auto view = MakeView(QSize(600, 600));
      view->OnInitialUpdate();
      QCOMPARE(view->ZoomMode(), setting);
      QCOMPARE(view->ShownBitmap().isNull(), setting == 0);
    }
    host_.zoomSetting = 0;
  }

  void scrollSteps() {
    auto view = MakeView(QSize(800, 600));
    view->SetZoomMode(zoom::Zoom100);
    QScrollBar* v = view->verticalScrollBar();
    // A page is a tenth of the range, a line a tenth of a page.
    QCOMPARE(v->singleStep(), 31);
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(v->value(), 315);
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(v->value(), 346);
    v->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(v->value(), 31);
    // After scrolling, the page moves with the scroll position.
    QCOMPARE(view->BitmapOrigin(), QPoint(0, -31));
  }

  // The resize debounce: only fit-mode views of the active document start
  // the timer, and its tick rescales only when the outer size changed.
  void resizeDebounce_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("timer");
    QTest::newRow("fit window, active") << 1 << true << true;
    QTest::newRow("fit height, active") << 3 << true << true;
    QTest::newRow("100%, active") << 0 << true << false;
    QTest::newRow("fit window, another document active") << 1 << false << false;
  }
  void resizeDebounce() {
    QFETCH(int, mode);
    QFETCH(bool, active);
    QFETCH(bool, timer);
    auto view = MakeView(QSize(600, 600));
    view->SetZoomMode(mode);
    host_.activeDocument = active ? doc_.get() : nullptr;
    view->resize(700, 650);
    QCOMPARE(view->ResizeTimerActive(), timer);
    if (!timer) {
      host_.activeDocument = nullptr;
      return;
    }
    const int before = view->ZoomApplications();
    view->OnResizeTimer();
    QVERIFY(!view->ResizeTimerActive());
    QCOMPARE(view->ZoomApplications(), before + 1);
    QCOMPARE(view->ShownBitmap().height(), 650);
    // Scroll bars that come or go change only the client area: no rescale.
    view->OnResizeTimer();
    QCOMPARE(view->ZoomApplications(), before + 1);
    // A zoom change stops a running timer.
    view->resize(720, 650);
    QVERIFY(view->ResizeTimerActive());
    view->SetZoomMode(mode);
    QVERIFY(!view->ResizeTimerActive());
    host_.activeDocument = nullptr;
  }

  void zoomBoxFollowsTheView() {
    auto view = MakeView(QSize(600, 600));
    view->SetZoomMode(zoom::FitHeight);
    host_.zoomBox = -1;
    view->OnActivateView(true);
    QCOMPARE(host_.zoomBox, 3);
    // A zoom box choice rescales and takes the focus back.
    view->OnZoomBoxSelChange(1);
    QCOMPARE(view->ZoomMode(), 1);
    // Menu commands: check marks follow the mode.
    QVERIFY(view->OnCmdMsg(32772));
    QCOMPARE(view->ZoomMode(), 2);
    QCOMPARE(host_.zoomBox, 2);
    for (int id : {32771, 32772, 32773, 32774}) {
      CCmdUI ui(id);
      QVERIFY(view->OnUpdateCmdUI(ui));
      QVERIFY(ui.Enabled());
      QCOMPARE(ui.Checked(), id == 32772);
    }
  }

  // Two windows on one report: whatever one of them shows, the other keeps
  // painting its own mode at its own size.
  void twoViewsOfOneReport_data() {
    QTest::addColumn<int>("otherMode");
    QTest::addColumn<QSize>("otherSize");
    QTest::newRow("other at 100%") << int(zoom::Zoom100) << QSize(600, 600);
    QTest::newRow("other fit to width, larger") << int(zoom::FitWidth) << QSize(800, 600);
    QTest::newRow("other fit to window, smaller") << int(zoom::FitWindow) << QSize(300, 300);
    QTest::newRow("other at 50%") << zoom::ModeOfPercent(50) << QSize(600, 600);
    QTest::newRow("other at 200%") << zoom::ModeOfPercent(200) << QSize(600, 600);
  }
  void twoViewsOfOneReport() {
    QFETCH(int, otherMode);
    QFETCH(QSize, otherSize);
    auto fit = MakeView(QSize(600, 600));
    fit->SetZoomMode(zoom::FitWindow);
    const QImage before = fit->viewport()->grab().toImage();
    QCOMPARE(fit->ScrollSize(), QSize(457, 600));
    auto other = MakeView(otherSize);
    other->SetZoomMode(otherMode);
    QCOMPARE(fit->viewport()->grab().toImage(), before);
    QCOMPARE(fit->ScrollSize(), QSize(457, 600));
    VerifyRanges(*fit);
    // And the other one shows its own size, its page's top left pixel at
    // its origin.
    const QRect c = other->contentsRect();
    const zoom::Size size = zoom::ShownSize(otherMode, c.width(), c.height(), V(), S());
    QCOMPARE(other->ScrollSize(), QSize(size.w, size.h));
    const QImage shot = other->viewport()->grab().toImage();
    const QImage own = other->ShownBitmap();
    const QPoint at = other->BitmapOrigin(), corner(std::max(at.x(), 0), std::max(at.y(), 0));
    QCOMPARE(shot.pixel(corner), own.isNull() ? PagePixel(0, 0) : own.pixel(corner - at));
    // Back in the first: a mode change there leaves the other alone too.
    const QImage otherBefore = other->viewport()->grab().toImage();
    fit->SetZoomMode(zoom::Zoom100);
    QCOMPARE(other->viewport()->grab().toImage(), otherBefore);
  }

  // After every resize the scroll range fits the new window: also at 100%
  // and at a step, and also in a fit-mode window whose document is not the
  // active one (it keeps its picture until it is activated).
  void scrollRangeFollowsResize_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::newRow("100%, shrink") << int(zoom::Zoom100) << true << QSize(800, 600) << QSize(500, 400);
    QTest::newRow("100%, grow") << int(zoom::Zoom100) << true << QSize(500, 400) << QSize(1000, 900);
    QTest::newRow("100%, inactive, shrink") << int(zoom::Zoom100) << false << QSize(800, 600) << QSize(500, 400);
    QTest::newRow("50%, grow past the page") << zoom::ModeOfPercent(50) << true << QSize(600, 600) << QSize(1300, 1700);
    QTest::newRow("fit window, inactive, shrink") << int(zoom::FitWindow) << false << QSize(600, 600) << QSize(400, 300);
    QTest::newRow("fit width, inactive, grow") << int(zoom::FitWidth) << false << QSize(800, 600) << QSize(1000, 2000);
    QTest::newRow("fit height, active, shrink") << int(zoom::FitHeight) << true << QSize(800, 600) << QSize(300, 500);
  }
  void scrollRangeFollowsResize() {
    QFETCH(int, mode);
    QFETCH(bool, active);
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    host_.activeDocument = active ? doc_.get() : nullptr;
    auto view = MakeView(from);
    view->SetZoomMode(mode);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->resize(to);
    VerifyRanges(*view);
    // Scrolled to the end, the bottom row of the page is the last one shown.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    if (view->ScrollSize().height() > view->viewport()->height())
      QCOMPARE(view->BitmapOrigin().y() + view->ScrollSize().height(), view->viewport()->height());
    // A fit-mode window fits its new size once it is the active one.
    host_.activeDocument = doc_.get();
    if (active) view->OnResizeTimer();
    view->OnActivateView(true);
    const QRect c = view->contentsRect();
    const zoom::Size fit = zoom::ShownSize(mode, c.width(), c.height(), V(), S());
    QCOMPARE(view->ScrollSize(), QSize(fit.w, fit.h));
    VerifyRanges(*view);
    host_.activeDocument = nullptr;
  }

  void stepArithmetic_data() {
    QTest::addColumn<int>("shownWidth");
    QTest::addColumn<int>("up");    // percent one step up, 0: none
    QTest::addColumn<int>("down");  // percent one step down, 0: none
    QTest::newRow("fit, 29%") << 700 << 33 << 25;
    QTest::newRow("100%") << 2400 << 125 << 75;
    QTest::newRow("33% exactly") << 792 << 50 << 25;
    QTest::newRow("25%: the smallest") << 600 << 33 << 0;
    QTest::newRow("below 25%") << 300 << 25 << 0;
    QTest::newRow("400%: the largest") << 9600 << 0 << 300;
    QTest::newRow("fit, between 150% and 200%") << 4000 << 200 << 150;
  }
  void stepArithmetic() {
    QFETCH(int, shownWidth);
    QFETCH(int, up);
    QFETCH(int, down);
    auto percent = [](int mode) { return mode < 0 ? 0 : mode == zoom::Zoom100 ? 100 : zoom::StepPercent(mode); };
    QCOMPARE(percent(zoom::StepFrom(shownWidth, 2400, 1)), up);
    QCOMPARE(percent(zoom::StepFrom(shownWidth, 2400, -1)), down);
  }

  // Steps: reductions come from the area average, enlargements are painted
  // pixel by pixel from the page, wherever the view is scrolled to.
  void steps_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("scroll");
    QTest::newRow("25%") << 25 << QPoint(0, 0);
    QTest::newRow("75%") << 75 << QPoint(10, 20);
    QTest::newRow("125%") << 125 << QPoint(3, 5);
    QTest::newRow("200%") << 200 << QPoint(5, 7);
    QTest::newRow("300%") << 300 << QPoint(1001, 2);
    QTest::newRow("400%") << 400 << QPoint(0, 4713);
  }
  void steps() {
    QFETCH(int, percent);
    QFETCH(QPoint, scroll);
    auto view = MakeView(QSize(300, 250));
    const int mode = zoom::ModeOfPercent(percent);
    view->OnZoomBoxSelChange(mode);
    QCOMPARE(view->ZoomMode(), mode);
    const QSize shown(2400 * percent / 100, zoom::MulDivRound(3150, percent, 100));
    QCOMPARE(view->ScrollSize(), shown);
    VerifyRanges(*view);
    view->horizontalScrollBar()->setValue(scroll.x());
    view->verticalScrollBar()->setValue(scroll.y());
    const QImage shot = view->viewport()->grab().toImage();
    if (percent < 100) {
      QCOMPARE(view->ShownBitmap().size(), shown);
      QCOMPARE(view->ShownBitmap(), doc_->PrepareDisplayBitmap(shown.width(), shown.height()));
      return;
    }
    QVERIFY(view->ShownBitmap().isNull());
    const QPoint origin = view->BitmapOrigin();
    for (int y = 0; y < shot.height(); y += 3)
      for (int x = 0; x < shot.width(); ++x) {
        const int px = (x - origin.x()) * 100 / percent, py = (y - origin.y()) * 100 / percent;
        if (shot.pixel(x, y) != PagePixel(px, py))
          QFAIL(qPrintable(QString("screen %1,%2 is not page pixel %3,%4").arg(x).arg(y).arg(px).arg(py)));
      }
  }

  // Ctrl++ / Ctrl+- step from whatever is shown; Ctrl+wheel keeps the page
  // point under the pointer in place.
  void zoomCommands() {
    auto view = MakeView(QSize(600, 600));
    view->SetZoomMode(zoom::FitWindow);  // 457 wide: 19%
    QVERIFY(view->OnCmdMsg(cmd::ZoomIn));
    QCOMPARE(view->ZoomMode(), zoom::ModeOfPercent(25));
    QCOMPARE(host_.zoomBox, zoom::ModeOfPercent(25));
    QVERIFY(view->OnCmdMsg(cmd::ZoomOut));  // nothing below 25%
    CCmdUI down(cmd::ZoomOut);
    QVERIFY(view->OnUpdateCmdUI(down));
    QVERIFY(!down.Enabled());
    for (int i = 0; i < 5; ++i) view->OnCmdMsg(cmd::ZoomIn);
    QCOMPARE(view->ZoomMode(), int(zoom::Zoom100));  // 25, 33, 50, 66, 75, 100
    QCOMPARE(view->ScrollSize(), QSize(2400, 3150));
    // Around the pointer: page point (600, 900) stays under (100, 100).
    view->horizontalScrollBar()->setValue(500);
    view->verticalScrollBar()->setValue(800);
    auto wheel = [&](int delta) {
      QWheelEvent e(QPointF(100, 100), view->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(view->viewport(), &e);
    };
    wheel(120);
    QCOMPARE(view->ZoomMode(), zoom::ModeOfPercent(125));
    QCOMPARE(view->horizontalScrollBar()->value(), 750 - 100);
    QCOMPARE(view->verticalScrollBar()->value(), 1125 - 100);
    wheel(60);  // half a notch: nothing yet
    QCOMPARE(view->ZoomMode(), zoom::ModeOfPercent(125));
    wheel(60);
    QCOMPARE(view->ZoomMode(), zoom::ModeOfPercent(150));
    wheel(-240);
    QCOMPARE(view->ZoomMode(), int(zoom::Zoom100));
    QCOMPARE(view->horizontalScrollBar()->value(), 500);
    QCOMPARE(view->verticalScrollBar()->value(), 800);
    CCmdUI up(cmd::ZoomIn);
    QVERIFY(view->OnUpdateCmdUI(up));
    QVERIFY(up.Enabled());
  }

  void keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("moved");  // from (100, 1000); screen: 540 of 600
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << QPoint(0, -1000);
    QTest::newRow("End") << int(Qt::Key_End) << 0 << QPoint(0, 3150 - 600 - 1000);
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 0 << QPoint(0, 540);
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0 << QPoint(0, -540);
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << QPoint(0, 540);
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << QPoint(0, -540);
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << QPoint(0, 31);
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << QPoint(0, -31);
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << QPoint(24, 0);
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << QPoint(-24, 0);
  }
  void keys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QPoint, moved);
    auto view = MakeView(QSize(800 + V(), 600 + S()));
    view->SetZoomMode(zoom::Zoom100);
    QCOMPARE(view->viewport()->size(), QSize(800, 600));
    view->horizontalScrollBar()->setValue(100);
    view->verticalScrollBar()->setValue(1000);
    QTest::keyClick(view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()),
             QPoint(100, 1000) + moved);
  }

  void dragMovesThePage() {
    auto view = MakeView(QSize(600, 600));
    view->SetZoomMode(zoom::Zoom100);
    QWidget* port = view->viewport();
    QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);
    view->horizontalScrollBar()->setValue(300);
    view->verticalScrollBar()->setValue(400);
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(300, 300));
    QCOMPARE(port->cursor().shape(), Qt::ClosedHandCursor);
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 150), port->mapToGlobal(QPointF(200, 150)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &move);
    QCOMPARE(QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()), QPoint(400, 550));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(200, 150));
    QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);
    // Nothing to move: no hand.
    view->SetZoomMode(zoom::FitWindow);
    QCOMPARE(port->cursor().shape(), Qt::ArrowCursor);
  }

  void contextMenuCopies() {
    auto view = MakeView(QSize(300, 300));
    std::unique_ptr<QMenu> menu(view->CreateContextMenu());
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), QString("&Copy  (Ctrl+C)"));
    QCOMPARE(menu->actions()[1]->text(), QString("Copy &Text  (Ctrl+Shift+C)"));
    QGuiApplication::clipboard()->clear();
    menu->actions()[0]->trigger();
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(kPackedBitmapMime));
  }
};

QTEST_MAIN(ViewTest)
#include "view_test.moc"
