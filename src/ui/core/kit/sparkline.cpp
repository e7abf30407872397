/*
 * Draws a run of values as a 2-wide polyline stretched to fill the widget. setValues stores the
 * values and the fallback and repaints; points maps the values into the current width and height;
 * rising picks the gain or loss colour.
 */
#include "ui/core/kit/sparkline.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/core/colors.h"

namespace vantory {

Sparkline::Sparkline(int height, QWidget* parent) : QWidget(parent), height_(height) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(height);
}

void Sparkline::setValues(std::vector<double> values, double fallbackChange) {
  values_ = std::move(values);
  fallbackChange_ = fallbackChange;
  update();
}

bool Sparkline::rising() const {
  if (values_.size() < 2) return fallbackChange_ >= 0;
  return values_.back() >= values_.front();
}

std::vector<QPointF> Sparkline::points(const std::vector<double>& values, double width, double height) {
  std::vector<QPointF> out;
  if (values.size() < 2) return out;
  // Example: values 10, 20, 15 in a 100 × 48 box give span 10 and x = 0, 50, 100, with y = 46, 2,
  // 24, so the lowest value sits 2 px above the bottom and the highest 2 px below the top. A flat
  // run puts every point at y = height − 2.
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const double span = *hi - *lo == 0 ? 1 : *hi - *lo;
  const double last = static_cast<double>(values.size() - 1);
  out.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    out.emplace_back(static_cast<double>(i) * width / last,
                     height - 2 - (values[i] - *lo) * (height - 4) / span);
  }
  return out;
}

QSize Sparkline::sizeHint() const {
  return {160, height_};
}

void Sparkline::paintEvent(QPaintEvent*) {
  const std::vector<QPointF> pts = points(values_, width(), height());
  // With fewer than two values there is nothing to draw, so the painter is never opened.
  if (pts.empty()) return;
  QPainterPath path(pts.front());
  for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = vantoryColors();
  QPen pen(rising() ? colors.gain : colors.loss, 2);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.drawPath(path);
}

}  // namespace vantory
