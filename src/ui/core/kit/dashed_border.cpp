/*
 * Paints a one-pixel dashed rounded outline around an optional child widget, which a vertical
 * layout places inside it.
 */
#include "ui/core/kit/dashed_border.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vantory {

DashedBorder::DashedBorder(QWidget* child, const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
  auto* layout = new QVBoxLayout(this);
  // The 1-pixel margins keep the child off the outline, so it does not paint over the dashes.
  layout->setContentsMargins(1, 1, 1, 1);
  if (child != nullptr) {
    child->setParent(this);
    layout->addWidget(child);
  }
}

void DashedBorder::setColor(const QColor& color) {
  color_ = color;
  update();
}

void DashedBorder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, 1);
  pen.setDashPattern({5, 4});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A 1-pixel pen on integer edges would straddle two pixels; insetting by half a pixel centres
  // the stroke on one row of pixels inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

}  // namespace vantory
