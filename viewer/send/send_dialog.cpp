// SPDX-License-Identifier: Apache-2.0
#include "send/send_dialog.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Must agree with the length limit in CheckPacsSettings.
constexpr int kAetLength = 16;
}

CSendDialog::CSendDialog(const QString& what, const QString& journal, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QCoreApplication::translate("send_dialog", "Send to PACS"));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QCoreApplication::translate("send_dialog", "Send %1 to the PACS:").arg(what));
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
  kindList->addItem(QCoreApplication::translate("send_dialog", "Page image (Secondary Capture)"), QStringLiteral("image"));
  kindList->addItem(QCoreApplication::translate("send_dialog", "PDF document (Encapsulated PDF)"), QStringLiteral("pdf"));
  colourList = new QComboBox;
  colourList->addItem(QCoreApplication::translate("send_dialog", "RGB (every viewer shows it)"), QStringLiteral("rgb"));
  colourList->addItem(QCoreApplication::translate("send_dialog", "Palette (40 colours, smaller)"), QStringLiteral("palette"));
  form->addRow(QCoreApplication::translate("send_dialog", "&Host:"), hostEdit);
  form->addRow(QCoreApplication::translate("send_dialog", "&Port:"), portBox);
  form->addRow(QCoreApplication::translate("send_dialog", "&Called AE title (the PACS):"), calledEdit);
  form->addRow(QCoreApplication::translate("send_dialog", "C&alling AE title (Pelmora):"), callingEdit);
  form->addRow(QCoreApplication::translate("send_dialog", "&Kind:"), kindList);
  form->addRow(QCoreApplication::translate("send_dialog", "Co&lours of the image:"), colourList);
  verifyList = new QComboBox;
  verifyList->addItem(QCoreApplication::translate("send_dialog", "Ask the PACS for each batch (C-FIND)"), QStringLiteral("find"));
  verifyList->addItem(QCoreApplication::translate("send_dialog", "Storage Commitment (the PACS answers on a port of ours)"),
                      QStringLiteral("commit"));
  verifyList->addItem(QCoreApplication::translate("send_dialog", "None: store only, counted as sent, not verified"), QStringLiteral("none"));
  form->addRow(QCoreApplication::translate("send_dialog", "&Verification:"), verifyList);
  commitPortBox = new QSpinBox;
  commitPortBox->setRange(0, 65535);
  commitPortBox->setSpecialValueText(QCoreApplication::translate("send_dialog", "none"));
  commitPortLabel_ = new QLabel(QCoreApplication::translate("send_dialog", "Co&mmitment answers on port:"));
  commitPortLabel_->setBuddy(commitPortBox);
  commitPortBox->setToolTip(QCoreApplication::translate("send_dialog", "The PACS must know our AE title at this host and port."));
  form->addRow(commitPortLabel_, commitPortBox);
  connect(verifyList, &QComboBox::currentIndexChanged, this, &CSendDialog::UpdateCommitFields);
  tlsBox = new QCheckBox(QCoreApplication::translate("send_dialog", "Use &TLS"));
  form->addRow(QString(), tlsBox);
  const QString pem = QCoreApplication::translate("send_dialog", "PEM files (*.pem *.crt *.cer);;All files (*)");
  caBrowse = AddFileRow(form, QCoreApplication::translate("send_dialog", "CA c&ertificates:"), caEdit, QCoreApplication::translate("send_dialog", "CA Certificates"), pem);
  certBrowse = AddFileRow(form, QCoreApplication::translate("send_dialog", "&Own certificate:"), certEdit, QCoreApplication::translate("send_dialog", "Own Certificate"), pem);
  keyBrowse = AddFileRow(form, QCoreApplication::translate("send_dialog", "Own private ke&y:"), keyEdit, QCoreApplication::translate("send_dialog", "Own Private Key"),
                         QCoreApplication::translate("send_dialog", "PEM files (*.pem *.key);;All files (*)"));
  serverNameEdit = new QLineEdit;
  serverNameEdit->setPlaceholderText(QCoreApplication::translate("send_dialog", "the host, unless its certificate names another"));
  auto* serverNameLabel = new QLabel(QCoreApplication::translate("send_dialog", "Certificate &name:"));
  serverNameLabel->setBuddy(serverNameEdit);
  form->addRow(serverNameLabel, serverNameEdit);
  tlsWidgets_ << serverNameLabel << serverNameEdit;
  caEdit->setPlaceholderText(QCoreApplication::translate("send_dialog", "PEM file, needed with TLS"));
  certEdit->setPlaceholderText(QCoreApplication::translate("send_dialog", "PEM file, when the PACS asks for one"));
  keyEdit->setPlaceholderText(QCoreApplication::translate("send_dialog", "PEM file without a passphrase"));
  connect(tlsBox, &QCheckBox::toggled, this, &CSendDialog::UpdateTlsFields);
  layout->addLayout(form);

  auto* note = new QLabel(QCoreApplication::translate("send_dialog", "Reports the PACS already holds are not sent again. Journal: %1").arg(journal));
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  layout->addWidget(note);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QCoreApplication::translate("send_dialog", "Send"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CSendDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CSendDialog::reject);
  layout->addWidget(buttons);
  SetValues({});
}

