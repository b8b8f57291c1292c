// SPDX-License-Identifier: Apache-2.0
#include "view/find_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

CFindBar::CFindBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("findBar"));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 3, 6, 3);
  auto* label = new QLabel(QCoreApplication::translate("find_bar", "Find:"), this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("findText"));
  field_->setClearButtonEnabled(true);
  field_->setMinimumWidth(field_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
  label->setBuddy(field_);
  previous_ = new QToolButton(this);
  previous_->setObjectName(QStringLiteral("findPrevious"));
  previous_->setArrowType(Qt::UpArrow);
  previous_->setToolTip(QCoreApplication::translate("find_bar", "Previous match (Shift+F3)"));
  next_ = new QToolButton(this);
  next_->setObjectName(QStringLiteral("findNext"));
  next_->setArrowType(Qt::DownArrow);
  next_->setToolTip(QCoreApplication::translate("find_bar", "Next match (F3)"));
  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("findPosition"));
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("findClose"));
  close->setText(QStringLiteral("\u2715"));
  close->setAutoRaise(true);
  close->setToolTip(QCoreApplication::translate("find_bar", "Close the find bar (Escape)"));
  layout->addWidget(label);
  layout->addWidget(field_, 1);
  layout->addWidget(previous_);
  layout->addWidget(next_);
  layout->addWidget(position_, 1);
  layout->addWidget(close);
  field_->installEventFilter(this);
  connect(field_, &QLineEdit::textChanged, this, &CFindBar::QueryChanged);
  connect(previous_, &QToolButton::clicked, this, &CFindBar::Previous);
  connect(next_, &QToolButton::clicked, this, &CFindBar::Next);
  connect(close, &QToolButton::clicked, this, &CFindBar::Closed);
}

QString CFindBar::Query() const { return field_->text(); }

void CFindBar::SetPosition(int index, int count) {
  if (field_->text().trimmed().isEmpty())
    position_->clear();
  else if (count <= 0)
    position_->setText(QCoreApplication::translate("find_bar", "not found"));
  else
    position_->setText(QCoreApplication::translate("find_bar", "%1 of %2").arg(index + 1).arg(count));
  previous_->setEnabled(count > 0);
  next_->setEnabled(count > 0);
}

void CFindBar::FocusQuery() {
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

bool CFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      emit Closed();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (key->modifiers() & Qt::ShiftModifier)
        emit Previous();
      else
        emit Next();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
