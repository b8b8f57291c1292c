// SPDX-License-Identifier: Apache-2.0
// Control placement in dialog units: a horizontal unit is a quarter of the
// dialog font's average character width, a vertical unit an eighth of its
// height, so a dialog keeps its proportions in any font.
#pragma once
#include <QFontMetrics>
#include <QRect>
#include <QWidget>
#include <algorithm>

namespace pelmora::search {

struct DialogUnits {
  int baseX, baseY;
  explicit DialogUnits(const QWidget* dialog) {
    const QFontMetrics fm = dialog->fontMetrics();
    baseX = std::max(1, (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2);
    baseY = std::max(1, fm.height());
  }
  int X(int units) const { return units * baseX / 4; }
  int Y(int units) const { return units * baseY / 8; }
  QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
};

// Puts a control on a dialog-unit rectangle, never lower than the control
// needs, centred on the rectangle's middle row.
inline void Place(QWidget* control, const QRect& r) {
  const int h = std::max(r.height(), control->sizeHint().height());
  control->setGeometry(r.x(), r.center().y() - h / 2 + 1, r.width(), h);
}

}  // namespace pelmora::search
