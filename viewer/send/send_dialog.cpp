#include "send/send_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int kAetLength = 16;
}

CSendDialog::CSendDialog(const QString& what, const QString& journal, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Send to PACS"));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Send %1 to the PACS:").arg(what));
  heading->setTextFormat(Qt::PlainText);
  layout->addWidget(heading);

  auto* form = new QFormLayout;
  hostEdit = new QLineEdit;
  hostEdit->setMinimumWidth(hostEdit->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 32);
  portBox = new QSpinBox;
  portBox->setRange(1, 65535);
  calledEdit = new QLineEdit;
  calledEdit->setMaxLength(kAetLength);
  callingEdit = new QLineEdit;
  callingEdit->setMaxLength(kAetLength);
  kindList = new QComboBox;
  kindList->addItem(QStringLiteral("Page image (Secondary Capture)"), QStringLiteral("image"));
  kindList->addItem(QStringLiteral("PDF document (Encapsulated PDF)"), QStringLiteral("pdf"));
  form->addRow(QStringLiteral("&Host:"), hostEdit);
  form->addRow(QStringLiteral("&Port:"), portBox);
  form->addRow(QStringLiteral("&Called AE title (the PACS):"), calledEdit);
  form->addRow(QStringLiteral("C&alling AE title (Pelmora):"), callingEdit);
  form->addRow(QStringLiteral("&Kind:"), kindList);
  layout->addLayout(form);

  auto* note = new QLabel(QStringLiteral("Reports the PACS already holds are not sent again. Journal: %1").arg(journal));
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  layout->addWidget(note);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Send"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CSendDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CSendDialog::reject);
  layout->addWidget(buttons);
  SetValues({});
}

void CSendDialog::SetValues(const pacsui::PacsSettings& v) {
  hostEdit->setText(v.host);
  portBox->setValue(v.port);
  calledEdit->setText(v.calledAet);
  callingEdit->setText(v.callingAet);
  kindList->setCurrentIndex(std::max(0, kindList->findData(v.kind)));
}

pacsui::PacsSettings CSendDialog::Values() const {
  pacsui::PacsSettings v;
  v.host = hostEdit->text().trimmed();
  v.port = portBox->value();
  v.calledAet = calledEdit->text().trimmed();
  v.callingAet = callingEdit->text().trimmed();
  v.kind = kindList->currentData().toString();
  return v;
}

void CSendDialog::accept() {
  QString problem;
  const pacsui::PacsField field = pacsui::CheckPacsSettings(Values(), &problem);
  if (field == pacsui::PacsField::None) {
    QDialog::accept();
    return;
  }
  QMessageBox::warning(this, windowTitle(), problem);
  switch (field) {
    case pacsui::PacsField::Host: hostEdit->setFocus(); break;
    case pacsui::PacsField::Port: portBox->setFocus(); break;
    case pacsui::PacsField::CalledAet: calledEdit->setFocus(); break;
    case pacsui::PacsField::CallingAet: callingEdit->setFocus(); break;
    default: kindList->setFocus(); break;
  }
}
