/*
 * A pill-shaped text label: its width comes from the text measured in mono 11 plus padding, and it
 * paints a bordered rounded box with the text centred in the muted colour.
 */
#include "ui/core/kit/badge.h"

#include <QPainter>
#include <algorithm>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {

PcBadge::PcBadge(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
}

void PcBadge::setText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  // The width depends on the text, so layouts are told to ask sizeHint() again.
  updateGeometry();
  update();
}

QSize PcBadge::sizeHint() const {
  // The 20 extra pixels leave 10 on each side of the measured text.
  return {QFontMetrics(Fonts::mono(11)).horizontalAdvance(text_) + 20, 26};
}

void PcBadge::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.inputFill);
  // Insetting by half a pixel puts the 1-pixel border on whole pixels inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // At the usual 26-pixel height the inset box is 25 high, so the radius is 12.5 and both ends are
  // full half-circles; the cap of 20 only applies above 40 high.
  const qreal radius = std::min<qreal>(20, box.height() / 2);
  painter.drawRoundedRect(box, radius, radius);
  painter.setPen(c.muted);
  painter.setFont(Fonts::mono(11));
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace vantory
