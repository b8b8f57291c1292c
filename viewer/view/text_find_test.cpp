// SPDX-License-Identifier: Apache-2.0
// Finding and copying the page's text in a report view: the matcher, the
// find bar on a real report (count, stepping, highlight, scrolling, Escape),
// the text-selection mode and Copy Text; none of it changes the page.
#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include "document/pelmora_doc.h"
#include "document/testing_host.h"
#include "resources/command_ids.h"
#include "view/find_bar.h"
#include "view/pelmora_view.h"
#include "view/text_find.h"

using textfind::FindAll;
using textfind::Match;

namespace {
QByteArray PageHash(const CPelmoraDoc& doc) {
  return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(doc.Pixels()), doc.ImageBytes()),
                                  QCryptographicHash::Sha256);
}
}  // namespace

class TextFindTest : public QObject {
  Q_OBJECT
  TestingHost host_;
  std::unique_ptr<CPelmoraDoc> doc_;

  std::unique_ptr<CPelmoraView> MakeView(QSize size) {
    auto view = std::make_unique<CPelmoraView>(doc_.get(), host_);
    view->resize(size);
    view->show();
    view->OnInitialUpdate();
    return view;
  }

  static void Type(CPelmoraView& view, const QString& text) {
    view.FindBar()->Field()->setText(text);
  }

 private slots:
  void initTestCase() {
    doc_ = std::make_unique<CPelmoraDoc>(host_);
    QVERIFY(doc_->OnOpenDocument(QStringLiteral(PELMORA_SAMPLES_DIR "/arterial.kxr")));
    QVERIFY(!doc_->Text().texts.empty());
  }

  void matcher_data() {
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("bounds");  // begin, end of each match
    QTest::newRow("case") << "Left ICA occlusion\n" << "OCCLUSION" << QList<int>{9, 18};
    QTest::newRow("every, not overlapping") << "aaaa" << "aa" << QList<int>{0, 2, 2, 4};
    QTest::newRow("blank run matches gap and line break") << "PVR    Amp\nmm" << "pvr amp mm"
                                                          << QList<int>{0, 13};
    QTest::newRow("blank needs a blank") << "PVRAmp" << "pvr amp" << QList<int>{};
    QTest::newRow("query blanks at the ends") << "a b" << "  b  " << QList<int>{2, 3};
    QTest::newRow("only blanks") << "a b" << "   " << QList<int>{};
    QTest::newRow("accented") << QString::fromUtf8("Écho é") << QString::fromUtf8("é") << QList<int>{0, 1, 5, 6};
    QTest::newRow("not found") << "abc" << "abd" << QList<int>{};
  }
  void matcher() {
    QFETCH(QString, reading);
    QFETCH(QString, query);
    QFETCH(QList<int>, bounds);
    const QList<uint> ucs = reading.toUcs4();
    const std::u32string text(ucs.begin(), ucs.end());
    std::vector<Match> want;
    for (int i = 0; i + 1 < bounds.size(); i += 2) want.push_back({uint32_t(bounds[i]), uint32_t(bounds[i + 1])});
    QCOMPARE(FindAll(text, query), want);
  }

  void stepWraps() {
    QCOMPARE(textfind::Step(-1, 0, 1), -1);
    QCOMPARE(textfind::Step(-1, 3, 1), 0);
    QCOMPARE(textfind::Step(-1, 3, -1), 2);
    QCOMPARE(textfind::Step(2, 3, 1), 0);
    QCOMPARE(textfind::Step(0, 3, -1), 2);
  }

