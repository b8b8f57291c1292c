// SPDX-License-Identifier: Apache-2.0
// The print dialog where it is the system's (Windows, macOS): it takes no
// extra controls, so the print size group follows it in a dialog of its own.
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "printing/print_dialog.h"

void CMyPrintDlg::AttachSizeGroup() { group_->hide(); }

void CMyPrintDlg::ShowSizeGroup() {}

int CMyPrintDlg::RunDialog() {
  // Cancel in either dialog drops the job.
  if (QPrintDialog::exec() != Accepted) return Rejected;
  QDialog size(parentWidget());
  size.setWindowTitle(tr("Print size"));
  auto* layout = new QVBoxLayout(&size);
  layout->addWidget(group_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &size);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &size, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &size, &QDialog::reject);
  const int result = size.exec();
  group_->setParent(this);
  group_->hide();
  if (result != Accepted) return Rejected;
  scaleX = group_->ScaleX();
  scaleY = group_->ScaleY();
  return Accepted;
}
