// SPDX-License-Identifier: Apache-2.0
#include "printing/print_job.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QLocale>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <iterator>
#include <memory>

#include "archive/local_name.h"
#include "base/file_io.h"
#include "printing/hundredths.h"
#include "printing/print_dialog.h"
#include "printing/print_progress.h"
#include "printing/print_settings.h"

namespace printing {
namespace {


// Margins of the printer's own at their minimum and the painter's origin at
// the printable area's corner: the program places the page itself, from the
// stored margins, whatever margins were chosen in the dialog.
void UsePrintableArea(QPrinter& printer) {
  // Outside full-page mode the painter's origin is the corner inside the margins. With the margins
  // at their minimum that corner is the printable area's, which GeometryOf then reports as the
  // offset.
  printer.setFullPage(false);
  QPageLayout layout = printer.pageLayout();
  layout.setMode(QPageLayout::StandardMode);
  layout.setMargins(layout.minimumMargins());
  printer.setPageLayout(layout);
}

// The print command of a page image.
class PageHooks : public PrintHooks {
 public:
  // The page and the store are kept by reference and must outlive the hooks.
  PageHooks(QWidget* parent, const QImage& page, PrintSettingsStore& store)
      : parent_(parent), page_(page), store_(store) {}
  bool OnPreparePrinting(QPrinter& printer, PrintInfo& info) override {
    rect_ = {info.pageWidth, info.pageHeight, 0, 0};  // placeholders until the page is prepared
    return PreparePrinting(parent_, printer, info);
  }
  // Runs after the dialog, so the paper, its name and the scales are those of the final choice and
  // the warning fits them.
  void OnPrepareDC(QPrinter& printer, PrintInfo& info) override {
    rect_ = PreparePrinterPage(printer, info, store_);
    warning_ = PaperFitText(PaperFitOf(printer, info), printer.pageLayout().pageSize().name());
  }
  void OnDraw(QPainter& painter, PrintInfo&) override { DrawPage(painter, page_, rect_); }
  const QString& Warning() const { return warning_; }

