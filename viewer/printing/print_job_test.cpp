// SPDX-License-Identifier: Apache-2.0
// The print job: placement of the page on a PDF printer, turned back into
// pixels with pdftoppm, the dialog's Cancel, and a job that cannot start.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "printing/print_dialog.h"
#include "printing/print_job.h"
#include "printing/print_progress.h"
#include "printing/print_settings.h"

using namespace printing;

namespace {

// Settings kept in memory, with every write recorded.
class MemoryStore : public PrintSettingsStore {
 public:
  // Starts from the settings given, or from PrintSettings' own defaults, which the tests below
  // take to be margins of 250 and a scale of 10000.
  explicit MemoryStore(PrintSettings s = {}) : s_(s) {}
  PrintSettings Settings() const override { return s_; }
  void SavePageMargins(int l, int t, int r, int b) override {
    s_.marginLeft = l, s_.marginTop = t, s_.marginRight = r, s_.marginBottom = b;
    writes << "margins";
  }
  // Each write is kept in call order with its values, so a test that compares the whole list also
  // notices a second write or an unexpected "margins".
  void SavePrintScale(int x, int y) override {
    s_.scaleX = x, s_.scaleY = y;
    writes << QStringLiteral("scale %1 %2").arg(x).arg(y);
  }
  QStringList writes;

 private:
  PrintSettings s_;
};

// A black page with a red square of one inch in its top-left corner.
QImage TestPage() {
  // Indexed8 holds one byte per pixel, so the memset of 300 bytes below covers 300 pixels. At 300
  // per inch the page measures 8 by 10.5 inches, from which the expected rectangles in the tests
  // follow.
  QImage page(2400, 3150, QImage::Format_Indexed8);
  page.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
  page.fill(0);
  for (int y = 0; y < 300; ++y) memset(page.scanLine(y), 1, 300);
  return page;
}

// The hooks as a report view has them.
class ViewHooks : public PrintHooks {
 public:
  // Only references are kept, so the page and the store must outlive the hooks.
  ViewHooks(const QImage& page, PrintSettingsStore& store) : page_(page), store_(store) {}
  bool OnPreparePrinting(QPrinter& printer, PrintInfo& info) override {
    return PreparePrinting(parent, printer, info);
  }
  void OnPrepareDC(QPrinter& printer, PrintInfo& info) override {
    // OnDraw takes its rectangle from here, so this hook has to run first. The count lets a test
    // tell that the page was prepared once, or not at all when the job never started.
    rect = PreparePrinterPage(printer, info, store_);
    ++prepared;
  }
  void OnDraw(QPainter& painter, PrintInfo&) override {
    // Runs in the middle of the job, while the progress window is still up, which is the one
    // moment a test can look at it.
    if (whileDrawing) whileDrawing();
    DrawPage(painter, page_, rect);
  }
  QWidget* parent = nullptr;
  std::function<void()> whileDrawing;
  PrintRectangle rect;
  int prepared = 0;

 private:
  const QImage& page_;
  PrintSettingsStore& store_;
};

// The caller owns the printer. Resolution and paper are fixed here, so the print rectangles can be
// stated in pixels at 600 per inch on Letter, whatever the default paper is.
QPrinter* PdfPrinter(const QString& path) {
  auto* p = new QPrinter(QPrinter::HighResolution);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setResolution(600);
  p->setPageSize(QPageSize(QPageSize::Letter));
  p->setOutputFileName(path);
  return p;
}

// The pages of a PDF at 100 pixels per inch.
QList<QImage> Rasterise(const QString& pdf) {
  // pdftoppm adds a page number and ".png" to this prefix, and the name filter below finds the
  // images by it. A failed conversion simply gives an empty list, so callers check the number of
  // pages before they use the first.
  const QString prefix = pdf + QStringLiteral(".page");
  QProcess::execute(QStringLiteral("pdftoppm"), {"-r", "100", "-png", pdf, prefix});
  QList<QImage> pages;
  const QFileInfo info(pdf);
  for (const QString& f : QDir(info.absolutePath()).entryList({info.fileName() + ".page*.png"}, QDir::Files, QDir::Name))
    pages << QImage(info.absolutePath() + "/" + f);
  return pages;
}

// The bounding box of the pixels that satisfy `ink`.
QRect Box(const QImage& image, const std::function<bool(QRgb)>& ink) {
  // Uniting with a null rectangle gives the other one, so the first matching pixel starts the box.
  // Without a match the box stays null.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (ink(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

// The limit is about half of white's 765. Pure red sums to 255 and counts as dark too, so the
// page's box includes the red square in its corner.
bool Dark(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) < 384; }
// The limits on green and blue keep white out, the one on red keeps black out.
bool Red(QRgb c) { return qRed(c) > 128 && qGreen(c) < 100 && qBlue(c) < 100; }

// Each side within one pixel: the edges are smoothed.
bool Near(const QRect& got, const QRect& want) {
  // Edges are compared instead of sizes, so a box that is shifted by two pixels fails even if its
  // width and height are right.
  return qAbs(got.left() - want.left()) <= 1 && qAbs(got.top() - want.top()) <= 1 &&
         qAbs(got.right() - want.right()) <= 1 && qAbs(got.bottom() - want.bottom()) <= 1;
}

// Call this before the code that opens the dialog: the timer fires in the dialog's own event loop.
// The callback has to close the dialog, or the call that opened it does not return. Locals it
// captures by reference must still exist then.
void WhenModalShows(std::function<void(QWidget&)> user) {
  QTimer::singleShot(0, [user] {
    QWidget* w = QApplication::activeModalWidget();
    QVERIFY(w);
    user(*w);
  });
}

// Selecting everything first makes the typed text replace the old value. Real key events are sent
// so that the field reacts as it does to a user, which setText would not ensure.
void TypeInto(QWidget* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
}

}  // namespace

class PrintJobTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // A skip in initTestCase skips all the tests of the class.
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("pdftoppm is not installed");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void defaultPaperFollowsTheLocale_data();
  void defaultPaperFollowsTheLocale();
  void dialogProposesTheDefaultPaperAndAFileName();
  void pageThatDoesNotFitItsPaperGivesAWarning();
  void pageLandsAtTheMarginsWithItsPrintRect_data();
  void pageLandsAtTheMarginsWithItsPrintRect();
  void dialogOkTakesTheScaleAndShowsProgress();
  void dialogCancelStoresAndPrintsNothing();
  void jobThatCannotStartStoresNothing();
  void onlyRegularFilesAreReplaced();
};

// The pixel sizes follow from the paper: Letter is 8.5 by 11 inches, hence 850 by 1100. A4 is 595
// by 842 points, which makes 826.4 by 1169.4 pixels, rounded up to 827 by 1170.
void PrintJobTest::defaultPaperFollowsTheLocale_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<int>("paper");
  QTest::addColumn<QSize>("pixels");  // the PDF page at 100 pixels per inch
  QTest::newRow("United States") << QLocale(QLocale::English, QLocale::UnitedStates) << int(QPageSize::Letter)
                                 << QSize(850, 1100);
  // Canada measures in metric units but uses Letter, so the unit system alone cannot decide the
  // paper.
  QTest::newRow("Canada") << QLocale(QLocale::French, QLocale::Canada) << int(QPageSize::Letter) << QSize(850, 1100);
  QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << int(QPageSize::A4) << QSize(827, 1170);
  // British units are not US units: this row must give A4 although the locale is not plainly
  // metric.
  QTest::newRow("United Kingdom") << QLocale(QLocale::English, QLocale::UnitedKingdom) << int(QPageSize::A4)
                                  << QSize(827, 1170);
}

void PrintJobTest::defaultPaperFollowsTheLocale() {
  QFETCH(QLocale, locale);
  QFETCH(int, paper);
  QFETCH(QSize, pixels);
  if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("a default printer decides the paper here");
  QLocale::setDefault(locale);
  const QPageSize::PageSizeId got = DefaultPaperSize().id();
  QTemporaryDir dir;
  MemoryStore store;
  QString error;
  QCOMPARE(PrintToPdf(TestPage(), dir.filePath("p.pdf"), store, &error), 0);
  const QList<QImage> pages = Rasterise(dir.filePath("p.pdf"));
  // Put back before the comparisons below, because a failing one returns at once and later tests
  // count on the US locale.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QCOMPARE(int(got), paper);
  QCOMPARE(pages.size(), 1);
  QCOMPARE(pages[0].size(), pixels);
}

