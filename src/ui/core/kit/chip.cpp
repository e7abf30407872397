/*
 * A hand-painted pill button whose selection is a separate flag set by the caller. Hover or
 * selection fills it with the accent tint, and selection or focus outlines it in the accent
 * colour.
 */
#include "ui/core/kit/chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {
namespace {

QFont chipFont() {
  return Fonts::body(12, QFont::Medium);
}

}  // namespace

PcChip::PcChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  // WA_Hover repaints the chip on pointer enter and leave, so the underMouse() fill appears and
  // clears.
  setAttribute(Qt::WA_Hover);
  // Tab reaches the chip; a click does not give it focus.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PcChip::setSelected(bool selected) {
  // Setting the same value does not repaint.
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QSize PcChip::sizeHint() const {
  const QFontMetricsF metrics(chipFont());
  // The width is the text rounded up plus 11 pixels on each side; the height is always kHeight.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 22, kHeight};
}

void PcChip::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = Qt::transparent;
  if (selected_ || underMouse()) fill = c.accentSoft;
  painter.setPen(QPen(selected_ || hasFocus() ? c.accent : c.border, 1));
  painter.setBrush(fill);
  // A radius of half the height gives fully rounded ends.
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.setFont(chipFont());
  painter.setPen(selected_ ? c.accent : c.muted);
  painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace vantory
