/*
 * Paints a filled circle of a given diameter in a colour that is looked up at paint time, so a
 * theme change shows on the next repaint.
 */
#include "ui/core/kit/dot.h"

#include <QPainter>
#include <cmath>

namespace vantory {

PcDot::PcDot(ColorRef color, double diameter, QWidget* parent)
    : QWidget(parent), color_(color), diameter_(diameter) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
}

QSize PcDot::sizeHint() const {
  // The side is rounded up, so a diameter of 7.5 asks for 8 × 8 pixels.
  const int side = static_cast<int>(std::ceil(diameter_));
  return {side, side};
}

void PcDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_.resolve());
  // The circle is centred on the widget, so it stays centred even if the widget is given more room
  // than the diameter.
  painter.drawEllipse(QPointF(width() / 2.0, height() / 2.0), diameter_ / 2.0, diameter_ / 2.0);
}

}  // namespace vantory
