// The Send to PACS dialog: the PACS's host, port and AE titles, our AE title
// and the kind of object, for the reports named in its first line.
#pragma once
#include <QDialog>

#include "send/pacs_settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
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
};