 private:
  QWidget* parent_;
  const QImage& page_;
  PrintSettingsStore& store_;
  PrintRectangle rect_;
  QString warning_;
};

// The scales are copies: the dialog can change them in info while the store keeps the old ones
// until PreparePrinterPage saves them.
PrintInfo InfoFor(const QImage& page, const PrintSettingsStore& store, bool direct, const QString& title) {
  PrintInfo info;
  info.direct = direct;
  info.pageWidth = page.width();
  info.pageHeight = page.height();
  const PrintSettings s = store.Settings();
  info.scaleX = s.scaleX;
  info.scaleY = s.scaleY;
  info.documentTitle = title;
  info.margins = {s.marginLeft, s.marginTop, s.marginRight, s.marginBottom};
  return info;
}

}  // namespace

QPageSize DefaultPaperSize() {
  const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
  // The default printer's own size wins; the locale decides when there is no such printer or it
  // reports no valid size.
  if (!printer.isNull() && printer.defaultPageSize().isValid()) return printer.defaultPageSize();
  const QLocale locale;
  static const QLocale::Territory kLetter[] = {QLocale::Canada,     QLocale::Mexico,    QLocale::Philippines,
                                               QLocale::Chile,      QLocale::Colombia,  QLocale::Venezuela,
                                               QLocale::PuertoRico, QLocale::CostaRica, QLocale::Guatemala};
  const bool letter = locale.measurementSystem() == QLocale::ImperialUSSystem ||
                      std::find(std::begin(kLetter), std::end(kLetter), locale.territory()) != std::end(kLetter);
  return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

PaperGeometry PaperOf(const QPrinter& printer) {
  // A copy, so switching the units to inches leaves the printer's layout alone.
  QPageLayout layout = printer.pageLayout();
  layout.setUnits(QPageLayout::Inch);
  const QRectF full = layout.fullRect();
  const QMarginsF border = layout.minimumMargins();
  const auto thousandths = [](qreal inches) { return qRound(inches * 1000); };
  PaperGeometry g;
  g.width = thousandths(full.width());
  g.height = thousandths(full.height());
  g.printableLeft = thousandths(border.left());
  g.printableTop = thousandths(border.top());
  // Borders are distances from their own edge, while PaperGeometry counts from the left and top:
  // 8500 wide with a border of 250 ends at 8250.
  g.printableRight = g.width - thousandths(border.right());
  g.printableBottom = g.height - thousandths(border.bottom());
  return g;
}

PaperFit PaperFitOf(const QPrinter& printer, const PrintInfo& info) {
  // Uses the margins copied into info, whereas PreparePrinterPage reads them from the store; the
  // two must agree for the warning to match the print.
  return CheckPaperFit(info.pageWidth, info.pageHeight, info.scaleX, info.scaleY, info.margins, PaperOf(printer));
}

QString PaperFitText(const PaperFit& fit, const QString& paperName) {
  if (fit.Fits()) return QString();
  const auto inches = [](int thousandths) {
    return QString::fromStdString(FormatHundredths((thousandths + 9) / 10)) + QLatin1Char('"');
  };
  QStringList over;
  if (fit.overRight > 0) over << QCoreApplication::translate("printing", "%1 too wide").arg(inches(fit.overRight));
  if (fit.overBottom > 0) over << QCoreApplication::translate("printing", "%1 too tall").arg(inches(fit.overBottom));
  return QCoreApplication::translate("printing", "The page does not fit on %1 paper with these margins: %2; the part outside is not printed.")
      .arg(paperName, over.join(QCoreApplication::translate("printing", " and ")));
}

QString DefaultPdfPath(const QString& documentTitle, const QString& folder) {
  // Drops any folder and just the last suffix: "a.b.png" gives "a.b".
  QString base = QFileInfo(documentTitle).completeBaseName();
  if (base.isEmpty()) base = QStringLiteral("print");
  return QDir(folder.isEmpty() ? QDir::homePath() : folder).absoluteFilePath(base + QStringLiteral(".pdf"));
}

QString CouldNotStartText() { return QCoreApplication::translate("printing", "Could not start print job."); }

PrintResult RunPrintLoop(QWidget* parent, QPrinter& printer, PrintInfo& info, PrintHooks& hooks, QString* error) {
  if (!hooks.OnPreparePrinting(printer, info)) return PrintResult::Dropped;
  printer.setDocName(info.documentTitle.left(31));
  UsePrintableArea(printer);

  // A modal progress window keeps the main window from input meanwhile.
  std::unique_ptr<PrintProgress> progress;
  if (parent) {
    progress = std::make_unique<PrintProgress>(info.documentTitle, printer, parent->window());
    progress->setWindowModality(Qt::ApplicationModal);
    progress->show();
    QCoreApplication::processEvents();
  }
  const auto cancelled = [&] {
    if (!progress) return false;
    QCoreApplication::processEvents();
    return progress->Cancelled();
  };

  QPainter painter;
  if (!painter.begin(&printer)) {
    progress.reset();
    if (error) *error = CouldNotStartText();
    return PrintResult::Failed;
  }
  hooks.OnPrepareDC(printer, info);
  if (cancelled()) {
    printer.abort();
    painter.end();
    return PrintResult::Dropped;
  }
  hooks.OnDraw(painter, info);
  if (cancelled()) {
    printer.abort();
    painter.end();
    return PrintResult::Dropped;
  }
  if (!painter.end()) {
    if (error) *error = QCoreApplication::translate("printing", "The page could not be printed.");
    return PrintResult::Failed;
  }
  return PrintResult::Printed;
}

PrinterGeometry GeometryOf(const QPrinter& printer) {
  PrinterGeometry g;
  g.dpiX = printer.logicalDpiX();
  g.dpiY = printer.logicalDpiY();
  // In full-page mode the painter starts at the paper's edge, so the offsets stay 0.
  if (!printer.fullPage()) {
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    g.offsetX = paint.left();
    g.offsetY = paint.top();
  }
  return g;
}

bool PreparePrinting(QWidget* parent, QPrinter& printer, PrintInfo& info) {
  printer.setFromTo(1, 1);
  // A direct job takes the stored scales as they are and can't be dropped here.
  if (info.direct) return true;
  // The dialog works on the job's own printer, so the choice of printer and paper made in it
  // carries over without copying.
  CMyPrintDlg dialog(&printer, parent);
  // A printer already printing into a file keeps its name.
  if (printer.outputFileName().isEmpty()) dialog.SetDefaultFileName(DefaultPdfPath(info.documentTitle, info.saveFolder));
  dialog.paper = PaperOf(printer);
  dialog.paperName = printer.pageLayout().pageSize().name();
  dialog.margins = info.margins;
  dialog.pageWidth = info.pageWidth;
  dialog.pageHeight = info.pageHeight;
  dialog.scaleX = info.scaleX;
  dialog.scaleY = info.scaleY;
  // Cancel leaves the scales in info untouched and makes RunPrintLoop return Dropped.
  if (dialog.exec() != QDialog::Accepted) return false;
  info.scaleX = dialog.scaleX;
  info.scaleY = dialog.scaleY;
  return true;
}

PrintRectangle PreparePrinterPage(const QPrinter& printer, const PrintInfo& info, PrintSettingsStore& store) {
  // Takes just the margins from the store; the scales come from info, where the dialog may have
  // changed them.
  const PrintSettings s = store.Settings();
  const PrintRectangle r = ComputePrintRect(info.pageWidth, info.pageHeight, info.scaleX, info.scaleY,
                                            s.marginLeft, s.marginTop, GeometryOf(printer));
  store.SavePrintScale(info.scaleX, info.scaleY);
  return r;
}

void DrawPage(QPainter& painter, const QImage& page, const PrintRectangle& rect) {
  // An empty rectangle, as scale 0 gives, draws nothing, yet the job goes on and counts as
  // printed.
  if (page.isNull() || rect.width <= 0 || rect.height <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // A PDF keeps the page as it is rather than as a lossy JPEG.
  painter.setRenderHint(QPainter::LosslessImageRendering, true);
  // The image is stretched to the rectangle, so different scales across and down distort it as
  // asked.
  painter.drawImage(QRect(rect.left, rect.top, rect.width, rect.height), page);
  painter.restore();
}

bool RunPrintCommand(QWidget* parent, const QImage& page, PrintSettingsStore& store, bool direct,
                     const QString& title, QString* error, QString* warning) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(DefaultPaperSize());
  PrintInfo info = InfoFor(page, store, direct, title);
  PageHooks hooks(parent, page, store);
  QString failure;
  const PrintResult result = RunPrintLoop(parent, printer, info, hooks, &failure);
  // OnPrepareDC sets the warning even for a job that is then cancelled, so it is passed on just
  // for a printed one.
  if (result == PrintResult::Printed && warning) *warning = hooks.Warning();
  // A dropped job also returns false but gives no message, as the user cancelled it. A failure
  // goes to error, or into a message box when the caller passed none.
  if (result == PrintResult::Failed) {
    if (error)
      *error = failure;
    else
      QMessageBox::warning(parent, QGuiApplication::applicationDisplayName(), failure);
  }
  return result == PrintResult::Printed;
}

int PrintToPdf(const QImage& page, const QString& path, PrintSettingsStore& store, QString* error,
               const QString& title, QString* warning) {
  // WriteAtomically opens the destination first, so that one that may not be
  // replaced (a folder, a device, a FIFO) is refused before anything is
  // printed. The printer writes into a private temporary folder; the finished
  // PDF is then written under a temporary name beside the target and renamed
  // onto it, so a failure never leaves a partial file and a link stays a link.
  const QFileInfo target(path);
  bool printLoopFailed = false;
  QString printFailure;  // the print loop's own message, shown as it is
  const pelmora::Status written = pelmora::WriteAtomically(
      pelmora::EncodeLocalName(path).toStdString(), 0666, [&](const pelmora::ByteSink& sink) {
        QTemporaryDir scratch;
        if (!scratch.isValid()) return pelmora::Status::Error(scratch.errorString().toStdString());
        const QString printed = scratch.filePath(QStringLiteral("page.pdf"));

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        printer.setPageSize(DefaultPaperSize());
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setOutputFileName(printed);
        PrintInfo info = InfoFor(page, store, true, title.isEmpty() ? target.completeBaseName() : title);
        PageHooks hooks(nullptr, page, store);
        if (RunPrintLoop(nullptr, printer, info, hooks, &printFailure) != PrintResult::Printed) {
          printLoopFailed = true;
          return pelmora::Status::Error(printFailure.toStdString());
        }
        if (warning) *warning = hooks.Warning();

        QFile pdf(printed);
        if (!pdf.open(QIODevice::ReadOnly)) return pelmora::Status::Error(pdf.errorString().toStdString());
        const QByteArray bytes = pdf.readAll();
        if (bytes.isEmpty() || !sink(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())))
          return pelmora::Status::Error(pdf.errorString().toStdString());
        return pelmora::Status::Ok();
      });
  if (!written) {
    if (error)
      *error = printLoopFailed ? printFailure
                               : QCoreApplication::translate("printing", "Cannot write %1: %2").arg(path, QString::fromStdString(written.reason()));
    return 1;
  }
  return 0;
}

}  // namespace printing
