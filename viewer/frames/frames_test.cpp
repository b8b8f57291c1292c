// SPDX-License-Identifier: Apache-2.0
// The main frame, offscreen: where new document windows go, and how commands
// reach a document whose view takes none itself.
#include <QMdiArea>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QtTest>

#include "document/document.h"
#include "frames/child_frame.h"
#include "frames/main_frame.h"
#include "resources/command_ids.h"

namespace {

class FakeApp : public CFrameHost {
 public:
  QList<int> commands;
  QStringList RecentFileList() const override { return {}; }
  void OpenDroppedFiles(const QStringList&) override {}
  bool OnCmdMsg(int id) override {
    commands.append(id);
    return id == cmd::AppAbout;
  }
  bool OnUpdateCmdUI(CCmdUI& ui) override { return ui.Id() == cmd::AppAbout; }
};

}  // namespace

class FramesTest : public QObject {
  Q_OBJECT
  FakeApp app_;
  QList<CDocument*> docs_;

  CChildFrame* Add(CMainFrame& frame) {
    auto* doc = new CDocument;
    docs_.append(doc);
    auto* child = new CChildFrame(doc, new QWidget);
    frame.AddChild(child);
    frame.ActivateChild(child);
    return child;
  }

  static int Step(const CChildFrame* child) {
    QStyleOptionTitleBar option;
    option.initFrom(child);
    return std::max(8, child->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, child));
  }

 private slots:
  void cleanup() {
    qDeleteAll(docs_);
    docs_.clear();
  }

  void newWindowsCascade() {
    CMainFrame frame(app_);
    QVERIFY(frame.OnCreate());
    frame.resize(900, 700);
    frame.show();
    QList<CChildFrame*> children;
    for (int i = 0; i < 3; ++i) children.append(Add(frame));
    const int s = Step(children[0]);
    QCOMPARE(children[0]->pos(), QPoint(0, 0));
    QCOMPARE(children[1]->pos(), QPoint(s, s));
    QCOMPARE(children[2]->pos(), QPoint(2 * s, 2 * s));
    // A quarter of the area is left beside each window: the cascade starts
    // again at the top left before a window would reach past the area.
    const QSize area = frame.MdiArea()->viewport()->size();
    const int fits = (std::min(area.width() - children[0]->width(), area.height() - children[0]->height())) / s;
    for (int i = 3; i <= fits; ++i) QCOMPARE(Add(frame)->pos(), QPoint(i * s, i * s));
    QCOMPARE(Add(frame)->pos(), QPoint(0, 0));
    QCOMPARE(Add(frame)->pos(), QPoint(s, s));
    // The only window is at the top left again.
    frame.MdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Add(frame)->pos(), QPoint(0, 0));
  }

  // Window > Cascade keeps a useful size: each window gets the share of the
  // area a new window gets, one title bar further down and right, the
  // active one in front; a maximised window is restored for it.
  void cascadeKeepsAUsefulWindowSize_data() {
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<int>("windows");
    QTest::newRow("3 windows") << QSize(900, 700) << 3;
    QTest::newRow("10 in 1400 x 1000") << QSize(1400, 1000) << 10;
  }
  void cascadeKeepsAUsefulWindowSize() {
    QFETCH(QSize, frameSize);
    QFETCH(int, windows);
    CMainFrame frame(app_);
    QVERIFY(frame.OnCreate());
    frame.resize(frameSize);
    frame.show();
    QList<CChildFrame*> children;
    for (int i = 0; i < windows; ++i) children.append(Add(frame));
    // Moved and resized by hand, one of them maximised, another active.
    for (CChildFrame* c : children) c->setGeometry(200, 150, 262, 208);
    children[1]->showMaximized();
    frame.ActivateChild(children[0]);
    QVERIFY(frame.RouteCommand(cmd::WindowCascade));
    const QSize area = frame.MdiArea()->contentsRect().size();
    const QSize share(area.width() * 3 / 4, area.height() * 3 / 4);
    const int s = Step(children[0]);
    QSet<QPoint> places;
    for (CChildFrame* c : children) {
      QVERIFY(!c->isMaximized());
      QCOMPARE(c->size(), share);
      QVERIFY(QRect(QPoint(0, 0), frame.MdiArea()->viewport()->size()).contains(c->geometry()));
      QCOMPARE(c->pos().x(), c->pos().y());
      QCOMPARE(c->pos().x() % s, 0);
      places.insert(c->pos());
    }
    QCOMPARE(places.size(), std::min<qsizetype>(windows, std::min(area.width() - share.width(), area.height() - share.height()) / s + 1));
    // The active window is in front, at the last place of the cascade.
    QCOMPARE(frame.ActiveChild(), children[0]);
    QCOMPARE(frame.MdiArea()->subWindowList(QMdiArea::StackingOrder).last(), children[0]);
  }

  void documentTakesTheCommandsOfAPlainView() {
    CMainFrame frame(app_);
    QVERIFY(frame.OnCreate());
    frame.show();
    Add(frame);
    QSignalSpy close(docs_.last(), &CDocument::CloseRequested);
    frame.UpdateCmdUI();
    QVERIFY(frame.Action(cmd::FileClose)->isEnabled());
    QVERIFY(frame.Action(cmd::AppAbout)->isEnabled());
    QVERIFY(!frame.Action(cmd::EditCopy)->isEnabled());
    QVERIFY(frame.RouteCommand(cmd::FileClose));
    QCOMPARE(close.count(), 1);
    // What the document does not know goes on to the application.
    QVERIFY(frame.RouteCommand(cmd::AppAbout));
    QVERIFY(!frame.RouteCommand(cmd::EditCopy));
    QCOMPARE(app_.commands, (QList<int>{cmd::AppAbout, cmd::EditCopy}));
  }
};

QTEST_MAIN(FramesTest)
#include "frames_test.moc"
