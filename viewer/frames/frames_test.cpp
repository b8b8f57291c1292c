// The main frame, offscreen: where new document windows go, and how commands
// reach a document whose view takes none itself.
#include <QMdiArea>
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
