/*
 * Paints the application icon with QPainter at whatever pixel size is asked for, and bundles a
 * range of those renderings into one QIcon, so small and large icons come from the same shapes.
 */
#include "qedit/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace corvane::qedit {

QPixmap applicationPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Coordinates below are grid units: at size 16 the factor is 0.25, so the 56-unit page comes out
  // 14 pixels wide.
  p.scale(size / 64.0, size / 64.0);  // drawn on a 64 x 64 grid, as the SVG
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x4E, 0x8C));
  p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(14, 16, 26, 5), 2.5, 2.5);
  p.drawRoundedRect(QRectF(20, 27, 22, 5), 2.5, 2.5);
  p.drawRoundedRect(QRectF(14, 38, 16, 5), 2.5, 2.5);
  QPainterPath arrow;
  arrow.moveTo(36, 32);
  arrow.lineTo(54, 43);
  arrow.lineTo(36, 54);
  arrow.closeSubpath();
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0x4C, 0xAF, 0x50));
  p.drawPath(arrow);
  return pixmap;
}

QIcon applicationIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(applicationPixmap(size));
  return icon;
}

}  // namespace corvane::qedit
