// SPDX-License-Identifier: Apache-2.0
#include "printing/print_size_group.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include "printing/hundredths.h"
#include "printing/print_job.h"

namespace printing {

// The range limits only the steps; no validator is set, so typed text outside it stays.
HundredthsField::HundredthsField(int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum) {
  setButtonSymbols(UpDownArrows);
  setAccelerated(false);
  setKeyboardTracking(true);
  // QLineEdit emits textChanged for setText as well as for typing, but not when the text stays the
  // same.
  connect(lineEdit(), &QLineEdit::textChanged, this, &HundredthsField::TextChanged);
}

QString HundredthsField::Text() const { return lineEdit()->text(); }

void HundredthsField::SetText(const QString& text) { lineEdit()->setText(text); }

// Steps go through SetText and so reach the same handler as typing. The step drops decimals: one
// down from "8.25" gives "7".
void HundredthsField::stepBy(int steps) {
  // The up arrow is a change of -1, as the up-down control reports it.
  SetText(QString::fromStdString(StepSpinValue(Text().toStdString(), -steps, minimum_, maximum_)));
}

QSize HundredthsField::sizeHint() const {
  // Room for a value such as "131.25" beside the buttons.
  ensurePolished();
  QStyleOptionSpinBox opt;
  initStyleOption(&opt);
  const QSize text(fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + 4,
                   lineEdit()->sizeHint().height());
  return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, text, this);
}

PrintSizeGroup::PrintSizeGroup(QWidget* parent) : QGroupBox(tr("Print size"), parent) {
  setWindowTitle(tr("Print size"));
  setObjectName(QStringLiteral("printSize"));
  auto* grid = new QGridLayout(this);
  const struct {
    SizeField field;
    int minimum, maximum, row, column;
    const char* name;
  } kFields[] = {
      {SizeField::WidthInches, 0, 100, 0, 1, "widthInches"},
      {SizeField::WidthPercent, 10, 200, 0, 3, "widthPercent"},
      {SizeField::HeightInches, 0, 100, 1, 1, "heightInches"},
      {SizeField::HeightPercent, 10, 200, 1, 3, "heightPercent"},
  };
  // The fields must exist before the labels below, which take two of them as buddies.
  for (const auto& s : kFields) {
    auto* f = new HundredthsField(s.minimum, s.maximum, this);
    f->setObjectName(QString::fromLatin1(s.name));
    // Field() looks up by the same enum value, so the array needs a place for each SizeField.
    fields_[static_cast<int>(s.field)] = f;
    grid->addWidget(f, s.row, s.column);
    // Copied for the lambda to capture by value, as it outlives both the loop variable and the
    // table.
    const SizeField field = s.field;
    connect(f, &HundredthsField::TextChanged, this, [this, field] { OnFieldChanged(field); });
  }
  auto* width = new QLabel(tr("&Width:"), this);
  auto* height = new QLabel(tr("&Height:"), this);
  width->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  height->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  width->setBuddy(Field(SizeField::WidthInches));
  height->setBuddy(Field(SizeField::HeightInches));
  grid->addWidget(width, 0, 0);
  grid->addWidget(height, 1, 0);
  for (int row = 0; row < 2; ++row) {
    grid->addWidget(new QLabel(QStringLiteral("\""), this), row, 2);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), row, 4);
  }
  proportions_ = new QCheckBox(tr("Preserve &the proportions"), this);
  proportions_->setObjectName(QStringLiteral("proportions"));
  grid->addWidget(proportions_, 2, 0, 1, 5);
  fitLine_ = new QLabel(this);
  fitLine_->setObjectName(QStringLiteral("fitLine"));
  fitLine_->setWordWrap(true);
  // Room for the sentence on two lines, so that the tab keeps its height
  // whether the line shows or not.
  fitLine_->setMinimumHeight(2 * fitLine_->fontMetrics().lineSpacing() + 2);
  fitLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(fitLine_, 3, 0, 1, 6);
  fitButton_ = new QPushButton(tr("&Fit to paper"), this);
  fitButton_->setObjectName(QStringLiteral("fitToPaper"));
  fitButton_->setEnabled(false);
  connect(fitButton_, &QPushButton::clicked, this, &PrintSizeGroup::FitToPaper);
  grid->addWidget(fitButton_, 4, 0, 1, 2, Qt::AlignLeft);
  // The empty last column and row take up the spare space and keep the controls together at the
  // top left.
  grid->setColumnStretch(5, 1);
  grid->setRowStretch(5, 1);
}

