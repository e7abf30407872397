#include "ui/core/kit/fit_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace vantory {

FitText::FitText(const QFont& font, ColorRef color, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), font_(font), color_(color), alignment_(alignment) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FitText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text);
  // The height never changes and the width is whatever the layout gives, so the layout is not
  // asked again: with hundreds of figures that would dominate a refresh.
  update();
}

void FitText::setColor(ColorRef color) {
  if (color.resolve() == color_.resolve()) return;
  color_ = color;
  update();
}

QSize FitText::sizeHint() const {
  const QFontMetrics m(font_);
  return {m.horizontalAdvance(text_) + 2, m.height()};
}

QSize FitText::minimumSizeHint() const {
  return {0, QFontMetrics(font_).height()};
}

void FitText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Shrink step by step (hinting keeps widths from scaling linearly), down to 70 % of the size;
  // below that an ellipsis is kinder than unreadable digits.
  QFont font = font_;
  const qreal base = font_.pointSizeF() > 0 ? font_.pointSizeF() : font_.pixelSize();
  qreal size = base;
  while (QFontMetricsF(font).horizontalAdvance(text_) > width() && size > base * 0.7) {
    size *= 0.95;
    if (font_.pointSizeF() > 0) {
      font.setPointSizeF(size);
    } else {
      font.setPixelSize(std::max(1, qRound(size)));
    }
  }
  painter.setFont(font);
  painter.setPen(color_.resolve());
  const QString shown = QFontMetrics(font).elidedText(text_, Qt::ElideRight, width());
  painter.drawText(rect(), static_cast<int>(alignment_ | Qt::AlignVCenter), shown);
}

}  // namespace vantory
