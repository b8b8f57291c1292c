// SPDX-License-Identifier: Apache-2.0
#include "printing/print_progress.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace printing {

PrintProgress::PrintProgress(const QString& title, const QPrinter& printer, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Printing"));
  setObjectName(QStringLiteral("printProgress"));
  auto* layout = new QVBoxLayout(this);
  const auto add = [&](const QString& text) {
    auto* l = new QLabel(text, this);
    l->setAlignment(Qt::AlignHCenter);
    layout->addWidget(l);
    return l;
  };
  add(tr("Printing"));
  add(title);
  add(tr("on the"));
  add(printer.printerName().isEmpty() ? tr("PDF file") : printer.printerName());
  // An output file is named without its folder; otherwise the printer's location is shown, if it
  // has one.
  if (!printer.outputFileName().isEmpty()) {
    add(tr("to %1").arg(QFileInfo(printer.outputFileName()).fileName()));
  } else {
    const QString where = QPrinterInfo::printerInfo(printer.printerName()).location();
    if (!where.isEmpty()) add(tr("on %1").arg(where));
  }
  // Added empty to hold its place; SetPage fills it at the end.
  page_ = add(QString());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &PrintProgress::reject);
  layout->addWidget(buttons);
  SetPage(1);
}

void PrintProgress::SetPage(int page) { page_->setText(tr("Page %1").arg(page)); }

}  // namespace printing
