/*
 * Paints a single line of text itself instead of using a label. The font, ColorRef colour,
 * alignment and line-height factor are kept in fields, and the colour is resolved at every paint
 * so it follows the theme. The height comes from lineHeightPx and the width hint from the full
 * text, while painting elides to the current width. An optional text source recomputes the text on
 * each language change.
 */
#include "ui/core/kit/text_line.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace vantory {

TextLine::TextLine(const QString& text, const QFont& font, ColorRef color, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(text_);
}

void TextLine::setText(const QString& text) {
  // Unchanged text skips the relayout and repaint.
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text_);
  updateGeometry();
  update();
}

void TextLine::setTextFont(const QFont& font) {
  font_ = font;
  updateGeometry();
  update();
}

void TextLine::setColor(ColorRef color) {
  color_ = color;
  update();
}

void TextLine::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void TextLine::setLineHeight(double factor) {
  lineHeight_ = factor;
  updateGeometry();
}

void TextLine::setTextSource(std::function<QString()> source) {
  source_ = std::move(source);
  // The source is called at once, so the text is right before any language change happens.
  if (source_) setText(source_());
}

int TextLine::lineHeightPx() const {
  const QFontMetricsF metrics(font_);
  if (lineHeight_ <= 0) return static_cast<int>(std::ceil(metrics.height()));
  // A font sized in pixels reports pointSizeF as -1, so pixelSize is used. Example: 12 pt becomes
  // 16 px, and a factor of 1.25 gives 20 unless the font's own height is taller.
  const double px = font_.pointSizeF() > 0 ? font_.pointSizeF() * 96.0 / 72.0 : font_.pixelSize();
  return static_cast<int>(std::ceil(std::max(px * lineHeight_, metrics.height())));
}

QSize TextLine::sizeHint() const {
  const QFontMetricsF metrics(font_);
  // One spare pixel beyond the rounded-up advance.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1, lineHeightPx()};
}

QSize TextLine::minimumSizeHint() const {
  // A zero minimum width lets layouts squeeze the line; shownText then elides it.
  return {0, lineHeightPx()};
}

QString TextLine::shownText() const {
  const QFontMetricsF metrics(font_);
  return metrics.elidedText(text_, Qt::ElideRight, width());
}

void TextLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font_);
  painter.setPen(color_.resolve());
  painter.drawText(rect(), static_cast<int>(alignment_), shownText());
}

void TextLine::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange && source_) setText(source_());
  QWidget::changeEvent(event);
}

}  // namespace vantory
