// SPDX-License-Identifier: Apache-2.0
#include "search/search_dialog.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "search/search_layout.h"

using pelmora::search::DialogUnits;
using pelmora::search::Place;

namespace {

QFrame* EtchedLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QLineEdit* Edit(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QStringLiteral("edit%1").arg(id));
  return edit;
}

}  // namespace

CSearchDlg::CSearchDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QCoreApplication::translate("search_dialog", "Search"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  const DialogUnits du(this);

  auto* intro = new QLabel(QCoreApplication::translate("search_dialog", "Please specify here what to search "), this);
  Place(intro, du.Rect(7, 7, 265, 11));
  EtchedLine(this)->setGeometry(du.Rect(7, 23, 265, 1).adjusted(0, 0, 0, 1));

  name_ = Edit(this, kNameEdit);
  id_ = Edit(this, kIdEdit);
  date_ = Edit(this, kDateEdit);
  text_ = Edit(this, kTextEdit);
  const struct {
    const char* text;
    QRect label;
    QLineEdit* edit;
    QRect field;
  } rows[] = {
      {QT_TRANSLATE_NOOP("search_dialog", "&Name:"), du.Rect(13, 34, 22, 8), name_, du.Rect(40, 32, 232, 12)},
      {QT_TRANSLATE_NOOP("search_dialog", "&ID:"), du.Rect(25, 51, 10, 8), id_, du.Rect(40, 49, 232, 12)},
      {QT_TRANSLATE_NOOP("search_dialog", "&Date:"), du.Rect(17, 67, 18, 8), date_, du.Rect(40, 66, 232, 12)},
  };
  for (const auto& row : rows) {
    auto* label = new QLabel(QCoreApplication::translate("search_dialog", row.text), this);
    label->setBuddy(row.edit);
    // Right-aligned so that a wider font keeps the colon next to its field.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QRect field = row.field;
    const int width = std::max(row.label.width(), label->sizeHint().width());
    Place(label, QRect(row.label.right() + 1 - width, row.label.y(), width, row.label.height()));
    Place(row.edit, field);
  }
  // Words of the page's text: a label too long for the column of the three
  // above stands on its own line over its field.
  auto* textLabel = new QLabel(QCoreApplication::translate("search_dialog", "&Text on the page:"), this);
  textLabel->setBuddy(text_);
  textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Place(textLabel, du.Rect(40, 83, 232, 8));
  Place(text_, du.Rect(40, 94, 232, 12));
  text_->setToolTip(QCoreApplication::translate("search_dialog", "Reports whose page holds every word given, in any case; empty: any text"));

  // Below the fields, everything sits kTextRows lower than in a dialog
  // without the text field.
  constexpr int kTextRows = 27;
  EtchedLine(this)->setGeometry(du.Rect(7, 84 + kTextRows, 265, 1).adjusted(0, 0, 0, 1));
  auto* hint = new QLabel(
      QCoreApplication::translate("search_dialog", "A search string may contain \"*\" (match any number of chars) and \"?\" (match any "
                                                   "single char).  "),
      this);
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  hint->setGeometry(du.Rect(7, 93 + kTextRows, 265, 22));

  auto* ok = new QPushButton(QCoreApplication::translate("search_dialog", "OK"), this);
  ok->setObjectName(QStringLiteral("button1"));
  ok->setDefault(true);
  Place(ok, du.Rect(81, 125 + kTextRows, 50, 14));
  auto* cancel = new QPushButton(QCoreApplication::translate("search_dialog", "Cancel"), this);
  cancel->setObjectName(QStringLiteral("button2"));
  Place(cancel, du.Rect(147, 125 + kTextRows, 50, 14));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  setTabOrder(name_, id_);
  setTabOrder(id_, date_);
  setTabOrder(date_, text_);
  setTabOrder(text_, ok);
  setTabOrder(ok, cancel);
  setFixedSize(du.X(279), du.Y(146 + kTextRows));
}

void CSearchDlg::SetCriteria(const pelmora::SearchCriteria& criteria) {
  criteria_ = criteria;
  name_->setText(criteria.name);
  id_->setText(criteria.id);
  date_->setText(criteria.date);
  text_->setText(criteria.text);
}

void CSearchDlg::accept() {
  criteria_ = {name_->text(), id_->text(), date_->text(), text_->text()};
  QDialog::accept();
}

void CSearchDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Done at show time so that a text set beforehand is selected, and typing replaces it.
  name_->setFocus(Qt::OtherFocusReason);
  name_->selectAll();
}
