/*
 * Lays out bars in rows of kRowHeight spread over columns, each row holding a label, a track and a
 * value text. measure() records the widest label and value text whenever the bars, columns,
 * formatter, style or language change. rowRect(), trackRect() and fillRect() derive every
 * rectangle from the current width on each call, so painting, hit-testing and tests all use the
 * same numbers. The pointer's row sets hovered_, which drives both the highlight and the tooltip.
 */
#include "ui/core/kit/bar_chart.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {
namespace {

QFont barLabelFont() {
  return Fonts::body(12);
}
QFont barValueFont() {
  return Fonts::mono(12);
}

// Room between the label, the track and the value.
constexpr double kBarSpacing = 10;

}  // namespace

BarChart::BarChart(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The default writes up to 10 significant digits, so 1234.5 stays "1234.5" and 1e12 becomes
  // "1e+12".
  valueText_ = [](double v) { return QString::number(v, 'g', 10); };
}

void BarChart::setBars(std::vector<ChartBar> bars) {
  bars_ = std::move(bars);
  // An index past the new end is dropped, so hoverText() and painting never reach outside bars_.
  if (hovered_ && *hovered_ >= static_cast<int>(bars_.size())) hovered_.reset();
  measure();
}

void BarChart::setColumns(int columns) {
  // The floor of 1 keeps rowsPerColumn() from dividing by zero; 0 or -3 both become 1.
  columns_ = std::max(1, columns);
  measure();
}

void BarChart::setValueFormatter(Formatter format) {
  // A null formatter is ignored, so valueText_ is never empty.
  if (format) valueText_ = std::move(format);
  measure();
}

void BarChart::setHoverFormatter(HoverFormatter format) {
  hoverText_ = std::move(format);
  // The tooltip is rebuilt at once so a row already under the pointer shows the new wording.
  setToolTip(hoverText());
}

void BarChart::measure() {
  const QFontMetricsF labels(barLabelFont());
  const QFontMetricsF values(barValueFont());
  labelWidth_ = 0;
  valueWidth_ = 0;
  for (std::size_t i = 0; i < bars_.size(); ++i) {
    labelWidth_ = std::max(labelWidth_, labels.horizontalAdvance(bars_[i].label));
    valueWidth_ = std::max(valueWidth_, values.horizontalAdvance(valueText(static_cast<int>(i))));
  }
  // Widths are rounded up so text measured at a fractional width is not clipped in a rectangle of
  // exactly that width.
  labelWidth_ = std::ceil(labelWidth_);
  valueWidth_ = std::ceil(valueWidth_);
  updateGeometry();
  update();
}

int BarChart::rowsPerColumn() const {
  const int n = static_cast<int>(bars_.size());
  // This is ceiling division: 7 bars over 3 columns give 3 rows, filling the columns 3, 3 and 1.
  // No bars give 0 rows.
  return (n + columns_ - 1) / columns_;
}

double BarChart::labelWidth() const {
  return labelWidth_;
}

double BarChart::valueWidth() const {
  return valueWidth_;
}

double BarChart::largest() const {
  double most = 0;
  // Magnitudes are used so negative bars scale too. A NaN value never replaces `most`, so it does
  // not affect the scale.
  for (const ChartBar& b : bars_) most = std::max(most, std::abs(b.value));
  return most;
}

QRectF BarChart::rowRect(int index) const {
  const int rows = rowsPerColumn();
  if (index < 0 || index >= static_cast<int>(bars_.size()) || rows == 0) return {};
  // The width minus the gaps is shared evenly: a width of 400 with 2 columns gives (400 − 22) / 2
  // = 189 per column.
  const double cell = (width() - (columns_ - 1) * double(kColumnGap)) / columns_;
  // Rows run down each column before moving to the next: with 3 rows, index 4 is column 1, row 1.
  const int column = index / rows;
  const int row = index % rows;
  // For that index, x = 1 × (189 + 22) = 211 and y = 1 × 26 = 26.
  return {column * (cell + kColumnGap), double(row * kRowHeight), cell, double(kRowHeight)};
}

QRectF BarChart::trackRect(int index) const {
  const QRectF row = rowRect(index);
  // A null row means the index is out of range or there are no bars.
  if (row.isNull()) return {};
  const double left = row.left() + labelWidth() + kBarSpacing;
  const double right = row.right() - valueWidth() - kBarSpacing;
  // The track is centred vertically in the row, and its width stops at 0 when the label and value
  // take the whole row.
  return {left, row.center().y() - kBarHeight / 2, std::max(0.0, right - left), kBarHeight};
}

