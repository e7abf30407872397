/*
 * Draws a price series as a line over a faint area, with dashed grid prices, three date labels,
 * the user's trade markers and a tag with the last close. While the left button is held, it shows
 * a reading for the point under the pointer. `PriceChartGeometry::compute` turns the widget size
 * and closes into the plot rectangle, price scale and point positions. The geometry is computed
 * again for every paint and selection rather than stored, so a resize needs no handling. `setData`
 * copies the series and closes only when the series differs, which is also the only time it clears
 * the selection.
 */
#include "ui/features/stock/views/price_chart.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "l10n/language.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"

namespace vantory {
namespace {

// Size of the last-close tag, drawn at the widget's right edge.
constexpr double kChartTagWidth = 54;
constexpr double kChartTagHeight = 20;

}  // namespace

PriceChartGeometry PriceChartGeometry::compute(const QSizeF& size, const std::vector<double>& closes) {
  PriceChartGeometry g;
  // The plot leaves `kPriceRoom` at the right and `kDateRoom` at the bottom. Each side is at least
  // 1, so `indexAt` never divides by a zero width.
  g.plot = QRectF(0, 0, std::max(1.0, size.width() - PriceChart::kPriceRoom),
                  std::max(1.0, size.height() - PriceChart::kDateRoom));
  // With fewer than 2 closes only the plot is set, and there are no points.
  if (closes.size() < 2) return g;
  const auto [lo, hi] = std::minmax_element(closes.begin(), closes.end());
  double spread = *hi - *lo;
  // A flat series still gets a scale: all closes at 100 give low 99.92 and high 100.08.
  if (spread == 0) spread = 1;
  // An 8% margin on each side, for example closes 10 to 20 give low 9.2 and high 20.8.
  g.low = *lo - spread * 0.08;
  g.high = *hi + spread * 0.08;
  g.rising = closes.back() >= closes.front();
  // Points are spaced evenly by index, not by time.
  const auto last = static_cast<double>(closes.size() - 1);
  g.points.reserve(closes.size());
  for (std::size_t i = 0; i < closes.size(); ++i) {
    g.points.emplace_back(g.plot.left() + g.plot.width() * static_cast<double>(i) / last, g.yOf(closes[i]));
  }
  const double fractions[4] = {1.0 / 8, 3.0 / 8, 5.0 / 8, 7.0 / 8};
  for (int i = 0; i < 4; ++i)
    g.gridPrices[static_cast<std::size_t>(i)] = g.low + (g.high - g.low) * fractions[i];
  const double shares[3] = {0.0, 1.0 / 3, 2.0 / 3};
  for (int i = 0; i < 3; ++i)
    g.dateIndices[static_cast<std::size_t>(i)] = static_cast<int>(std::lround(shares[i] * last));
  // The tag is centred on the last point but kept inside the plot's height.
  const double tagY = std::clamp(g.points.back().y() - kChartTagHeight / 2, 0.0,
                                 std::max(0.0, g.plot.bottom() - kChartTagHeight));
  g.lastTag = QRectF(size.width() - kChartTagWidth, tagY, kChartTagWidth, kChartTagHeight);
  for (std::size_t i = 0; i < g.gridPrices.size(); ++i)
    g.gridLabelShown[i] = !g.gridLabelRect(g.gridPrices[i]).intersects(g.lastTag);
  return g;
}

QRectF PriceChartGeometry::gridLabelRect(double price) const {
  // The label sits 6 px right of the plot and is 16 px high, centred on the price's y.
  return {plot.right() + 6, yOf(price) - 8, PriceChart::kPriceRoom - 6, 16};
}

double PriceChartGeometry::yOf(double price) const {
  // The low maps to the plot bottom and the high to the top; prices in between map linearly.
  const double share = (price - low) / (high - low);
  return plot.bottom() - share * plot.height();
}

int PriceChartGeometry::indexAt(double x) const {
  if (points.size() < 2) return 0;
  // For example, a plot 300 wide at x = 150 with 11 points gives index 5. Positions past either
  // edge give the first or last point.
  const double share = std::clamp((x - plot.left()) / plot.width(), 0.0, 1.0);
  return static_cast<int>(std::lround(share * static_cast<double>(points.size() - 1)));
}

PriceChart::PriceChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("priceChart"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::CrossCursor);
}

