/*
 * Paints a ring and, when selected, an inner dot, in the primary colour or muted; it ignores the
 * mouse so clicks reach the row beneath.
 */
#include "ui/core/kit/radio_mark.h"

#include <QPainter>

#include "ui/core/colors.h"

namespace vantory {

RadioMark::RadioMark(bool selected, QWidget* parent) : QWidget(parent), selected_(selected) {
  setFixedSize(kSize, kSize);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RadioMark::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void RadioMark::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  // The primary colour: the accent in the dark theme, the gain green in the light one.
  const QColor primary = c.dark ? c.accent : c.gain;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(selected_ ? primary : c.muted, 1.6));
  painter.setBrush(Qt::NoBrush);
  // Inset 1.5 keeps the 1.6-pixel pen inside the 18-pixel box; the dot, inset 5, is 8 pixels
  // across.
  painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary);
    painter.drawEllipse(QRectF(rect()).adjusted(5, 5, -5, -5));
  }
}

}  // namespace vantory
