// The report view: zoom arithmetic, the page placed in real view widgets,
// scroll steps, the resize debounce and the context menu.
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "document/page_export.h"
#include "document/pelmora_doc.h"
#include "document/testing_host.h"
#include "view/pelmora_view.h"
#include "view/zoom_math.h"

class ViewTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  TestingHost host_;
  std::unique_ptr<CPelmoraDoc> doc_;

  int V() const { return QScrollBar(Qt::Vertical).sizeHint().width(); }
  int S() const { return QScrollBar(Qt::Horizontal).sizeHint().height(); }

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

  void md_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("result");
    QTest::newRow("3150 x 600 / 2400 rounds up") << 3150 << 600 << 2400 << 788;
    QTest::newRow("2400 x 600 / 3150 rounds down") << 2400 << 600 << 3150 << 457;
    QTest::newRow("half away from zero") << 1 << 1 << 2 << 1;
    QTest::newRow("negative half away from zero") << -1 << 1 << 2 << -1;
    QTest::newRow("64-bit intermediate") << 2000000000 << 3 << 4 << 1500000000;
    QTest::newRow("zero divisor") << 5 << 5 << 0 << 0;
  }
  void md() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, d);
    QFETCH(int, result);
    QCOMPARE(zoom::md(a, b, d), result);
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
    QTest::newRow("width 800x600: less the vertical bar") << 2 << 800 << 600 << 800 - V << zoom::md(3150, 800 - V, 2400);
    QTest::newRow("width, page fits") << 2 << 600 << 800 << 600 << 788;
    QTest::newRow("width wider than the page enlarges") << 2 << 2600 << 4000 << 2600 << 3413;
    QTest::newRow("height 2000x800") << 3 << 2000 << 800 << 610 << 800;
    QTest::newRow("height 300x800: less the horizontal bar") << 3 << 300 << 800 << zoom::md(2400, 800 - S, 3150) << 800 - S;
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
    QTest::newRow("fit width 800x600") << 2 << QSize(800, 600) << QSize(800 - V, zoom::md(3150, 800 - V, 2400)) << false
                                       << true << QPoint(0, 0);
    QTest::newRow("fit height 2000x800") << 3 << QSize(2000, 800) << QSize(610, 800) << false << false << QPoint(695, 0);
    QTest::newRow("fit height 300x800") << 3 << QSize(300, 800) << QSize(zoom::md(2400, 800 - S, 3150), 800 - S)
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
    QCOMPARE(doc_->DisplayBitmap().isNull(), !bitmap.isValid());
    if (bitmap.isValid()) QCOMPARE(doc_->DisplayBitmap().size(), bitmap);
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
      QCOMPARE(doc_->DisplayBitmap().isNull(), setting == 0);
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
    QCOMPARE(doc_->DisplayBitmap().height(), 650);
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

  void contextMenuCopies() {
    auto view = MakeView(QSize(300, 300));
    std::unique_ptr<QMenu> menu(view->CreateContextMenu());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions()[0]->text(), QString("&Copy  (Ctrl+C)"));
    QGuiApplication::clipboard()->clear();
    menu->actions()[0]->trigger();
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(kPackedBitmapMime));
  }
};

QTEST_MAIN(ViewTest)
#include "view_test.moc"
