// SPDX-License-Identifier: Apache-2.0
// The "Print size" group of the print dialog: the printed width and height,
// each in inches and in percent of the page's true size, with up-down
// buttons and a box that keeps the two percentages equal.
#pragma once
#include <QAbstractSpinBox>
#include <QGroupBox>

#include "printing/print_arithmetic.h"
#include "printing/print_size_fields.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace printing {

// A field whose up-down buttons (and arrow keys) step its leading whole
// number within minimum .. maximum; typed text is taken as it stands.
class HundredthsField : public QAbstractSpinBox {
  Q_OBJECT
 public:
  HundredthsField(int minimum, int maximum, QWidget* parent = nullptr);
  QString Text() const;
  void SetText(const QString& text);
  void stepBy(int steps) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  // Every change of the text, typed or written by the program.
  void TextChanged();

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  int minimum_, maximum_;
};

class PrintSizeGroup : public QGroupBox {
  Q_OBJECT
 public:
  // Busy until Init: texts written before then start no handler.
  explicit PrintSizeGroup(QWidget* parent = nullptr);

  // Ticks the proportions box, fills the fields from the page size in pixels
  // and the scales (percent x 100), and starts following changes.
  void Init(int pageWidth, int pageHeight, int scaleX, int scaleY);

  // The paper and margins the page is checked against: while the size does
  // not fit, a line says so and by how much. Without paper (width 0) there
  // is no check.
  void SetPaper(const PaperGeometry& paper, const QString& paperName, const Margins& margins);
  // Sets the largest size, the same percentage across and down, that fits.
  void FitToPaper();
  QLabel* FitLine() const { return fitLine_; }
  QPushButton* FitButton() const { return fitButton_; }

  // The two percent fields as scales (percent x 100), as OK takes them.
  int ScaleX() const;
  int ScaleY() const;

  HundredthsField* Field(SizeField f) const { return fields_[static_cast<int>(f)]; }
  QCheckBox* ProportionsBox() const { return proportions_; }
  bool Busy() const { return busy_; }

 private:
  void OnFieldChanged(SizeField changed);
  void UpdateFit();
  PrintSizeTexts Texts() const;

  bool busy_ = true;
  int pageWidth_ = 2400, pageHeight_ = 3150;
  HundredthsField* fields_[4] = {};
  QCheckBox* proportions_ = nullptr;
  PaperGeometry paper_;
  QString paperName_;
  Margins margins_;
  QLabel* fitLine_ = nullptr;
  QPushButton* fitButton_ = nullptr;
};

}  // namespace printing
