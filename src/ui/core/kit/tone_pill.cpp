/*
 * A fixed-size pill sized from its text in demi-bold body 11. Its rounded fill is the ColorRef
 * tone at 13 % alpha and the text is drawn in the tone itself, both resolved at each paint.
 * setText asks for a relayout because the width depends on the text; setTone only repaints.
 */
#include "ui/core/kit/tone_pill.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/core/fonts.h"

namespace vantory {
namespace {

QFont pillFont() {
  return Fonts::body(11, QFont::DemiBold);
}

}  // namespace

TonePill::TonePill(const QString& text, ColorRef color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
}

void TonePill::setText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

void TonePill::setTone(ColorRef color) {
  color_ = color;
  update();
}

QSize TonePill::sizeHint() const {
  const QFontMetricsF metrics(pillFont());
  // Example: text 30.2 px wide gives 31 + 16 = 47, leaving 8 px on each side, at height 20.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 16, 20};
}

void TonePill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tone = color_.resolve();
  QColor fill = tone;
  fill.setAlphaF(0.13);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  // A radius of half the height gives fully round ends.
  painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  painter.setPen(tone);
  painter.setFont(pillFont());
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace vantory