void PriceChart::setData(const Series& series, PriceRange range, std::vector<PlacedMarker> markers,
                         const QString& currency, const QString& name) {
  // Setting the same series again, such as for a new currency or name, keeps the reading open.
  if (!(series == series_)) {
    selected_.reset();
    series_ = series;
    closes_.clear();
    closes_.reserve(series_.points.size());
    for (const SeriesPoint& p : series_.points) closes_.push_back(p.close);
  }
  range_ = range;
  markers_ = std::move(markers);
  currency_ = currency;
  name_ = name;
  updateAccessibleName();
  update();
}

void PriceChart::updateAccessibleName() {
  setAccessibleName(name_ + tr(" price, ") + priceRangeLabel(range_));
}

PriceChartGeometry PriceChart::chartGeometry() const {
  return PriceChartGeometry::compute(QSizeF(size()), closes_);
}

QColor PriceChart::lineColor() const {
  const VantoryColors& c = vantoryColors();
  // Same rule as `rising`: a flat or rising series uses the gain colour, and so do fewer than 2
  // closes.
  if (closes_.size() < 2) return c.gain;
  return closes_.back() >= closes_.front() ? c.gain : c.loss;
}

QString PriceChart::priceLabel(double price) {
  // No decimals at 1000 and above, two below.
  return formatFixed(Language::currentName(), price, std::abs(price) >= 1000 ? 0 : 2);
}

QString PriceChart::markerLetter(bool buy) {
  return buy ? tr("B", "a buy on the price chart") : tr("S", "a sale on the price chart");
}

QColor PriceChart::markerColor(const VantoryColors& colors, bool buy) {
  // Green and red mean gains and losses; trades take two of the chart colours instead.
  return buy ? chartColors()[1] : colors.accent;
}

QString PriceChart::readingText() const {
  // Empty with no selection or an index outside the series.
  if (!selected_ || *selected_ < 0 || static_cast<std::size_t>(*selected_) >= series_.points.size())
    return {};
  const SeriesPoint& p = series_.points[static_cast<std::size_t>(*selected_)];
  return chartDateText(p.at, range_) + QStringLiteral(" \u00b7 ") + money(p.close, currency_);
}

void PriceChart::selectAt(double x) {
  if (closes_.size() < 2) return;
  const int index = chartGeometry().indexAt(x);
  // Moving within the same point does not repaint.
  if (selected_ == index) return;
  selected_ = index;
  update();
}

void PriceChart::clearSelection() {
  if (!selected_) return;
  selected_.reset();
  update();
}

void PriceChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A press selects the point under the pointer at once; other buttons go to QWidget.
    selectAt(event->position().x());
    return;
  }
  QWidget::mousePressEvent(event);
}