void PrintJobTest::dialogProposesTheDefaultPaperAndAFileName() {
  QTemporaryDir dir;
  MemoryStore store;
  const QImage page = TestPage();
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(DefaultPaperSize());
  ViewHooks hooks(page, store);
  PrintInfo info;
  info.documentTitle = QStringLiteral("arterial.kxr");
  info.saveFolder = dir.path();
  // The top margin of 1 inch makes the page too tall: 1 + 10.5 + 0.25 inches is 11.75, more than
  // the 11 of Letter and also more than the 11.69 of A4.
  info.margins = {250, 1000, 250, 250};
  QString fileName, fitLine, paperName;
  // The texts are copied out while the dialog is open and compared after the loop. A failed
  // comparison in here would leave only the lambda, with the dialog still waiting.
  WhenModalShows([&](QWidget& w) {
    auto* dlg = qobject_cast<CMyPrintDlg*>(&w);
    QVERIFY(dlg);
    // If the field is missing, fileName stays empty and the comparison below fails.
    if (auto* name = dlg->findChild<QLineEdit*>("filename")) fileName = name->text();
    fitLine = dlg->SizeGroup()->FitLine()->text();
    paperName = dlg->paperName;
    dlg->reject();
  });
  QString error;
  QCOMPARE(RunPrintLoop(nullptr, printer, info, hooks, &error), PrintResult::Dropped);
  QCOMPARE(fileName, dir.filePath("arterial.pdf"));
  QCOMPARE(printer.pageLayout().pageSize().id(), DefaultPaperSize().id());
  QCOMPARE(paperName, DefaultPaperSize().name());
  QVERIFY2(fitLine.contains("too tall"), qPrintable(fitLine));
  QCOMPARE(DefaultPdfPath("venous.kxr", QString()), QDir::home().filePath("venous.pdf"));
}

void PrintJobTest::pageThatDoesNotFitItsPaperGivesAWarning() {
  QTemporaryDir dir;
  const QImage page = TestPage();
  const struct {
    int top, scale;
    QString warning;
  } cases[] = {
      {250, 10000, QString()},
      // A PDF has no unprintable border: only the paper's edge cuts.
      {1000, 10000, "0.5\" too tall"},
      {250, 11000, "0.55\" too wide and 0.8\" too tall"},
  };
  for (const auto& c : cases) {
    PrintSettings s;
    s.marginTop = c.top, s.scaleX = c.scale, s.scaleY = c.scale;
    MemoryStore store(s);
    QString error, warning = "unset";
    QCOMPARE(PrintToPdf(page, dir.filePath("w.pdf"), store, &error, QString(), &warning), 0);
    if (c.warning.isEmpty()) {
      QCOMPARE(warning, QString());
    } else {
      QVERIFY2(warning.startsWith("The page does not fit on " + QPageSize(QPageSize::Letter).name()) &&
                   warning.contains(c.warning),
               qPrintable(warning));
    }
  }
}

void PrintJobTest::pageLandsAtTheMarginsWithItsPrintRect_data() {
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("top");
  QTest::addColumn<int>("scaleX");
  QTest::addColumn<int>("scaleY");
  QTest::addColumn<QRect>("rect");  // PrintRect at 600 pixels per inch
  QTest::addColumn<QRect>("seen");  // the page's box at 100 pixels per inch
  // Margins are thousandths of an inch and scales hundredths of a percent: 250 gives 150 pixels at
  // 600 per inch, and the page's 8 inches at 10000 give 4800.
  QTest::newRow("defaults") << 250 << 250 << 10000 << 10000 << QRect(150, 150, 4800, 6300) << QRect(25, 25, 800, 1050);
  // The print rectangle is not clipped: it ends at 600 + 6300 = 6900, beyond the paper's 6600.
  // Only the image seen stops there, at 1100 of its own pixels, which leaves 1000 of 1050.
  QTest::newRow("half width, margins 0.5 and 1 inch")
      << 500 << 1000 << 5000 << 10000 << QRect(300, 600, 2400, 6300) << QRect(50, 100, 400, 1000);  // cut at the bottom
  QTest::newRow("no margins, 60%") << 0 << 0 << 6000 << 6000 << QRect(0, 0, 2880, 3780) << QRect(0, 0, 480, 630);
  // Beyond the paper the image is lost; nothing else happens.
  QTest::newRow("200%") << 250 << 250 << 20000 << 20000 << QRect(150, 150, 9600, 12600)
                        << QRect(25, 25, 825, 1075);
}

