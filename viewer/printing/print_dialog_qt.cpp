// SPDX-License-Identifier: Apache-2.0
// The print dialog where it is Qt's own (Unix without macOS): the print size
// group is one of its option tabs.
#include <QPushButton>
#include <QTabWidget>

#include "printing/print_dialog.h"

void CMyPrintDlg::AttachSizeGroup() { setOptionTabs({group_}); }

void CMyPrintDlg::ShowSizeGroup() {
  // The print size is what this dialog adds: it opens with its options
  // expanded on that tab rather than hidden behind "Options >>".
  for (QTabWidget* tabs : findChildren<QTabWidget*>()) {
    if (tabs->indexOf(group_) < 0) continue;
    tabs->setCurrentWidget(group_);
    if (!tabs->isVisible()) {
      for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text().contains(QLatin1String(">>"))) {
          b->click();
          break;
        }
    }
  }
}

int CMyPrintDlg::RunDialog() { return QPrintDialog::exec(); }
