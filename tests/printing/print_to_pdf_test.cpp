// SPDX-License-Identifier: Apache-2.0
// pelmora --print-to OUT.pdf REPORT: the sample printed with the stored
// margins and scale, its one page turned back into pixels with pdftoppm.
// The page must sit where the print rectangle says, at its size, and show
// the rendered page.
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <vector>

#include "page/page_files.h"
#include "pelmora/render.h"

namespace {

constexpr int kPdfDpi = 600;     // the resolution --print-to prints at
constexpr int kCheckDpi = 100;   // the resolution the PDF is turned back at

// The sample rendered as the viewer shows it, top-down RGB; null when the
// renderer cannot render it.
QImage RenderSample(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  std::vector<uint8_t> raster(pelmora::kColourRasterBytes);
  if (pelmora::RenderPage(raster.data(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                          static_cast<uint32_t>(bytes.size()), 1) != pelmora::kStatusOk)
    return {};
  QImage page(pelmora::kPageWidth, pelmora::kPageHeight, QImage::Format_RGB32);
  for (int y = 0; y < pelmora::kPageHeight; ++y) {
    const uint8_t* row = raster.data() + size_t(pelmora::kPageHeight - 1 - y) * pelmora::kColourRowBytes;
    auto* out = reinterpret_cast<QRgb*>(page.scanLine(y));
    for (int x = 0; x < pelmora::kPageWidth; ++x) {
      const uint8_t v = row[x] < pelmora::page::kColourColours ? row[x] : 0;
      const pelmora::page::Rgb c = pelmora::page::kColorPalette[v];
      out[x] = qRgb(c.red, c.green, c.blue);
    }
  }
  return page;
}

bool Ink(QRgb c) { return qGray(c) < 160; }

QRect InkBox(const QImage& image) {
  int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (!Ink(row[x])) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Pearson correlation of the grey levels of two images of one size.
double Correlation(const QImage& a, const QImage& b) {
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  const double n = double(a.width()) * a.height();
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const double u = qGray(a.pixel(x, y)), v = qGray(b.pixel(x, y));
      sa += u, sb += v, saa += u * u, sbb += v * v, sab += u * v;
    }
  const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
  return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

// Writes the printing settings where the viewer started with this home
// reads them.
// The viewer's environment: a home of its own, no display, and a locale
// whose default paper is Letter.
QProcessEnvironment ViewerEnvironment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/.config");
  env.insert("XDG_DATA_HOME", home + "/.local/share");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("LC_ALL", "en_US.UTF-8");
  return env;
}

void StoreSettings(const QString& home, int left, int top, int scaleX, int scaleY) {
  QSettings s(home + "/.config/Holvard/Pelmora.conf", QSettings::IniFormat);
  s.beginGroup("options");
  s.setValue("page.left", left);
  s.setValue("page.top", top);
  s.setValue("print.scalex", scaleX);
  s.setValue("print.scaley", scaleY);
}

}  // namespace

class PrintToPdfTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void pageSitsInItsPrintRect_data();
  void pageSitsInItsPrintRect();
  void refusedReportWritesNoFile();
  void pageThatDoesNotFitIsNamedInAWarning();

 private:
  QImage page_;
};

void PrintToPdfTest::initTestCase() {
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("pdftoppm is not installed");
  page_ = RenderSample(PELMORA_SAMPLES_DIR "/arterial.kxr");
  if (page_.isNull() || InkBox(page_).isNull()) QSKIP("the renderer cannot render the sample yet");
}

void PrintToPdfTest::pageSitsInItsPrintRect_data() {
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("top");
  QTest::addColumn<int>("scaleX");
  QTest::addColumn<int>("scaleY");
  QTest::addColumn<QRect>("printRect");  // at 600 pixels per inch; a PDF page has no unprintable border
  QTest::newRow("defaults") << 250 << 250 << 10000 << 10000 << QRect(150, 150, 4800, 6300);
  QTest::newRow("margins 0.5 and 0.75 inch, 60% x 50%") << 500 << 750 << 6000 << 5000 << QRect(300, 450, 2880, 3150);
}

