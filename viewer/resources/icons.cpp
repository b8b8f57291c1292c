// SPDX-License-Identifier: Apache-2.0
#include "resources/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

#include "resources/command_ids.h"

namespace res {
namespace {

using Drawing = std::function<void(QPainter&)>;

// Draws a picture designed on a 16 x 16 grid at the sizes a toolbar or a
// window manager asks for.
QIcon Render(const Drawing& draw) {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) {
    QPixmap pm(size, size);
    // A new pixmap has undefined pixels; without the fill they would show around the drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates and pen widths both scale: at size 24 the factor is 1.5, so the point (8, 8)
    // lands on (12, 12) and a 0.9 pen is 1.35 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    // The painter has to release the pixmap before the icon takes it.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

QPen Outline(const QColor& c, double w = 0.9) {
  QPen pen(c, w);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

const QColor kInk(40, 40, 48);

void Page(QPainter& p, const QRectF& r) {
  p.setPen(Outline(kInk));
  p.setBrush(Qt::white);
  QPainterPath path;
  // The cut corner scales with the page width. For the 12 wide page of DrawProgram it is 3.6, so
  // the slanted edge runs from (10.4, 0.8) to (14, 4.4).
  const double fold = r.width() * 0.3;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.drawPath(path);
  p.drawPolyline(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                            QPointF(r.right(), r.top() + fold)}));
}

void DrawOpen(QPainter& p) {
  p.setPen(Outline(QColor(120, 85, 10)));
  p.setBrush(QColor(232, 186, 70));
  p.drawPolygon(QPolygonF({QPointF(1.5, 3), QPointF(6, 3), QPointF(7.5, 4.5), QPointF(13, 4.5),
                           QPointF(13, 13.5), QPointF(1.5, 13.5)}));
  p.setBrush(QColor(250, 214, 110));
  p.drawPolygon(QPolygonF({QPointF(3.5, 7), QPointF(15, 7), QPointF(13, 13.5), QPointF(1.5, 13.5)}));
}

void DrawSave(QPainter& p) {
  p.setPen(Outline(QColor(20, 40, 90)));
  p.setBrush(QColor(60, 100, 190));
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.2, 1.2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4, 1.5, 8, 5));
  p.setBrush(QColor(200, 210, 230));
  p.drawRect(QRectF(4, 9, 8, 5.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 40, 90));
  p.drawRect(QRectF(9.5, 2.5, 1.5, 3));
}

void DrawCopy(QPainter& p) {
  Page(p, QRectF(1.5, 1.5, 8.5, 10.5));
  // Drawn second, so its white fill hides the part of the first page that it overlaps.
  Page(p, QRectF(6, 4.5, 8.5, 10.5));
  p.setPen(Outline(QColor(120, 120, 130), 0.7));
  for (double y : {9.0, 11.0, 13.0}) p.drawLine(QPointF(7.5, y), QPointF(13, y));
}

void DrawPrint(QPainter& p) {
  p.setPen(Outline(kInk));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4, 1.5, 8, 5));
  p.setBrush(QColor(170, 175, 185));
  // The body covers the lower edge of the upper sheet, and the next sheet covers the body, so the
  // paper seems to pass through. Another order would break that.
  p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1, 1);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4, 10, 8, 4.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 170, 60));
  p.drawEllipse(QPointF(12.3, 8), 0.8, 0.8);
}

void DrawFind(QPainter& p) {
  p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
  // The handle comes before the lens, whose fill and rim then cover the handle's round inner end.
  p.drawLine(QPointF(10, 10), QPointF(14.2, 14.2));
  p.setPen(Outline(kInk, 1.3));
  p.setBrush(QColor(200, 230, 250));
  p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
}

// A text cursor over lines of text.
void DrawSelectText(QPainter& p) {
  p.setPen(Outline(QColor(110, 110, 120), 1.0));
  for (double y : {3.5, 6.5, 9.5, 12.5}) p.drawLine(QPointF(1.5, y), QPointF(y > 8 ? 7.0 : 9.0, y));
  p.setPen(Outline(kInk, 1.2));
  p.drawLine(QPointF(12, 2), QPointF(12, 14));
  p.drawLine(QPointF(10.2, 1.6), QPointF(13.8, 1.6));
  p.drawLine(QPointF(10.2, 14.4), QPointF(13.8, 14.4));
}

void DrawAbout(QPainter& p) {
  p.setPen(Outline(QColor(20, 60, 140)));
  p.setBrush(QColor(70, 130, 220));
  p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 4.6), 1.2, 1.2);
  p.drawRoundedRect(QRectF(6.9, 6.8, 2.2, 6), 0.6, 0.6);
}

void DrawProgram(QPainter& p) {
  Page(p, QRectF(2, 0.8, 12, 14.4));
  p.setPen(QPen(QColor(200, 30, 40), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(3.5, 9), QPointF(5.5, 9), QPointF(6.5, 5.5), QPointF(7.8, 12),
                            QPointF(9, 8), QPointF(10, 9), QPointF(12.5, 9)}));
  p.setPen(Outline(QColor(110, 110, 120), 0.6));
  for (double y : {3.0, 13.3}) p.drawLine(QPointF(3.5, y), QPointF(9.5, y));
}

}  // namespace

QIcon ProgramIcon() {
  // Drawn on the first call; later calls return copies that share the same pixmaps.
  static const QIcon icon = Render(DrawProgram);
  return icon;
}

QImage ProgramIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 16.0, size / 16.0);
  DrawProgram(p);
  p.end();
  return image;
}

QIcon ToolbarIcon(int id) {
  switch (id) {
    case cmd::FileOpen: return Render(DrawOpen);
    case cmd::FileSaveAs: return Render(DrawSave);
    case cmd::EditCopy: return Render(DrawCopy);
    case cmd::FilePrint: return Render(DrawPrint);
    case cmd::Find: return Render(DrawFind);
    case cmd::SelectText: return Render(DrawSelectText);
    case cmd::AppAbout: return Render(DrawAbout);
    default: return {};
  }
}

}  // namespace res
