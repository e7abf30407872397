/*
 * Paints where a quote's price sits in its 52-week range. setQuote copies the price, the 52-week
 * and day bounds and the currency, sets the accessible name from the same texts the painting uses,
 * and asks for a repaint. paintEvent maps every value through share onto the widget's width, so
 * the band and the marker stay on the track. A language change only repaints, and the repaint
 * reads the translated texts again.
 */
#include "ui/features/stock/views/range52_bar.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "data/services/market_data.h"
#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"

namespace vantory {
namespace {

// Pixel position and height of the track. The marker overhangs it by 4 above and below, and the
// low and high texts start 14 below its top.
constexpr double kRange52TrackTop = 26;
constexpr double kRange52TrackHeight = 6;

}  // namespace

Range52Bar::Range52Bar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("range52Bar"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Range52Bar::setQuote(const Quote& quote) {
  price_ = quote.price;
  low_ = quote.low52;
  high_ = quote.high52;
  dayLow_ = quote.dayLow;
  dayHigh_ = quote.dayHigh;
  currency_ = qs(quote.currency);
  setAccessibleName(titleText() + QStringLiteral(": ") + lowText() + QStringLiteral(" \u2013 ") + highText() +
                    QStringLiteral(", ") + fromHighText());
  update();
}

QString Range52Bar::titleText() const {
  return tr("52-week range");
}

QString Range52Bar::fromHighText() const {
  // Percent away from the 52-week high, e.g. price 90 and high 120 give (0.75 − 1) × 100 = −25. A
  // high of 0, which is the default before any quote, gives 0 instead of a division by zero.
  const double pct = high_ != 0 ? (price_ / high_ - 1) * 100 : 0;
  return formatPct(pct, Language::currentName()) + tr(" from the high");
}

QString Range52Bar::lowText() const {
  return money(low_, currency_);
}

QString Range52Bar::highText() const {
  return money(high_, currency_);
}

double Range52Bar::share(double value, double low, double high) {
  double span = high - low;
  // When low equals high, a span of 1 avoids dividing by zero, so the result is just value − low,
  // clamped to 0..1.
  if (span == 0) span = 1;
  return std::clamp((value - low) / span, 0.0, 1.0);
}

std::pair<double, double> Range52Bar::band(double width) const {
  // Without a day low or high the price stands in, so the band shrinks to the price's position and
  // is then widened to kMinBand.
  const double from = share(dayLow_.value_or(price_), low_, high_) * width;
  const double to = share(dayHigh_.value_or(price_), low_, high_) * width;
  double left = std::min(from, to);
  double w = std::max(kMinBand, std::abs(to - from));
  // Keeps the whole band on the track, e.g. width 200 with a band of 4 starting at 198 is moved
  // back to 196.
  left = std::clamp(left, 0.0, std::max(0.0, width - w));
  return {left, w};
}

void Range52Bar::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width();

  painter.setFont(Fonts::body(12, QFont::Medium));
  painter.setPen(c.text);
  painter.drawText(QRectF(0, 0, w, 18), Qt::AlignLeft | Qt::AlignVCenter, titleText());
  painter.setFont(Fonts::mono(12));
  // Coloured by the same change as fromHighText, passed as a fraction rather than a percentage.
  painter.setPen(changeColor(c, high_ != 0 ? price_ / high_ - 1 : 0));
  painter.drawText(QRectF(0, 0, w, 18), Qt::AlignRight | Qt::AlignVCenter, fromHighText());

  painter.setPen(Qt::NoPen);
  painter.setBrush(c.raised);
  painter.drawRoundedRect(QRectF(0, kRange52TrackTop, w, kRange52TrackHeight), kRange52TrackHeight / 2,
                          kRange52TrackHeight / 2);
  const auto [left, bandWidth] = band(w);
  QColor bandColor = c.accent;
  bandColor.setAlphaF(0.45);
  painter.setBrush(bandColor);
  painter.drawRoundedRect(QRectF(left, kRange52TrackTop, bandWidth, kRange52TrackHeight), 3, 3);
  // Centres the kMarker-wide marker on the price and clamps it so it never runs past either end of
  // the widget.
  const double x = std::clamp(share(price_, low_, high_) * w - kMarker / 2, 0.0, w - kMarker);
  painter.setBrush(c.text);
  painter.drawRoundedRect(QRectF(x, kRange52TrackTop - 4, kMarker, kRange52TrackHeight + 8), 2, 2);

  painter.setFont(Fonts::mono(11.5));
  painter.setPen(c.muted);
  painter.drawText(QRectF(0, kRange52TrackTop + 14, w, 18), Qt::AlignLeft | Qt::AlignVCenter, lowText());
  painter.drawText(QRectF(0, kRange52TrackTop + 14, w, 18), Qt::AlignRight | Qt::AlignVCenter, highText());
}

void Range52Bar::changeEvent(QEvent* event) {
  // Other events still reach the base class below.
  if (event->type() == QEvent::LanguageChange) update();
  QWidget::changeEvent(event);
}

}  // namespace vantory
