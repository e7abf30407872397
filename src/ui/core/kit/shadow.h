#pragma once

// The soft shadow both themes give raised surfaces.

#include <QColor>
#include <QRectF>

class QPainter;

namespace vantory {

// A soft shadow under a rounded rectangle, drawn as a few widening translucent outlines.
void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, int spread,
                     qreal offsetY);

}  // namespace vantory