void PrintSizeGroup::SetPaper(const PaperGeometry& paper, const QString& paperName, const Margins& margins) {
  paper_ = paper;
  paperName_ = paperName;
  margins_ = margins;
  UpdateFit();
}

// Runs after each change of size or paper. Without paper the default PaperFit leaves the line
// empty, and the width test keeps FitToPaperScale from being called.
void PrintSizeGroup::UpdateFit() {
  const PaperFit fit = paper_.width > 0 ? CheckPaperFit(pageWidth_, pageHeight_, ScaleX(), ScaleY(), margins_, paper_)
                                        : PaperFit{};
  // The same call as in FitToPaper, so the button is enabled just when a click has a scale to set.
  // It does not depend on the current size, so a page that already fits can be fitted too.
  fitButton_->setEnabled(paper_.width > 0 && FitToPaperScale(pageWidth_, pageHeight_, margins_, paper_, 20000) > 0);
  fitLine_->setText(PaperFitText(fit, paperName_));  // empty when it fits
}

void PrintSizeGroup::FitToPaper() {
  const int scale = FitToPaperScale(pageWidth_, pageHeight_, margins_, paper_, 20000);
  if (scale <= 0) return;
  // The box is cleared so that each write below moves only its own direction, then put back as the
  // user had it. busy_ stays false here because the handlers are needed to work out the inches.
  const bool proportional = proportions_->isChecked();
  // Both percentages, then the inches from them, as typing them would.
  proportions_->setChecked(false);
  Field(SizeField::WidthPercent)->SetText(QString::fromStdString(FormatHundredths(scale)));
  Field(SizeField::HeightPercent)->SetText(QString::fromStdString(FormatHundredths(scale)));
  proportions_->setChecked(proportional);
}

void PrintSizeGroup::Init(int pageWidth, int pageHeight, int scaleX, int scaleY) {
  // Without this, the ticked box would make the first percentage written overwrite the other, and
  // unequal stored scales such as 50% by 100% would be lost.
  busy_ = true;
  pageWidth_ = pageWidth;
  pageHeight_ = pageHeight;
  proportions_->setChecked(true);  // ticked at every start, whatever the scales
  const PrintSizeTexts t = InitialTexts(scaleX, scaleY, pageWidth, pageHeight);
  Field(SizeField::WidthPercent)->SetText(QString::fromStdString(t.widthPercent));
  Field(SizeField::HeightPercent)->SetText(QString::fromStdString(t.heightPercent));
  Field(SizeField::WidthInches)->SetText(QString::fromStdString(t.widthInches));
  Field(SizeField::HeightInches)->SetText(QString::fromStdString(t.heightInches));
  busy_ = false;
  // The writes above returned early from the handler, so the fit has not been checked for the new
  // size yet.
  UpdateFit();
}

// Goes by the text as it stands: "33.333" gives 3333, text that is no number gives 0, and values
// above the spin range are not cut back.
int PrintSizeGroup::ScaleX() const { return ParseHundredths(Field(SizeField::WidthPercent)->Text().toStdString()); }
int PrintSizeGroup::ScaleY() const { return ParseHundredths(Field(SizeField::HeightPercent)->Text().toStdString()); }

PrintSizeTexts PrintSizeGroup::Texts() const {
  PrintSizeTexts t;
  for (SizeField f : {SizeField::WidthInches, SizeField::WidthPercent, SizeField::HeightInches,
                      SizeField::HeightPercent}) {
    t[f] = Field(f)->Text().toStdString();
  }
  return t;
}

void PrintSizeGroup::OnFieldChanged(SizeField changed) {
  // The texts written here must start no further handler; above all the
  // field being typed into is never rewritten under the cursor.
  if (busy_) return;
  busy_ = true;
  PrintSizeTexts before = Texts();
  PrintSizeTexts after = before;
  ApplyFieldChange(changed, proportions_->isChecked(), pageWidth_, pageHeight_, after);
  // In the order the relations write them: percentages before inches.
  for (SizeField f : {SizeField::WidthPercent, SizeField::HeightPercent, SizeField::WidthInches,
                      SizeField::HeightInches}) {
    // SetText calls this handler again before it returns, which busy_ stops at once. Equal texts
    // are skipped, since setText would also move the cursor and clear the undo history of that
    // field.
    if (f != changed && after[f] != before[f]) Field(f)->SetText(QString::fromStdString(after[f]));
  }
  busy_ = false;
  // Checked only now, when all four texts agree with each other.
  UpdateFit();
}

}  // namespace printing
