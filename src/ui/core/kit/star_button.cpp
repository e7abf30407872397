/*
 * Paints a favourite star: paintStarShape builds the outline, and PcStarButton, a checkable
 * fixed-size button, draws it filled in the accent colour while checked and outlined in the muted
 * colour otherwise, over a soft tint on hover or focus.
 */
#include "ui/core/kit/star_button.h"

#include <QPainterPath>
#include <QtMath>
#include <cmath>

#include "ui/core/colors.h"

namespace vantory {

void paintStarShape(QPainter& painter, const QRectF& box, const QColor& color, bool filled) {
  QPainterPath path;
  const QPointF centre = box.center();
  const double outer = box.width() / 2;
  const double inner = outer * 0.45;
  // Ten vertices alternate between the outer radius and 0.45 of it, 36° apart, starting straight
  // up at −90°, which gives five points; the radius comes from the box width alone.
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? outer : inner;
    const double angle = qDegreesToRadians(-90.0 + i * 36.0);
    const QPointF p(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  path.closeSubpath();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, 1.4);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
  painter.drawPath(path);
}

PcStarButton::PcStarButton(int size, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), size_(size) {
  setCheckable(true);
  setFixedSize(size, size);
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void PcStarButton::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isEnabled() && (underMouse() || hasFocus())) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.accentSoft);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  // The star fills the middle 60 %: a 24-px button has a 4.8-px inset and a 14.4-px star.
  // Disabled, it turns faint whether checked or not, but a checked one stays filled.
  const double inset = size_ * 0.2;
  QColor color = isChecked() ? c.accent : c.muted;
  if (!isEnabled()) color = c.faint;
  paintStarShape(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), color, isChecked());
}

}  // namespace vantory
