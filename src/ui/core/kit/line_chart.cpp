/*
 * Places the points evenly by index across the width and scales y between the lowest value and the
 * span cached by setPoints; pointPosition serves both the line and the hover mark. Pointer moves
 * go through hoverAt, which picks the nearest index, sets the tooltip and repaints; leaving clears
 * it. With fewer than two points, only the grid and the placeholder are painted.
 */
#include "ui/core/kit/line_chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/core/fonts.h"

namespace vantory {

LineChart::LineChart(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  const auto plain = [](double v) { return QString::number(v, 'g', 10); };
  xText_ = plain;
  yText_ = plain;
}

void LineChart::setPoints(std::vector<ChartPoint> points) {
  points_ = std::move(points);
  if (!points_.empty()) {
    const auto [lo, hi] = std::minmax_element(
        points_.begin(), points_.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.y < b.y; });
    min_ = lo->y;
    span_ = hi->y - lo->y;
    // Catches a flat series (all y equal) and a NaN difference; with span 1, a flat series lies on
    // the bottom inset line.
    if (!(span_ > 0)) span_ = 1;
  }
  // A hover index past the new end, or a series too short to point at, would read out of range in
  // hoverText and paintEvent.
  if (hovered_ && (points_.size() < 2 || *hovered_ >= static_cast<int>(points_.size()))) hovered_.reset();
  update();
}

void LineChart::setFormatters(Formatter x, Formatter y) {
  if (x) xText_ = std::move(x);
  if (y) yText_ = std::move(y);
  update();
}

void LineChart::setLineColor(ColorOf color) {
  color_ = std::move(color);
  update();
}

QColor LineChart::lineColor() const {
  const VantoryColors& c = vantoryColors();
  if (color_) return color_(c);
  return c.dark ? c.accent : c.gain;
}

void LineChart::setPlaceholder(const QString& text) {
  if (placeholder_ == text) return;
  placeholder_ = text;
  update();
}

QPointF LineChart::pointPosition(int index) const {
  const int n = static_cast<int>(points_.size());
  if (index < 0 || index >= n) return {};
  const double w = width();
  const double h = height();
  // For 5 points across 400 pixels, point 2 sits at x 200; a single point sits at 0.
  const double x = n > 1 ? index * w / (n - 1) : 0.0;
  // With h 120, min 10 and span 20, a y of 20 lands at 117 − 10·114/20 = 60: the lowest value
  // rests kInset above the bottom, the highest kInset below the top.
  const double y =
      h - kInset - (points_[static_cast<std::size_t>(index)].y - min_) * (h - 2 * kInset) / span_;
  return {x, y};
}

QString LineChart::hoverText() const {
  if (!hovered_) return {};
  const ChartPoint& p = points_[static_cast<std::size_t>(*hovered_)];
  return xText_(p.x) + QStringLiteral(" · ") + yText_(p.y);
}

QSize LineChart::sizeHint() const {
  return {320, 120};
}

QSize LineChart::minimumSizeHint() const {
  return {60, 40};
}

void LineChart::hoverAt(double x) {
  std::optional<int> next;
  const int n = static_cast<int>(points_.size());
  if (n >= 2 && width() > 0) {
    // Nearest index by rounding: 5 points, width 400 and x 130 give 1.3, so index 1; positions
    // beyond either edge clamp to the first or last point.
    next = std::clamp(static_cast<int>(std::lround(x * (n - 1) / width())), 0, n - 1);
  }
  if (next == hovered_) return;
  hovered_ = next;
  setToolTip(hoverText());
  update();
}

void LineChart::mouseMoveEvent(QMouseEvent* event) {
  hoverAt(event->position().x());
  QWidget::mouseMoveEvent(event);
}

void LineChart::leaveEvent(QEvent* event) {
  if (hovered_) {
    hovered_.reset();
    setToolTip({});
    update();
  }
  QWidget::leaveEvent(event);
}

void LineChart::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  const double h = height();

  // Grid lines at the top, a third, two thirds and the bottom, on whole pixels.
  painter.setPen(QPen(c.border, 1));
  for (int i = 0; i < 4; ++i) {
    // For h 120 the lines fall at 0.5, 39.5, 79.5 and 119.5; the half pixel centres the 1-pixel
    // pen on a pixel row so it stays sharp.
    const double y = std::clamp(std::floor(i * (h - 1) / 3.0) + 0.5, 0.5, h - 0.5);
    painter.drawLine(QPointF(0, y), QPointF(w, y));
  }

  const int n = static_cast<int>(points_.size());
  if (n < 2) {
    if (!placeholder_.isEmpty()) {
      painter.setPen(c.muted);
      painter.setFont(Fonts::body(12.5));
      painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
    }
    return;
  }

  const QColor line = lineColor();
  QPainterPath path(pointPosition(0));
  for (int i = 1; i < n; ++i) path.lineTo(pointPosition(i));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(line, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);

  if (!hovered_) return;
  const QPointF at = pointPosition(*hovered_);
  painter.setPen(QPen(c.faint, 1, Qt::DashLine));
  painter.drawLine(QPointF(std::round(at.x()) + 0.5, 0), QPointF(std::round(at.x()) + 0.5, h));
  // The dot gets a 2-pixel ring in the surface colour, setting it apart from the line beneath it.
  painter.setPen(QPen(c.surface, 2));
  painter.setBrush(line);
  painter.drawEllipse(at, 4.5, 4.5);

  // The reading sits beside the point, on the side with room, and never leaves the chart.
  const QString text = hoverText();
  const QFont font = Fonts::mono(11.5);
  const QFontMetricsF metrics(font);
  const QSizeF box(metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
  double left = at.x() + 10;
  // Right of the point by default; when the box would pass the right edge it flips to the left,
  // and the clamp catches charts narrower than the box.
  if (left + box.width() > w) left = at.x() - 10 - box.width();
  left = std::clamp(left, 0.0, std::max(0.0, w - box.width()));
  double top = at.y() - box.height() - 8;
  if (top < 0) top = at.y() + 8;
  top = std::clamp(top, 0.0, std::max(0.0, h - box.height()));
  const QRectF label(QPointF(left, top), box);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.inputFill);
  painter.drawRoundedRect(label.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.setFont(font);
  painter.setPen(c.text);
  painter.drawText(label, Qt::AlignCenter, text);
}

}  // namespace vantory
