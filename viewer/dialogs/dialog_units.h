// SPDX-License-Identifier: Apache-2.0
// Placement of dialog controls given in dialog units: a horizontal unit is
// a quarter of the font's average character width, a vertical unit an
// eighth of its height.
#pragma once
#include <QRect>
#include <QWidget>

inline QRect DialogRect(const QWidget* dialog, int x, int y, int w, int h) {
  const QFontMetrics fm = dialog->fontMetrics();
  const int bx = std::max(1, fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52);
  const int by = std::max(1, fm.height());
  return QRect(x * bx / 4, y * by / 8, w * bx / 4, h * by / 8);
}

// Puts a control at a dialog-unit rectangle, no lower than the control
// needs, centred on the rectangle's middle row.
inline void PlaceControl(QWidget* control, const QRect& r) {
  const int h = std::max(r.height(), control->sizeHint().height());
  control->setGeometry(r.x(), r.center().y() - h / 2 + 1, r.width(), h);
}