void PrintJobTest::pageLandsAtTheMarginsWithItsPrintRect() {
  QFETCH(int, left);
  QFETCH(int, top);
  QFETCH(int, scaleX);
  QFETCH(int, scaleY);
  QFETCH(QRect, rect);
  QFETCH(QRect, seen);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("page.pdf");
  PrintSettings s;
  s.marginLeft = left, s.marginTop = top, s.scaleX = scaleX, s.scaleY = scaleY;
  MemoryStore store(s);
  const QImage page = TestPage();

  // The view's path, to see the print rectangle...
  std::unique_ptr<QPrinter> printer(PdfPrinter(dir.filePath("view.pdf")));
  ViewHooks hooks(page, store);
  PrintInfo info;
  info.direct = true;
  // Without a dialog the loop takes the scale from info, so it is set here by hand, while
  // PrintToPdf below reads it from the store.
  info.scaleX = scaleX, info.scaleY = scaleY;
  QString error;
  QCOMPARE(RunPrintLoop(nullptr, *printer, info, hooks, &error), PrintResult::Printed);
  QCOMPARE(hooks.prepared, 1);
  QCOMPARE(QRect(hooks.rect.left, hooks.rect.top, hooks.rect.width, hooks.rect.height), rect);

  // ...and the PDF path, whose page turned back into pixels shows the page there.
  QCOMPARE(PrintToPdf(page, pdf, store, &error), 0);
  // One write from each of the two paths, and none for the margins, which printing only reads.
  QCOMPARE(store.writes, (QStringList{QStringLiteral("scale %1 %2").arg(scaleX).arg(scaleY),
                                      QStringLiteral("scale %1 %2").arg(scaleX).arg(scaleY)}));
  const QList<QImage> pages = Rasterise(pdf);
  QCOMPARE(pages.size(), 1);
  QCOMPARE(pages[0].size(), QSize(850, 1100));  // US Letter
  const QRect box = Box(pages[0], Dark);
  QVERIFY2(Near(box, seen), qPrintable(QStringLiteral("page box %1,%2 %3x%4").arg(box.x()).arg(box.y())
                                           .arg(box.width()).arg(box.height())));
  // Upright: the red inch is at the top left, scaled with the page.
  const QRect red = Box(pages[0], Red);
  // The inch is 100 pixels here, so at 5000 by 10000 the square becomes 50 by 100.
  const QRect wantRed(seen.x(), seen.y(), 100 * scaleX / 10000, 100 * scaleY / 10000);
  QVERIFY2(Near(red, wantRed), qPrintable(QStringLiteral("red box %1,%2 %3x%4").arg(red.x()).arg(red.y())
                                              .arg(red.width()).arg(red.height())));
  QVERIFY(!QFileInfo::exists(dir.filePath(".page.pdf")));  // no temporary left behind
  // Hidden is needed to list names with a leading dot. The images left by Rasterise, such as
  // page.pdf.page-1.png, lack that dot and do not match.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".page.pdf.")),
           QStringList());
}

void PrintJobTest::dialogOkTakesTheScaleAndShowsProgress() {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("dialog.pdf");
  MemoryStore store;
  const QImage page = TestPage();
  std::unique_ptr<QPrinter> printer(PdfPrinter(pdf));
  QWidget mainWindow;
  mainWindow.show();
  ViewHooks hooks(page, store);
  hooks.parent = &mainWindow;
  QStringList progressTexts;
  // Collects the label texts of the visible progress window, which is there because the hooks and
  // the loop are given a parent.
  hooks.whileDrawing = [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<PrintProgress*>(w); p && p->isVisible())
        for (QLabel* l : p->findChildren<QLabel*>()) progressTexts << l->text();
  };
  PrintInfo info;
  info.documentTitle = QStringLiteral("A report title that is longer than thirty-one characters");
  WhenModalShows([](QWidget& w) {
    auto* dlg = qobject_cast<CMyPrintDlg*>(&w);
    QVERIFY(dlg);
    QCOMPARE(dlg->SizeGroup()->Field(SizeField::WidthPercent)->Text(), QStringLiteral("100"));
    // With the proportions kept, the height would follow the width to 50 and the two scales could
    // not be told apart.
    dlg->SizeGroup()->ProportionsBox()->setChecked(false);
    TypeInto(dlg->SizeGroup()->Field(SizeField::WidthPercent), "50");
    dlg->accept();
  });
  QString error;
  QCOMPARE(RunPrintLoop(&mainWindow, *printer, info, hooks, &error), PrintResult::Printed);
  QCOMPARE(info.scaleX, 5000);
  QCOMPARE(info.scaleY, 10000);
  QCOMPARE(store.writes, QStringList{"scale 5000 10000"});
  QCOMPARE(QRect(hooks.rect.left, hooks.rect.top, hooks.rect.width, hooks.rect.height), QRect(150, 150, 2400, 6300));
  // Only the job's name is cut to 31 characters; the progress window shows the full title, as
  // checked below.
  QCOMPARE(printer->docName(), info.documentTitle.left(31));
  QVERIFY(progressTexts.contains("Printing"));
  QVERIFY(progressTexts.contains(info.documentTitle));
  QVERIFY(progressTexts.contains("Page 1"));
  QVERIFY(progressTexts.contains("to dialog.pdf"));
  QCOMPARE(Rasterise(pdf).size(), 1);
}

