// SPDX-License-Identifier: Apache-2.0
// The criteria dialog of the archive search: patient name, ID and exam date,
// and words of the page's text.
#pragma once
#include <QDialog>

#include "archive/head_texts.h"

class QLineEdit;

class CSearchDlg : public QDialog {
  Q_OBJECT
 public:
  // Control identifiers of the fields (also their object names, "edit<id>").
  static constexpr int kNameEdit = 1018, kIdEdit = 1019, kDateEdit = 1020, kTextEdit = 1021;

  explicit CSearchDlg(QWidget* parent = nullptr);

  // The texts the fields show when the dialog runs; after OK, the edited
  // texts exactly as typed. Cancel leaves them as they were.
  void SetCriteria(const pelmora::SearchCriteria& criteria);
  pelmora::SearchCriteria Criteria() const { return criteria_; }

  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  pelmora::SearchCriteria criteria_;
  QLineEdit* name_;
  QLineEdit* id_;
  QLineEdit* date_;
  QLineEdit* text_;
};
