// SPDX-License-Identifier: Apache-2.0
#include "printing/print_dialog.h"

#include <QLineEdit>

// The parts that differ by platform (attaching the print size group, showing
// it and running the dialog) are in print_dialog_qt.cpp, where the dialog is
// Qt's own, and print_dialog_native.cpp, where it is the system's.

CMyPrintDlg::CMyPrintDlg(QPrinter* printer, QWidget* parent)
    : QPrintDialog(printer, parent), group_(new printing::PrintSizeGroup(this)) {
  setWindowTitle(tr("Print"));
  setOptions(PrintToFile | PrintPageRange | PrintCollateCopies | PrintShowPageSize);
  // One report is one page.
  setMinMax(1, 1);
  setFromTo(1, 1);
  AttachSizeGroup();
}

void CMyPrintDlg::showEvent(QShowEvent* event) {
  QPrintDialog::showEvent(event);
  ShowSizeGroup();
}

void CMyPrintDlg::OnInitDialog() {
  group_->SetPaper(paper, paperName, margins);
  group_->Init(pageWidth, pageHeight, scaleX, scaleY);
}

void CMyPrintDlg::SetDefaultFileName(const QString& path) {
  // Qt's own dialog proposes a name in its file field; the system's have none.
  if (auto* name = findChild<QLineEdit*>(QStringLiteral("filename"))) name->setText(path);
}

int CMyPrintDlg::exec() {
  OnInitDialog();
  return RunDialog();
}

void CMyPrintDlg::done(int result) {
  // OK keeps the percentages; the inch fields only help to edit them.
  if (result == Accepted) {
    scaleX = group_->ScaleX();
    scaleY = group_->ScaleY();
  }
  QPrintDialog::done(result);
}