void PrintJobTest::dialogCancelStoresAndPrintsNothing() {
  MemoryStore store;
  const QImage page = TestPage();
  WhenModalShows([](QWidget& w) {
    auto* dlg = qobject_cast<CMyPrintDlg*>(&w);
    QVERIFY(dlg);
    TypeInto(dlg->SizeGroup()->Field(SizeField::WidthInches), "4");
    // 4 of 8 inches is 50%, and the height follows because the proportions are kept by default.
    // This proves the dialog took the edit, so the unchanged store below is due to the cancel.
    QCOMPARE(dlg->SizeGroup()->Field(SizeField::HeightPercent)->Text(), QStringLiteral("50"));
    dlg->reject();
  });
  QVERIFY(!RunPrintCommand(nullptr, page, store, false));
  QVERIFY(store.writes.isEmpty());
  QCOMPARE(store.Settings().scaleX, 10000);
  QCOMPARE(store.Settings().scaleY, 10000);
}

void PrintJobTest::jobThatCannotStartStoresNothing() {
  MemoryStore store;
  const QImage page = TestPage();
  // The folder does not exist, so the output file cannot be created and the job fails at its
  // start.
  const QString nowhere = QStringLiteral("/nonexistent-folder/out.pdf");
  std::unique_ptr<QPrinter> printer(PdfPrinter(nowhere));
  ViewHooks hooks(page, store);
  PrintInfo info;
  info.direct = true;
  QString error;
  QCOMPARE(RunPrintLoop(nullptr, *printer, info, hooks, &error), PrintResult::Failed);
  QCOMPARE(error, QStringLiteral("Could not start print job."));
  // The page is prepared only after the job has started, and preparing is what stores the scale,
  // so a failed start leaves the settings alone.
  QCOMPARE(hooks.prepared, 0);
  QVERIFY(store.writes.isEmpty());

  error.clear();
  QCOMPARE(PrintToPdf(page, nowhere, store, &error), 1);
  QVERIFY2(error.startsWith("Cannot write /nonexistent-folder/out.pdf"), qPrintable(error));
  QVERIFY(store.writes.isEmpty());
}

// A FIFO or a folder at the destination is refused before anything is
// printed and stays what it was; a link to a file keeps being a link while
// the file it leads to gets the PDF.
void PrintJobTest::onlyRegularFilesAreReplaced() {
  QTemporaryDir dir;
  MemoryStore store;
  const QImage page = TestPage();
  QString error;

  const QString fifo = dir.filePath("fifo.pdf");
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Opening a FIFO for writing normally waits for a reader, so a job that got that far could hang
  // here instead of failing.
  QCOMPARE(PrintToPdf(page, fifo, store, &error), 1);
  QVERIFY2(error.contains("not a regular file"), qPrintable(error));
  struct stat st {};
  QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
  QVERIFY(S_ISFIFO(st.st_mode));

  error.clear();
  QVERIFY(QDir(dir.path()).mkdir("folder.pdf"));
  QCOMPARE(PrintToPdf(page, dir.filePath("folder.pdf"), store, &error), 1);
  QVERIFY(QFileInfo(dir.filePath("folder.pdf")).isDir());

  // The block closes the file, so "old" is on disk before the PDF replaces it.
  const QString real = dir.filePath("real.pdf"), link = dir.filePath("link.pdf");
  {
    QFile f(real);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  QVERIFY(QFile::link(real, link));
  error.clear();
  QCOMPARE(PrintToPdf(page, link, store, &error), 0);
  QVERIFY(QFileInfo(link).isSymLink());
  // Read through the real name, not the link, to see that the PDF reached the file the link leads
  // to.
  QFile f(real);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QVERIFY(f.readAll().startsWith("%PDF-"));
  QCOMPARE(Rasterise(link).size(), 1);
}

QTEST_MAIN(PrintJobTest)
#include "print_job_test.moc"