  // The find bar on the arterial sample: the word is found where the page
  // draws it, counted, stepped through, scrolled into view and highlighted
  // on the screen only.
  void findBarOnARealPage() {
    const QByteArray before = PageHash(*doc_);
    auto view = MakeView(QSize(900, 700));
    QVERIFY(view->OnCmdMsg(cmd::FindInReport));
    QVERIFY(view->FindBarVisible());
    QVERIFY(view->FindBar()->geometry().top() >= view->viewport()->geometry().bottom());
    QLabel* position = view->FindBar()->findChild<QLabel*>(QStringLiteral("findPosition"));
    QVERIFY(position);

    Type(*view, QStringLiteral("occlusion"));
    QCOMPARE(position->text(), QStringLiteral("1 of 1"));
    // The interpretation sits near the bottom of the page: the view scrolled there.
    const std::vector<QRect> rects = view->Text().MatchRects(0);
    QCOMPARE(rects.size(), size_t(1));
    QVERIFY(rects[0].top() > 2700);
    QCOMPARE(rects[0].height(), 50);
    const QRect shown = view->PageToViewport(rects[0]);
    QVERIFY(view->viewport()->rect().contains(shown));
    // Highlighted on the screen, not in the page.
    const QImage screen = view->viewport()->grab().toImage();
    const QPoint inside = shown.center();
    const QRgb page = doc_->PageRegion(QRect(rects[0].center(), QSize(1, 1))).pixel(0, 0);
    QVERIFY(screen.pixel(inside * screen.devicePixelRatio()) != page);

    Type(*view, QStringLiteral("MM"));
    const int count = view->Text().Count();
    QVERIFY(count >= 8);
    QCOMPARE(position->text(), QStringLiteral("1 of %1").arg(count));
    QVERIFY(view->OnCmdMsg(cmd::FindNext));
    QCOMPARE(position->text(), QStringLiteral("2 of %1").arg(count));
    QVERIFY(view->OnCmdMsg(cmd::FindPrevious));
    QVERIFY(view->OnCmdMsg(cmd::FindPrevious));
    QCOMPARE(position->text(), QStringLiteral("%1 of %1").arg(count));

    Type(*view, QStringLiteral("no such word"));
    QCOMPARE(position->text(), QStringLiteral("not found"));

    // Escape closes the bar and its highlights.
    QTest::keyClick(view->FindBar()->Field(), Qt::Key_Escape);
    QVERIFY(!view->FindBarVisible());
    QCOMPARE(view->Text().Count(), 0);
    QCOMPARE(PageHash(*doc_), before);
  }

  // Matches keep their place on the page at every zoom.
  void highlightFollowsTheZoom() {
    auto view = MakeView(QSize(800, 600));
    view->OnCmdMsg(cmd::FindInReport);
    Type(*view, QStringLiteral("interpretation"));
    QCOMPARE(view->Text().Count(), 1);
    const QRect page = view->Text().MatchRects(0)[0];
    for (int mode : {zoom::FitWindow, zoom::FitWidth, zoom::Zoom100}) {
      view->SetZoomMode(mode);
      const QRect shown = view->PageToViewport(page);
      const double scale = double(view->ScrollSize().width()) / doc_->Width();
      QVERIFY(std::abs(shown.width() - page.width() * scale) <= 1.0);
      QVERIFY(std::abs(shown.height() - page.height() * scale) <= 1.0);
    }
    // In a fit mode the page fits the area above the bar.
    view->SetZoomMode(zoom::FitWindow);
    QVERIFY(view->ScrollSize().height() <= view->viewport()->height());
  }

  // Copy Text: the whole page's text without a selection, the texts a drag
  // touched in the selection mode; Ctrl+C stays the page picture's.
  void selectAndCopyText() {
    const QByteArray before = PageHash(*doc_);
    auto view = MakeView(QSize(1000, 800));
    view->SetZoomMode(zoom::Zoom100);
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
    QVERIFY(view->OnCmdMsg(cmd::EditCopyText));
    const QString whole = QGuiApplication::clipboard()->text();
    QVERIFY(whole.contains(QStringLiteral("HARTMANN, WALTER J")));
    QVERIFY(whole.contains(QStringLiteral("occlusion")));

    QVERIFY(view->OnCmdMsg(cmd::SelectText));
    QVERIFY(view->SelectingText());
    // A drag over the first head line: "Name:" and the patient's name.
    const QRect line = view->PageToViewport(QRect(0, 0, 1100, 50));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, line.topLeft() + QPoint(5, 10));
    QTest::mouseMove(view->viewport(), line.topLeft() + QPoint(line.width() - 5, 30));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, line.topLeft() + QPoint(line.width() - 5, 30));
    QVERIFY(view->Text().HasSelection());
    QVERIFY(view->OnCmdMsg(cmd::EditCopyText));
    const QString selected = QGuiApplication::clipboard()->text();
    QVERIFY2(selected.contains(QStringLiteral("HARTMANN")), qPrintable(selected));
    QVERIFY2(!selected.contains(QStringLiteral("occlusion")), qPrintable(selected));

    // Leaving the mode drops the selection; a drag moves the page again.
    QVERIFY(view->OnCmdMsg(cmd::SelectText));
    QVERIFY(!view->Text().HasSelection());
    QCOMPARE(PageHash(*doc_), before);
  }
};

QTEST_MAIN(TextFindTest)
#include "text_find_test.moc"
