// SPDX-License-Identifier: Apache-2.0
// The report view moved between screens of device pixel ratio 1 and 2
// without a resize: its zoom, display bitmap and scroll ranges become those
// of a view opened on the new screen, and the page point at the middle of
// the view stays there. Two offscreen screens side by side, the second
// scaled 200% by Qt itself.
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include "document/pelmora_doc.h"
#include "document/testing_host.h"
#include "view/pelmora_view.h"
#include "view/zoom_math.h"

namespace {
// The view in a window of its own, as in the frame's child window: when the
// window changes screens the view keeps its size and gets no resize.
struct Placed {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  CPelmoraView* view;
  Placed(CPelmoraDoc* doc, CViewerHost& host, QScreen* screen, QSize size) {
    view = new CPelmoraView(doc, host, window.get());
    view->setGeometry(QRect(QPoint(0, 0), size));
    window->setFixedSize(size);
    window->setScreen(screen);
    window->move(screen->geometry().topLeft());
    window->show();
  }
  void MoveTo(QScreen* screen) {
    window->windowHandle()->setScreen(screen);
    QCoreApplication::processEvents();
  }
};
}  // namespace

class ViewRatioTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  TestingHost host_;
  std::unique_ptr<CPelmoraDoc> doc_;

  // The page point (in page pixels) shown at the middle of the view.
  static QPointF MiddlePagePoint(const CPelmoraView& view) {
    const QPointF at = QPointF(view.viewport()->rect().center()) - QPointF(view.BitmapOrigin());
    const QSize shown = view.ScrollSize();
    return QPointF(at.x() * 2400 / shown.width(), at.y() * 3150 / shown.height());
  }

 private slots:
  void initTestCase() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens[0]->devicePixelRatio(), 1.0);
    QCOMPARE(screens[1]->devicePixelRatio(), 2.0);
    doc_ = std::make_unique<CPelmoraDoc>(host_, FakeRender);
    QVERIFY(doc_->OnOpenDocument(WriteTestFile(dir_.filePath("r.kxr"), "report")));
  }

  void moveBetweenRatios_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPoint>("scroll");  // where the view is scrolled to on the first screen
    QTest::newRow("fit window") << int(zoom::FitWindow) << QPoint();
    QTest::newRow("fit width") << int(zoom::FitWidth) << QPoint(0, 300);
    QTest::newRow("fit height") << int(zoom::FitHeight) << QPoint();
    QTest::newRow("100%") << int(zoom::Zoom100) << QPoint(700, 1100);
    QTest::newRow("50%") << zoom::ModeOfPercent(50) << QPoint(200, 500);
    QTest::newRow("200%") << zoom::ModeOfPercent(200) << QPoint(1500, 2500);
  }
  void moveBetweenRatios() {
    QFETCH(int, mode);
    QFETCH(QPoint, scroll);
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QSize size(500, 400);
    Placed placed(doc_.get(), host_, screens[0], size);
    CPelmoraView& view = *placed.view;
    QVERIFY(QTest::qWaitForWindowExposed(placed.window.get()));
    view.SetZoomMode(mode);
    view.horizontalScrollBar()->setValue(scroll.x());
    view.verticalScrollBar()->setValue(scroll.y());

    // There and back: 1 to 2, then 2 to 1.
    for (QScreen* to : {screens[1], screens[0]}) {
      const QPointF middle = MiddlePagePoint(view);
      placed.MoveTo(to);
      QCOMPARE(view.devicePixelRatioF(), to->devicePixelRatio());
      QCOMPARE(view.size(), size);
      Placed fresh(doc_.get(), host_, to, size);
      QVERIFY(QTest::qWaitForWindowExposed(fresh.window.get()));
      fresh.view->SetZoomMode(mode);
      QCOMPARE(view.ZoomMode(), mode);
      QCOMPARE(view.ScrollSize(), fresh.view->ScrollSize());
      QCOMPARE(view.ShownBitmap().size(), fresh.view->ShownBitmap().size());
      QCOMPARE(view.viewport()->size(), fresh.view->viewport()->size());
      QCOMPARE(view.horizontalScrollBar()->maximum(), fresh.view->horizontalScrollBar()->maximum());
      QCOMPARE(view.verticalScrollBar()->maximum(), fresh.view->verticalScrollBar()->maximum());
      // Within a view pixel, in page pixels at the coarser of the two scales,
      // unless the page's edge is reached.
      const QPointF now = MiddlePagePoint(view);
      const double tolerance = 2400.0 / std::min(view.ScrollSize().width(), 2400) + 1;
      auto kept = [&](double was, double is, const QScrollBar* bar) {
        return std::abs(is - was) <= tolerance || bar->value() == bar->minimum() || bar->value() == bar->maximum();
      };
      QVERIFY2(kept(middle.x(), now.x(), view.horizontalScrollBar()) && kept(middle.y(), now.y(), view.verticalScrollBar()),
               qPrintable(QStringLiteral("middle (%1, %2) moved to (%3, %4)")
                              .arg(middle.x()).arg(middle.y()).arg(now.x()).arg(now.y())));
      // A page that fits shows as the fresh view shows it, pixel for pixel.
      if (view.horizontalScrollBar()->maximum() == 0 && view.verticalScrollBar()->maximum() == 0)
        QCOMPARE(view.viewport()->grab().toImage(), fresh.view->viewport()->grab().toImage());
    }
  }

  // A move to a screen of the same ratio leaves the zoom alone.
  void sameRatioKeepsTheZoom() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    Placed placed(doc_.get(), host_, screens[0], QSize(500, 400));
    QVERIFY(QTest::qWaitForWindowExposed(placed.window.get()));
    placed.view->SetZoomMode(zoom::FitWindow);
    const int applied = placed.view->ZoomApplications();
    QEvent change(QEvent::ScreenChangeInternal);
    QCoreApplication::sendEvent(placed.view, &change);
    QCOMPARE(placed.view->ZoomApplications(), applied);
  }
};

// Two screens: the offscreen platform reads them from a file, and Qt scales
// the second one 200%.
int main(int argc, char** argv) {
  QTemporaryDir config;
  const QString path = config.filePath(QStringLiteral("screens.json"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(R"({"screens": [{"name": "one", "x": 0, "y": 0, "width": 1280, "height": 1024},)"
                 R"( {"name": "two", "x": 1280, "y": 0, "width": 1280, "height": 1024}]})") < 0)
    return 2;
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
  qputenv("QT_SCREEN_SCALE_FACTORS", "1;2");
  qunsetenv("QT_SCALE_FACTOR");
  QApplication app(argc, argv);
  ViewRatioTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "view_ratio_test.moc"
