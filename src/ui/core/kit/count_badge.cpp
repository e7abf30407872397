/*
 * Draws a fixed-size pill-shaped badge that shows a count, capped at "99+". The accessible name,
 * the size hint and the painting all take their text from text(), so they always agree.
 */
#include "ui/core/kit/count_badge.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {

CountBadge::CountBadge(std::int64_t count, QWidget* parent) : QWidget(parent), count_(count) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text());
}

void CountBadge::setCount(std::int64_t count) {
  count_ = count;
  setAccessibleName(text());
  updateGeometry();
  // The fixed size policy means a new text width takes effect only when the widget is resized here
  // to its new sizeHint.
  adjustSize();
  update();
}

QString CountBadge::text() const {
  // For example, 7 gives "7", 99 gives "99" and 150 gives "99+".
  return count_ > 99 ? QStringLiteral("99+") : QString::number(count_);
}

QSize CountBadge::sizeHint() const {
  const int width = QFontMetrics(Fonts::mono(10, QFont::DemiBold)).horizontalAdvance(text()) + 10;
  // The 10 extra pixels are side padding. Short texts keep the width at kHeight, so a single digit
  // gives a 16 × 16 circle.
  return {std::max(kHeight, width), kHeight};
}

void CountBadge::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.accent);
  const QRectF box(rect());
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.setPen(c.onAccent);
  painter.setFont(Fonts::mono(10, QFont::DemiBold));
  painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace vantory
