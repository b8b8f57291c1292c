// SPDX-License-Identifier: Apache-2.0
// The Send to PACS dialog: the PACS's host, port and AE titles, our AE title,
// the kind of object, how the PACS is asked whether it holds each object,
// and DICOM over TLS with its certificate files, for the reports named in
// its first line.
#pragma once
#include <QDialog>

#include "send/pacs_settings.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CSendDialog : public QDialog {
  Q_OBJECT
 public:
  // what: the reports to send, for the first line ("arterial.kxr", "3 reports").
  // journal: where the journal is kept, shown below the fields.
  CSendDialog(const QString& what, const QString& journal, QWidget* parent = nullptr);

  void SetValues(const pacsui::PacsSettings& values);
  // The fields as typed, spaces around the host and the AE titles removed.
  pacsui::PacsSettings Values() const;

  // OK checks the fields first: a message names what is wrong and the
  // dialog stays open at that field.
  void accept() override;

  QLineEdit* hostEdit = nullptr;
  QSpinBox* portBox = nullptr;
  QLineEdit* calledEdit = nullptr;
  QLineEdit* callingEdit = nullptr;
  QComboBox* kindList = nullptr;
  QComboBox* colourList = nullptr;
  QComboBox* verifyList = nullptr;  // data: "find", "commit" or "none"
  QSpinBox* commitPortBox = nullptr;  // enabled only with "commit"; 0 shows as none
  // The file fields and their Browse... buttons are enabled only with TLS.
  QCheckBox* tlsBox = nullptr;
  QLineEdit* caEdit = nullptr;
  QLineEdit* certEdit = nullptr;
  QLineEdit* keyEdit = nullptr;
  QLineEdit* serverNameEdit = nullptr;  // the name the PACS's certificate holds, when not the host
  QPushButton* caBrowse = nullptr;
  QPushButton* certBrowse = nullptr;
  QPushButton* keyBrowse = nullptr;

 private:
  // A row of the form: the line edit and its Browse... button, whose file
  // dialog starts in the folder of the file named (else of the CA file).
  QPushButton* AddFileRow(QFormLayout* form, const QString& label, QLineEdit*& edit, const QString& title,
                          const QString& filter);
  void UpdateTlsFields();
  void UpdateCommitFields();
  QList<QWidget*> tlsWidgets_;
  QLabel* commitPortLabel_ = nullptr;
};
