/*
 * Paints a checkable button as a toggle switch: a rounded track, accent when checked and raised
 * when not, with a round knob inset 3 px. The knob sits at the right end while checked and at the
 * left end otherwise.
 */
#include "ui/core/kit/switch.h"

#include <QPainter>

#include "ui/core/colors.h"

namespace vantory {

PcSwitch::PcSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(kWidth, kHeight);
}

void PcSwitch::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const qreal radius = track.height() / 2;
  QColor fill = isChecked() ? c.accent : c.raised;
  // Disabled only halves the track's alpha. A focused switch gets a thicker accent border in place
  // of the state colour.
  if (!isEnabled()) fill.setAlphaF(0.5);
  painter.setPen(hasFocus() ? QPen(c.accent, 1.5) : QPen(isChecked() ? c.accent : c.border, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(track, radius, radius);
  const qreal knob = track.height() - 6;
  const qreal x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? c.onAccent : c.surface);
  painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

}  // namespace vantory
