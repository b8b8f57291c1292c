#include "printing/print_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CMyPrintDlg::CMyPrintDlg(QPrinter* printer, QWidget* parent)
    : QPrintDialog(printer, parent), group_(new printing::PrintSizeGroup(this)) {
  setWindowTitle(tr("Print"));
  setOptions(PrintToFile | PrintPageRange | PrintCollateCopies | PrintShowPageSize);
  // One report is one page.
  setMinMax(1, 1);
  setFromTo(1, 1);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  setOptionTabs({group_});
#else
  group_->hide();
#endif
}

void CMyPrintDlg::showEvent(QShowEvent* event) {
  QPrintDialog::showEvent(event);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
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
#endif
}

void CMyPrintDlg::OnInitDialog() { group_->Init(pageWidth, pageHeight, scaleX, scaleY); }

int CMyPrintDlg::exec() {
  OnInitDialog();
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return QPrintDialog::exec();
#else
  // The system dialog takes no extra controls here: the print size group
  // follows it in a dialog of its own, and Cancel in either drops the job.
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
#endif
}

void CMyPrintDlg::done(int result) {
  // OK keeps the percentages; the inch fields only help to edit them.
  if (result == Accepted) {
    scaleX = group_->ScaleX();
    scaleY = group_->ScaleY();
  }
  QPrintDialog::done(result);
}