void PriceChart::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) {
    // Dragging with the left button held moves the reading.
    selectAt(event->position().x());
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void PriceChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Releasing the left button ends the reading.
    clearSelection();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void PriceChart::changeEvent(QEvent* event) {
  // Labels come from `tr`, so a language change rebuilds the accessible name.
  if (event->type() == QEvent::LanguageChange) updateAccessibleName();
  QWidget::changeEvent(event);
}

void PriceChart::paintEvent(QPaintEvent*) {
  // Nothing is drawn until there are 2 closes, which matches when `compute` makes points.
  if (closes_.size() < 2) return;
  const VantoryColors& c = vantoryColors();
  const PriceChartGeometry g = chartGeometry();
  const QColor line = lineColor();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // Grid lines with their prices at the right.
  const QFont labelFont = Fonts::mono(10.5);
  painter.setFont(labelFont);
  const QFontMetricsF fm(labelFont);
  // A grid price the last close's tag would cover is left out rather than overdrawn.
  for (std::size_t i = 0; i < g.gridPrices.size(); ++i) {
    const double y = g.yOf(g.gridPrices[i]);
    painter.setPen(QPen(c.border, 1, Qt::DashLine));
    painter.drawLine(QPointF(g.plot.left(), y), QPointF(g.plot.right(), y));
    if (!g.gridLabelShown[i]) continue;
    painter.setPen(c.muted);
    painter.drawText(g.gridLabelRect(g.gridPrices[i]), Qt::AlignLeft | Qt::AlignVCenter,
                     priceLabel(g.gridPrices[i]));
  }

  // Date labels under the plot; the last one is kept inside the widget.
  painter.setFont(Fonts::body(10.5));
  painter.setPen(c.muted);
  for (std::size_t i = 0; i < g.dateIndices.size(); ++i) {
    const int index = g.dateIndices[i];
    const QString text = chartDateText(series_.points[static_cast<std::size_t>(index)].at, range_);
    const double w = QFontMetricsF(painter.font()).horizontalAdvance(text);
    // The first date label starts at its point and the others are centred on theirs. Every label
    // is clamped to stay left of the plot's right edge.
    double x = g.points[static_cast<std::size_t>(index)].x() - (i == 0 ? 0 : w / 2);
    x = std::clamp(x, 0.0, std::max(0.0, g.plot.right() - w));
    painter.drawText(QRectF(x, g.plot.bottom() + 4, w + 2, kDateRoom - 4), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
  }

  // Area and line.
  QPainterPath path;
  path.moveTo(g.points.front());
  for (std::size_t i = 1; i < g.points.size(); ++i) path.lineTo(g.points[i]);
  // The area follows the line and closes along the plot bottom, filled with the line colour at 8%
  // opacity.
  QPainterPath area = path;
  area.lineTo(g.points.back().x(), g.plot.bottom());
  area.lineTo(g.points.front().x(), g.plot.bottom());
  area.closeSubpath();
  QColor fill = line;
  fill.setAlphaF(0.08);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawPath(area);
  QPen pen(line, 2.2);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);

  // The user's trades.
  QFont letterFont = Fonts::body(8.5, QFont::Bold);
  painter.setFont(letterFont);
  for (const PlacedMarker& m : markers_) {
    // An index beyond the points is skipped, since markers may have been placed for another
    // series.
    if (m.index < 0 || static_cast<std::size_t>(m.index) >= g.points.size()) continue;
    const QPointF at = g.points[static_cast<std::size_t>(m.index)];
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.surface);
    // A surface-coloured disc one pixel larger sets the marker apart from the line under it.
    painter.drawEllipse(at, 7, 7);
    painter.setBrush(markerColor(c, m.buy));
    painter.drawEllipse(at, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(at.x() - 6, at.y() - 6, 12, 12), Qt::AlignCenter, markerLetter(m.buy));
  }

  // The last close: a dot and its tag.
  const QPointF last = g.points.back();
  painter.setPen(Qt::NoPen);
  painter.setBrush(line);
  painter.drawEllipse(last, 3.5, 3.5);
  painter.drawRoundedRect(g.lastTag, 5, 5);
  painter.setFont(Fonts::mono(10.5, QFont::Medium));
  // On a dark theme the tag text uses the background colour; otherwise it is white.
  painter.setPen(c.dark ? c.background : QColor(Qt::white));
  painter.drawText(g.lastTag, Qt::AlignCenter, priceLabel(closes_.back()));

  // The reading.
  if (selected_) {
    // `selected_` comes from `indexAt` on these same closes and is cleared whenever the series
    // changes, so it indexes `points`.
    const QPointF at = g.points[static_cast<std::size_t>(*selected_)];
    painter.setPen(QPen(c.muted, 1, Qt::DotLine));
    painter.drawLine(QPointF(at.x(), g.plot.top()), QPointF(at.x(), g.plot.bottom()));
    painter.setPen(QPen(line, 2));
    painter.setBrush(c.surface);
    painter.drawEllipse(at, 5, 5);
    const QString text = readingText();
    const QFont readFont = Fonts::body(11.5, QFont::Medium);
    painter.setFont(readFont);
    const double w = QFontMetricsF(readFont).horizontalAdvance(text) + 16;
    // The reading box is centred on the point but kept within the widget's width, at the top edge.
    const double x = std::clamp(at.x() - w / 2, 0.0, std::max(0.0, width() - w));
    const QRectF box(x, 0, w, 22);
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(c.inputFill);
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(c.text);
    painter.drawText(box, Qt::AlignCenter, text);
  }
}

}  // namespace vantory
