#include "ui/core/kit/shadow.h"

#include <QPainter>

namespace vantory {

void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, int spread,
                     qreal offsetY) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF base = rect.translated(0, offsetY);
  for (int i = spread; i >= 1; --i) {
    QColor layer = color;
    // Fades towards the outside; the sum of the layers gives the colour's alpha near the edge.
    const qreal t = 1.0 - static_cast<qreal>(i) / (spread + 1);
    layer.setAlphaF(color.alphaF() * t * t / spread * 2.2);
    painter.setBrush(layer);
    painter.drawRoundedRect(base.adjusted(-i, -i, i, i), radius + i, radius + i);
  }
  painter.restore();
}

}  // namespace vantory
