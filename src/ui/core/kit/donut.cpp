/*
 * Paints a ring chart from a list of values. Each setter stores its value and calls changedValues,
 * which refreshes the accessible name, moves the centre widget and schedules a repaint. The widget
 * paints in layers. First come the segments, or a plain ring when the total is not above 0. Then
 * come the notches, then the centre disc, then the optional fee arc, which sits between the disc
 * and the ring. The widget owns the centre content and keeps it inside the disc.
 */
#include "ui/core/kit/donut.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/core/colors.h"

namespace vantory {
namespace {

constexpr double kSegmentGap = 0.024;  // radians left out between neighbouring segments
constexpr double kMinSweep = 0.001;    // a segment never vanishes entirely
// 40 notches 9 degrees apart make one full turn of 360 degrees.
constexpr int kNotches = 40;
constexpr double kNotchStepDeg = 9;
constexpr double kNotchWidthDeg = 1.2;

// An annular sector between two radii; angles in radians, clockwise from the right-hand side
// (screen coordinates, y pointing down).
QPainterPath sector(QPointF c, double inner, double outer, double start, double sweep) {
  constexpr double deg = 180.0 / std::numbers::pi;
  QPainterPath path;
  const QRectF outerBox(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
  const QRectF innerBox(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
  // QPainterPath counts angles counter-clockwise, hence the signs.
  path.arcMoveTo(outerBox, -start * deg);
  // This traces the outer arc clockwise. The next arcTo first draws a straight line to the inner
  // arc's end point, then runs back counter-clockwise, and closeSubpath joins it to the start.
  path.arcTo(outerBox, -start * deg, -sweep * deg);
  path.arcTo(innerBox, -(start + sweep) * deg, sweep * deg);
  path.closeSubpath();
  return path;
}

}  // namespace

Donut::Donut(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Only the ring and disc are painted, so the corners outside them let the parent show through.
  setAttribute(Qt::WA_TranslucentBackground);
}

void Donut::setValues(const std::vector<double>& values, const QStringList& labels) {
  values_ = values;
  labels_ = labels;
  changedValues();
}

void Donut::setSelected(std::optional<int> index) {
  selected_ = index;
  changedValues();
}

void Donut::setDiameter(double diameter) {
  diameter_ = diameter;
  updateGeometry();
  changedValues();
}

void Donut::setThickness(double thickness) {
  thickness_ = thickness;
  changedValues();
}

void Donut::setFeeShare(double share) {
  feeShare_ = share;
  changedValues();
}

void Donut::setCentre(QWidget* content) {
  // Any earlier centre widget is deleted, because the chart owns it. Passing null only removes the
  // current one.
  delete centre_;
  centre_ = content;
  if (centre_ != nullptr) {
    centre_->setParent(this);
    centre_->show();
  }
  // Called with null so that only the centre is placed; the base handler is not run without a real
  // event.
  resizeEvent(nullptr);
}

void Donut::changedValues() {
  setAccessibleName(accessibleLabel());
  // Any change here can alter the disc size, since diameter, thickness and fee share all feed
  // centreDiameter.
  resizeEvent(nullptr);
  update();
}

std::vector<double> Donut::shares() const {
  double total = 0;
  for (double v : values_) total += v;
  std::vector<double> result;
  result.reserve(values_.size());
  // For example, values {3, 1} give {75, 25}. With a total of 0 or below, every share is 0.
  for (double v : values_) result.push_back(total > 0 ? v / total * 100.0 : 0.0);
  return result;
}

QColor Donut::segmentColor(int index) {
  const auto& colors = chartColors();
  // Indices past the end of the palette wrap around to its start.
  return colors[static_cast<size_t>(index) % colors.size()];
}

double Donut::centreDiameter() const {
  // With fees, 20 more pixels are left between disc and ring for the 7-pixel fee track. At
  // diameter 200 and thickness 22, the disc is 156, or 136 with fees.
  const double c = feeShare_ > 0 ? 20 : 0;
  return std::max(0.0, diameter_ - 2 * thickness_ - c);
}

QString Donut::accessibleLabel() const {
  const std::vector<double> share = shares();
  QStringList items;
  for (size_t i = 0; i < share.size(); ++i) {
    // A missing label comes out as an empty string, so the item starts with a space.
    QString item = labels_.value(static_cast<qsizetype>(i)) + QLatin1Char(' ') +
                   QString::number(std::lround(share[i])) + QStringLiteral(" %");
    if (selected_ && *selected_ == static_cast<int>(i))
      item += QStringLiteral(" (") + tr("selected") + QLatin1Char(')');
    items << item;
  }
  if (feeShare_ > 0) {
    // For example, a share of 0.034 is read out as 3 %.
    const long fees = std::lround(std::clamp(feeShare_ * 100.0, 0.0, 100.0));
    items << tr("fees and tax ") + QString::number(fees) + QStringLiteral(" %");
  }
  return items.join(QStringLiteral(", "));
}

QSize Donut::sizeHint() const {
  // At diameter 200 this gives 216 pixels: the margin on each side holds the 5-pixel raise of a
  // selected segment and the notches, which reach 6 pixels past R.
  const int side = static_cast<int>(std::ceil(diameter_)) + 2 * kMargin;
  return {side, side};
}

void Donut::resizeEvent(QResizeEvent* event) {
  if (centre_ != nullptr) {
    const double d = centreDiameter();
    // The content sits in the square inscribed in the disc, so round edges never cut it.
    const double side = d / std::numbers::sqrt2;
    const QPointF c(width() / 2.0, height() / 2.0);
    // At a disc of 156 the square is about 110 pixels on a side, centred on the widget.
    centre_->setGeometry(QRectF(c.x() - side / 2, c.y() - side / 2, side, side).toRect());
  }
  if (event != nullptr) QWidget::resizeEvent(event);
}

void Donut::changeEvent(QEvent* event) {
  // The label contains translated words, so it is rebuilt when the language changes.
  if (event->type() == QEvent::LanguageChange) setAccessibleName(accessibleLabel());
  QWidget::changeEvent(event);
}

void Donut::paintEvent(QPaintEvent*) {
  const VantoryColors& colors = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF c(width() / 2.0, height() / 2.0);
  const double R = diameter_ / 2.0;
  const double r = R - thickness_;
  constexpr double top = -std::numbers::pi / 2;  // clockwise from the top

  double total = 0;
  for (double v : values_) total += v;

  // A stroke as wide as the ring, at the middle radius, fills exactly the band from r to R.
  if (total <= 0) {
    painter.setPen(QPen(colors.raised, thickness_));
    painter.setBrush(Qt::NoBrush);
    const double ring = R - thickness_ / 2.0;
    painter.drawEllipse(c, ring, ring);
  } else {
    double start = top;
    for (size_t i = 0; i < values_.size(); ++i) {
      // With values {3, 1} the first segment sweeps π and the second π/2, starting at twelve
      // o'clock.
      const double sweep = values_[i] / total * 2 * std::numbers::pi;
      const bool isSelected = selected_ && *selected_ == static_cast<int>(i);
      double opacity = 1.0;
      double offset = 0;
      if (colors.dark) {
        // In the dark theme, when a segment is selected, all the others fade to 38 %. With no
        // selection, every segment stays fully opaque.
        opacity = (!selected_ || isSelected) ? 1.0 : 0.38;
        offset = isSelected ? 3 : -1;
      } else {
        // A selected segment grows outward and the others shrink slightly, so the selected one
        // stands out by 7 pixels in light mode and 4 in dark.
        offset = isSelected ? 5 : -2;
      }
      // Half the gap is left off at each end of a segment. A segment narrower than the gap is
      // still drawn as a sliver of 0.001 radians.
      const double drawn = std::max(sweep - kSegmentGap, kMinSweep);
      // A value of 0 or below draws nothing, but start still moves on by its sweep.
      if (values_[i] > 0) {
        painter.setOpacity(opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(segmentColor(static_cast<int>(i)));
        painter.drawPath(sector(c, r, R + offset, start + kSegmentGap / 2, drawn));
      }
      start += sweep;
    }
    painter.setOpacity(1.0);
  }

  // Fine radial notches across the ring.
  {
    QColor notch = colors.surface;
    notch.setAlphaF(colors.dark ? 0.45 : 0.22);
    const double width = R * kNotchWidthDeg * std::numbers::pi / 180.0;
    painter.setPen(QPen(notch, width, Qt::SolidLine, Qt::FlatCap));
    for (int k = 0; k < kNotches; ++k) {
      const double a = k * kNotchStepDeg * std::numbers::pi / 180.0;
      const QPointF dir(std::cos(a), std::sin(a));
      painter.drawLine(c + dir * r, c + dir * (R + 6));
    }
  }

  // The centre disc.
  const double disc = centreDiameter();
  painter.setPen(QPen(colors.border, 1));
  painter.setBrush(colors.surface);
  // The disc has radius r, or r − 10 with fees, so it never covers the coloured ring.
  painter.drawEllipse(c, disc / 2.0, disc / 2.0);

  // Fees and tax: a thin inner track with an arc for their share.
  if (feeShare_ > 0) {
    // At R = 100 and thickness 22 this gives radius 71.5. The 7-pixel pen then covers 68 to 75,
    // between the disc edge at 68 and the ring at 78.
    const double radius = r - 6.5;
    const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.raised, 7, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(box);
    const double share = std::clamp(feeShare_, 0.0, 1.0);
    painter.setPen(QPen(colors.loss, 7, Qt::SolidLine, Qt::FlatCap));
    // Qt's arcs: 1/16 degree, counter-clockwise from three o'clock.
    painter.drawArc(box, 90 * 16, -static_cast<int>(std::lround(share * 360 * 16)));
  }
}

}  // namespace vantory
