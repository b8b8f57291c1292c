// SPDX-License-Identifier: Apache-2.0
// One print command: the job prints exactly one page, the whole page image
// stretched once into the print rectangle. The report view supplies the
// hooks (prepare printing, prepare the printer page, draw); the helpers
// below do their work and serve callers that have only a page image.
#pragma once
#include <QPageSize>
#include <QString>

#include "printing/print_arithmetic.h"

class QImage;
class QPainter;
class QPrinter;
class QWidget;

namespace printing {

class PrintSettingsStore;

// What the hooks of one print command share.
struct PrintInfo {
  bool direct = false;                     // no dialog: the default (or already chosen) printer
  int pageWidth = 2400, pageHeight = 3150; // the page in pixels at 300 per inch
  int scaleX = 10000, scaleY = 10000;      // as the dialog left them
  QString documentTitle;                   // names the job and the progress window
  Margins margins;                         // the stored page margins
  QString saveFolder;                      // where printing to a file goes first
};

class PrintHooks {
 public:
  virtual ~PrintHooks() = default;
  // False drops the job silently (the dialog was cancelled).
  virtual bool OnPreparePrinting(QPrinter& printer, PrintInfo& info) = 0;
  // Called once the job has started, before the page is drawn.
  virtual void OnPrepareDC(QPrinter& printer, PrintInfo& info) = 0;
  virtual void OnDraw(QPainter& painter, PrintInfo& info) = 0;
};

enum class PrintResult { Printed, Dropped, Failed };

// The message of a job that cannot start.
QString CouldNotStartText();

// The print loop: prepare printing, start the job (named after the document
// title, cut to 31 characters), prepare the page, draw it once, end the job.
// With a parent the main window is disabled and a progress window with
// Cancel is shown meanwhile. Failed sets *error.
PrintResult RunPrintLoop(QWidget* parent, QPrinter& printer, PrintInfo& info, PrintHooks& hooks, QString* error);

// The paper a new job starts with (its printer is given it before the print
// dialog), in the print dialog and when printing into a PDF file alike: the default printer's default paper, or without a
// printer Letter where the locale measures in US units (and in the other
// countries that use Letter), else A4.
QPageSize DefaultPaperSize();

// The printer's paper and printable area, in thousandths of an inch.
PaperGeometry PaperOf(const QPrinter& printer);

// Whether the page fits the printer's paper at info's scale and margins,
// and a sentence saying by how much it does not; empty when it fits.
PaperFit PaperFitOf(const QPrinter& printer, const PrintInfo& info);
QString PaperFitText(const PaperFit& fit, const QString& paperName);

// The file a print to a file proposes: the document title's base name with
// ".pdf", in folder (the home folder when empty).
QString DefaultPdfPath(const QString& documentTitle, const QString& folder);

// Resolution and physical offsets of the printer's printable area, in
// printer pixels.
PrinterGeometry GeometryOf(const QPrinter& printer);

// OnPreparePrinting's work: one page; unless direct, the print dialog with
// the print size group on info's page size and scales, whose OK takes the
// percentages into info. False when the dialog is cancelled.
bool PreparePrinting(QWidget* parent, QPrinter& printer, PrintInfo& info);

// OnPrepareDC's work for a printer: the print rectangle from the printer,
// info and the stored left and top margins; the scale becomes the stored
// setting.
PrintRectangle PreparePrinterPage(const QPrinter& printer, const PrintInfo& info, PrintSettingsStore& store);

// The drawing of a printed page: the whole page in one smooth stretch.
void DrawPage(QPainter& painter, const QImage& page, const PrintRectangle& rect);

// A print command for a page image without a view: the stored scale, the
// dialog unless direct. When the job cannot start, *error receives the
// message, or without error a message box shows it. A page that did not fit
// its paper sets *warning (PaperFitText). True when the page was printed.
bool RunPrintCommand(QWidget* parent, const QImage& page, PrintSettingsStore& store, bool direct,
                     const QString& title = QString(), QString* error = nullptr, QString* warning = nullptr);

// Prints the page directly into a PDF file of one page of the default paper
// (DefaultPaperSize) at 600 pixels per inch, with the stored margins and
// scale. The file appears only when complete. Returns 0, or 1 with *error
// set; a page that did not fit its paper sets *warning.
int PrintToPdf(const QImage& page, const QString& path, PrintSettingsStore& store, QString* error,
               const QString& title = QString(), QString* warning = nullptr);

}  // namespace printing