QPushButton* CSendDialog::AddFileRow(QFormLayout* form, const QString& label, QLineEdit*& edit, const QString& title,
                                     const QString& filter) {
  edit = new QLineEdit;
  // Wide enough for a path such as /etc/pelmora/workstation.pem.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);
  auto* browse = new QPushButton(QCoreApplication::translate("send_dialog", "Browse..."));
  auto* row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(browse);
  auto* name = new QLabel(label);
  name->setBuddy(edit);
  form->addRow(name, row);
  tlsWidgets_ << name << edit << browse;
  QLineEdit* field = edit;
  connect(browse, &QPushButton::clicked, this, [this, field, title, filter] {
    const QString near = field->text().isEmpty() ? caEdit->text() : field->text();
    const QString start = near.isEmpty() ? QString() : QFileInfo(near).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(this, title, start, filter);
    if (!chosen.isEmpty()) field->setText(QDir::toNativeSeparators(chosen));
  });
  return browse;
}

void CSendDialog::UpdateTlsFields() {
  // Disabled fields keep their text and Values still reads them, so switching TLS off and on again
  // loses no path.
  for (QWidget* w : tlsWidgets_) w->setEnabled(tlsBox->isChecked());
}

void CSendDialog::UpdateCommitFields() {
  const bool commit = verifyList->currentData().toString() == QLatin1String("commit");
  commitPortLabel_->setEnabled(commit);
  commitPortBox->setEnabled(commit);
}

void CSendDialog::SetValues(const pacsui::PacsSettings& v) {
  hostEdit->setText(v.host);
  portBox->setValue(v.port);
  calledEdit->setText(v.calledAet);
  callingEdit->setText(v.callingAet);
  kindList->setCurrentIndex(std::max(0, kindList->findData(v.kind)));
  colourList->setCurrentIndex(std::max(0, colourList->findData(v.colour)));
  verifyList->setCurrentIndex(std::max(0, verifyList->findData(v.verify)));
  commitPortBox->setValue(v.commitPort);
  tlsBox->setChecked(v.tls);
  caEdit->setText(v.caFile);
  certEdit->setText(v.certFile);
  keyEdit->setText(v.keyFile);
  serverNameEdit->setText(v.tlsServerName);
  UpdateTlsFields();
  UpdateCommitFields();
}

pacsui::PacsSettings CSendDialog::Values() const {
  pacsui::PacsSettings v;
  v.host = hostEdit->text().trimmed();
  v.port = portBox->value();
  v.calledAet = calledEdit->text().trimmed();
  v.callingAet = callingEdit->text().trimmed();
  v.kind = kindList->currentData().toString();
  v.colour = colourList->currentData().toString();
  v.verify = verifyList->currentData().toString();
  v.commitPort = commitPortBox->value();
  v.tls = tlsBox->isChecked();
  // Paths as typed: a file name may begin or end with a space.
  v.caFile = caEdit->text();
  v.certFile = certEdit->text();
  v.keyFile = keyEdit->text();
  v.tlsServerName = serverNameEdit->text().trimmed();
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
    case pacsui::PacsField::Verify: verifyList->setFocus(); break;
    case pacsui::PacsField::CommitPort: commitPortBox->setFocus(); break;
    case pacsui::PacsField::CaFile: caEdit->setFocus(); break;
    case pacsui::PacsField::CertFile: certEdit->setFocus(); break;
    case pacsui::PacsField::KeyFile: keyEdit->setFocus(); break;
    default: kindList->setFocus(); break;
  }
}