void PrintToPdfTest::pageSitsInItsPrintRect() {
  QFETCH(int, left);
  QFETCH(int, top);
  QFETCH(int, scaleX);
  QFETCH(int, scaleY);
  QFETCH(QRect, printRect);
  QTemporaryDir home;
  StoreSettings(home.path(), left, top, scaleX, scaleY);
  const QString pdf = home.filePath("out.pdf");

  QProcess viewer;
  viewer.setProcessEnvironment(ViewerEnvironment(home.path()));
  viewer.start(PELMORA_VIEWER_PATH, {"--print-to", pdf, PELMORA_SAMPLES_DIR "/arterial.kxr"});
  QVERIFY(viewer.waitForFinished(120000));
  const QByteArray err = viewer.readAllStandardError();
  QVERIFY2(viewer.exitStatus() == QProcess::NormalExit && viewer.exitCode() == 0, err.constData());
  QVERIFY2(!err.contains("warning"), err.constData());  // the page fits

  // The scale is stored again as the page is prepared.
  QSettings after(home.path() + "/.config/Holvard/Pelmora.conf", QSettings::IniFormat);
  QCOMPARE(after.value("options/print.scalex").toInt(), scaleX);
  QCOMPARE(after.value("options/print.scaley").toInt(), scaleY);

  QCOMPARE(QProcess::execute("pdftoppm", {"-r", QString::number(kCheckDpi), "-png", pdf, home.filePath("page")}), 0);
  const QStringList pages = QDir(home.path()).entryList({"page*.png"});
  QCOMPARE(pages.size(), 1);
  const QImage printed = QImage(home.filePath(pages[0])).convertToFormat(QImage::Format_RGB32);
  QCOMPARE(printed.size(), QSize(850, 1100));  // one US Letter page

  // PrintRect in the pixels of the check, and the page reduced to its size:
  // the printed ink must lie where the reduced page has it...
  const auto toCheck = [](int v) { return qRound(double(v) * kCheckDpi / kPdfDpi); };
  const QRect area(toCheck(printRect.left()), toCheck(printRect.top()), toCheck(printRect.width()),
                   toCheck(printRect.height()));
  const QImage reduced = page_.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QRect want = InkBox(reduced).translated(area.topLeft());
  const QRect got = InkBox(printed);
  const auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
  QVERIFY2(close(got.left(), want.left()) && close(got.top(), want.top()) && close(got.right(), want.right()) &&
               close(got.bottom(), want.bottom()),
           qPrintable(QString("ink at %1,%2 %3x%4, expected %5,%6 %7x%8")
                          .arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())
                          .arg(want.x()).arg(want.y()).arg(want.width()).arg(want.height())));

  // ...and show the page there.
  const QImage seen = printed.copy(area);
  // Compared a little blurred: the two reductions treat hairlines differently.
  const QSize coarse = area.size() / 4;
  const double r = Correlation(seen.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                               reduced.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  QVERIFY2(r > 0.9, qPrintable(QString("correlation with the page %1").arg(r)));
}

void PrintToPdfTest::refusedReportWritesNoFile() {
  QTemporaryDir home;
  QFile bad(home.filePath("bad.kxr"));
  QVERIFY(bad.open(QIODevice::WriteOnly));
  bad.write("not a report");
  bad.close();
  // A FIFO without a writer is refused at once instead of waited on.
  const QString fifo = home.filePath("fifo.kxr");
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The message names the report and says why on a line of its own.
  for (const auto& [report, reason] : {std::pair{bad.fileName(), QStringLiteral("too short to be a report")},
                                       std::pair{fifo, QStringLiteral("not a regular file")}}) {
    QProcess viewer;
    viewer.setProcessEnvironment(ViewerEnvironment(home.path()));
    viewer.start(PELMORA_VIEWER_PATH, {"--print-to", home.filePath("out.pdf"), report});
    QVERIFY2(viewer.waitForFinished(120000), qPrintable(report));
    QCOMPARE(viewer.exitCode(), 1);
    const QString err = QString::fromUtf8(viewer.readAllStandardError());
    QVERIFY2(err.contains("There was an error loading this document:\n" + report + "\n" + reason + "\n"), qPrintable(err));
    QVERIFY(!QFile::exists(home.filePath("out.pdf")));
  }
}

void PrintToPdfTest::pageThatDoesNotFitIsNamedInAWarning() {
  // One inch from the top at true size: the bottom half inch of the page
  // falls past the bottom edge of a Letter sheet (the bottom margin does not
  // count).
  QTemporaryDir home;
  StoreSettings(home.path(), 250, 1000, 10000, 10000);
  QProcess viewer;
  viewer.setProcessEnvironment(ViewerEnvironment(home.path()));
  const QString report = PELMORA_SAMPLES_DIR "/arterial.kxr";
  viewer.start(PELMORA_VIEWER_PATH, {"--print-to", home.filePath("out.pdf"), report});
  QVERIFY(viewer.waitForFinished(120000));
  const QString err = QString::fromUtf8(viewer.readAllStandardError());
  QCOMPARE(viewer.exitCode(), 0);
  QVERIFY2(err.contains("pelmora: warning: " + report + ": The page does not fit on Letter") &&
               err.contains("0.5\" too tall"),
           qPrintable(err));
  QVERIFY(QFile::exists(home.filePath("out.pdf")));
}

QTEST_GUILESS_MAIN(PrintToPdfTest)
#include "print_to_pdf_test.moc"
