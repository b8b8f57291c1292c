// SPDX-License-Identifier: Apache-2.0
// The window shown while a page is sent to the printer, with Cancel.
#pragma once
#include <QDialog>

class QLabel;
class QPrinter;

namespace printing {

class PrintProgress : public QDialog {
  Q_OBJECT
 public:
  PrintProgress(const QString& title, const QPrinter& printer, QWidget* parent);
  void SetPage(int page);
  bool Cancelled() const { return cancelled_; }

 protected:
  void reject() override { cancelled_ = true; }

 private:
  QLabel* page_;
  bool cancelled_ = false;
};

}  // namespace printing