QRectF BarChart::fillRect(int index) const {
  const QRectF track = trackRect(index);
  const double most = largest();
  // When every value is 0, `most` is 0, so no bar gets a fill and nothing is divided by zero.
  if (track.isNull() || !(most > 0)) return {};
  const double value = bars_[static_cast<std::size_t>(index)].value;
  if (value == 0 || std::isnan(value)) return {};
  // Half the track is the largest magnitude: on a 100-wide track with a largest magnitude of 50, a
  // value of −25 is 25 long and ends at the middle.
  const double length = track.width() / 2 * std::abs(value) / most;
  const double middle = track.center().x();
  return value > 0 ? QRectF(middle, track.top(), length, track.height())
                   : QRectF(middle - length, track.top(), length, track.height());
}

QString BarChart::valueText(int index) const {
  if (index < 0 || index >= static_cast<int>(bars_.size())) return {};
  return valueText_(bars_[static_cast<std::size_t>(index)].value);
}

QString BarChart::hoverText() const {
  if (!hovered_) return {};
  // setBars() drops a hover index past the end, so this index is within bars_.
  const ChartBar& bar = bars_[static_cast<std::size_t>(*hovered_)];
  if (hoverText_) return hoverText_(*hovered_, bar);
  return bar.label + QStringLiteral(" · ") + valueText(*hovered_);
}

QSize BarChart::sizeHint() const {
  // The natural width gives each column 80 pixels of track beyond its texts and spacing.
  const int w = static_cast<int>(columns_ * (labelWidth() + valueWidth() + 2 * kBarSpacing + 80) +
                                 (columns_ - 1) * kColumnGap);
  return {w, rowsPerColumn() * kRowHeight};
}

QSize BarChart::minimumSizeHint() const {
  // Zero minimum width lets the chart be squeezed; the tracks then shrink to nothing first.
  return {0, rowsPerColumn() * kRowHeight};
}

void BarChart::setHovered(std::optional<int> index) {
  // Moving within the same row causes no tooltip rebuild and no repaint.
  if (index == hovered_) return;
  hovered_ = index;
  setToolTip(hoverText());
  update();
}

void BarChart::mouseMoveEvent(QMouseEvent* event) {
  std::optional<int> found;
  // The first row holding the point wins. A point in a column gap or below the last row finds
  // nothing and clears the hover.
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    if (rowRect(i).contains(event->position())) {
      found = i;
      break;
    }
  }
  setHovered(found);
  QWidget::mouseMoveEvent(event);
}

void BarChart::leaveEvent(QEvent* event) {
  setHovered(std::nullopt);
  QWidget::leaveEvent(event);
}

void BarChart::changeEvent(QEvent* event) {
  // Fonts and texts change with the theme and the language.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::LanguageChange) measure();
  QWidget::changeEvent(event);
}

void BarChart::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const QRectF row = rowRect(i);
    const double value = bars_[static_cast<std::size_t>(i)].value;
    // The highlight reaches 6 pixels past the row on each side and sits 1 pixel inside it at top
    // and bottom.
    if (hovered_ == i) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(c.accentSoft);
      painter.drawRoundedRect(row.adjusted(-6, 1, 6, -1), 6, 6);
    }
    painter.setFont(barLabelFont());
    painter.setPen(c.muted);
    painter.drawText(QRectF(row.left(), row.top(), labelWidth(), row.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, bars_[static_cast<std::size_t>(i)].label);

    const QRectF track = trackRect(i);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.raised);
    painter.drawRoundedRect(track, kBarHeight / 2, kBarHeight / 2);
    const QRectF fill = fillRect(i);
    // fillRect() is empty for 0 and NaN, so those rows show only the bare track.
    if (!fill.isEmpty()) {
      painter.setBrush(value > 0 ? c.gain : c.loss);
      painter.drawRoundedRect(fill, kBarHeight / 2, kBarHeight / 2);
    }
    // A tick marks the middle, where every bar starts.
    painter.setBrush(c.border);
    // The tick is 1 pixel wide and reaches 2 pixels above and below the track.
    painter.drawRect(QRectF(track.center().x() - 0.5, track.top() - 2, 1, track.height() + 4));

    painter.setFont(barValueFont());
    painter.setPen(changeColor(c, value));
    painter.drawText(QRectF(row.right() - valueWidth(), row.top(), valueWidth(), row.height()),
                     Qt::AlignRight | Qt::AlignVCenter, valueText(i));
  }
}

}  // namespace vantory
