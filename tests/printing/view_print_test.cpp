// SPDX-License-Identifier: Apache-2.0
// The report view's printing hooks in the print loop: the print rectangle
// they compute, the scale they store, the page they draw, and the message
// of a job that cannot start.
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "document/pelmora_doc.h"
#include "document/testing_host.h"
#include "printing/print_job.h"
#include "printing/print_settings.h"
#include "resources/command_ids.h"
#include "view/pelmora_view.h"

namespace {

// Host and settings store in one object: the settings live in memory, and each save also leaves a
// line in writes, so a test can check what was stored, how often and in which order.
class PrintingHost : public TestingHost, public printing::PrintSettingsStore {
 public:
  printing::PrintSettingsStore* PrintStore() override { return this; }
  printing::PrintSettings Settings() const override { return settings; }
  void SavePageMargins(int l, int t, int r, int b) override {
    settings.marginLeft = l, settings.marginTop = t, settings.marginRight = r, settings.marginBottom = b;
    writes << "margins";
  }
  void SavePrintScale(int x, int y) override {
    settings.scaleX = x, settings.scaleY = y;
    writes << QStringLiteral("scale %1 %2").arg(x).arg(y);
  }
  printing::PrintSettings settings;
  QStringList writes;
};

}  // namespace

// Qt Test runs init before and cleanup after each test function, so each test starts with fresh
// settings and empty logs; only the temporary folder is shared.
class ViewPrintTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    host_ = std::make_unique<PrintingHost>();
    doc_ = std::make_unique<CPelmoraDoc>(*host_, FakeRender);
    QVERIFY(doc_->OnOpenDocument(WriteTestFile(dir_.filePath("r.kxr"), "report")));
    doc_->SetPathName(dir_.filePath("r.kxr"));
    view_ = std::make_unique<CPelmoraView>(doc_.get(), *host_);
  }
  void cleanup() {
    // The view holds a pointer to the document and goes first; the host, which both refer to,
    // outlives them until the next init replaces it.
    view_.reset();
    doc_.reset();
  }
  void hooksPlaceAndDrawThePage();
  void jobThatCannotStartShowsItsMessage();

 private:
  QTemporaryDir dir_;
  std::unique_ptr<PrintingHost> host_;
  std::unique_ptr<CPelmoraDoc> doc_;
  std::unique_ptr<CPelmoraView> view_;
};

void ViewPrintTest::hooksPlaceAndDrawThePage() {
  // Margins are in thousandths of an inch: at 600 dots per inch, 500 gives 300 dots from the left
  // and 1000 gives 600 from the top, as checked below.
  host_->settings.marginLeft = 500;
  host_->settings.marginTop = 1000;
  const QString pdf = dir_.filePath("view.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setOutputFileName(pdf);
  printing::PrintInfo info;
  info.direct = true;
  info.pageWidth = doc_->Width();
  info.pageHeight = doc_->Height();
  // 10000 stands for true size, so 5000 halves the page in both directions.
  info.scaleX = 5000;
  info.scaleY = 5000;
  QString error;
  QCOMPARE(printing::RunPrintLoop(nullptr, printer, info, *view_, &error), printing::PrintResult::Printed);
  // 2400 x 3150 dots at 600 per inch make a page of 4 x 5.25 inches.
  QCOMPARE(view_->printRect.width, 2400);
  QCOMPARE(view_->printRect.height, 3150);
  QCOMPARE(view_->printRect.left, 300);
  QCOMPARE(view_->printRect.top, 600);
  // Exactly one entry: the job stores its scale once and leaves the stored margins alone.
  QCOMPARE(host_->writes, QStringList{"scale 5000 5000"});
  QVERIFY(host_->messages.isEmpty());

  // The skip comes after the checks that need no outside tool, so those still run without
  // pdftoppm.
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("pdftoppm is not installed");
  QCOMPARE(QProcess::execute("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, dir_.filePath("view")}), 0);
  const QImage page(dir_.filePath("view.png"));
  QCOMPARE(page.size(), QSize(850, 1100));
  // The test page is dotted in its top half only: ink from the margins on,
  // over half the printed height.
  int top = -1, bottom = -1, left = page.width();
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 250) {
        // Rows are visited from the top down, so the first inked row is the top and the last one
        // seen is the bottom.
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
      }
  // At 100 dots per inch the margins fall at column 50 and row 100. A blank page fails too, since
  // top is then still -1.
  QVERIFY2(qAbs(left - 50) <= 1 && qAbs(top - 100) <= 1, qPrintable(QString("ink from %1,%2").arg(left).arg(top)));
  // The printed height of 5.25 inches is 525 rows here, and its upper half ends about 262 rows
  // below the top margin.
  QVERIFY2(qAbs(bottom - (100 + 262)) <= 2, qPrintable(QString("ink to row %1").arg(bottom)));
}

void ViewPrintTest::jobThatCannotStartShowsItsMessage() {
  if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("a default printer exists; it would really print");
  // The command counts as handled even though the job fails; the failure reaches the user through
  // the host's message.
  QVERIFY(view_->OnCmdMsg(cmd::FilePrintDirect));
  QCOMPARE(host_->messages.size(), 1);
  QCOMPARE(host_->messages[0].first, QStringLiteral("Could not start print job."));
  QVERIFY(host_->writes.isEmpty());  // no page was prepared
}

QTEST_MAIN(ViewPrintTest)
#include "view_print_test.moc"
