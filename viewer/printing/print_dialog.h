// SPDX-License-Identifier: Apache-2.0
// CMyPrintDlg: the print dialog (printer, range, copies, print to file) with
// the "Print size" group added. The caller sets the page size in pixels and
// the stored scales; after OK the scales hold the two percentages.
#pragma once
#include <QPrintDialog>

#include "printing/print_arithmetic.h"
#include "printing/print_size_group.h"

class CMyPrintDlg : public QPrintDialog {
  Q_OBJECT
 public:
  CMyPrintDlg(QPrinter* printer, QWidget* parent = nullptr);

  // Fills the print size group; exec does it first. Public so that the
  // dialog can be opened without a modal loop.
  void OnInitDialog();
  int exec() override;
  void done(int result) override;

  printing::PrintSizeGroup* SizeGroup() const { return group_; }

  // Proposes path as the file of "Print to File", where the dialog has one.
  void SetDefaultFileName(const QString& path);

  int pageWidth = 2400, pageHeight = 3150;
  int scaleX = 10000, scaleY = 10000;
  // The paper the printer holds when the dialog opens and the stored
  // margins: the print size group says when the page does not fit them.
  printing::PaperGeometry paper;
  QString paperName;
  printing::Margins margins;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Each platform's part (print_dialog_qt.cpp or print_dialog_native.cpp).
  void AttachSizeGroup();
  void ShowSizeGroup();
  int RunDialog();

  printing::PrintSizeGroup* group_;
};
