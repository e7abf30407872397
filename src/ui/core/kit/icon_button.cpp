/*
 * Paints a square icon button in one of two looks, plain or outlined, which decide its background,
 * outline and icon colour. The tooltip doubles as the accessible name. setLook and setActive only
 * store their value and repaint; the button has no other state.
 */
#include "ui/core/kit/icon_button.h"

#include <QPainter>

#include "ui/core/colors.h"

namespace vantory {

PcIconButton::PcIconButton(IconName icon, int size, int iconSize, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), size_(size), iconSize_(iconSize) {
  // The fixed size matches sizeHint, so layouts cannot stretch the square.
  setFixedSize(size, size);
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

PcIconButton* PcIconButton::mini(IconName icon, const QString& tooltip, QWidget* parent) {
  auto* button = new PcIconButton(icon, 26, 14, tooltip, parent);
  button->setLook(Look::outlined);
  return button;
}

void PcIconButton::setLook(Look look) {
  look_ = look;
  update();
}

void PcIconButton::setActive(bool active) {
  active_ = active;
  update();
}

void PcIconButton::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor iconColor = active_ ? c.accent : c.muted;
  if (look_ == Look::outlined) {
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Focus colours only the outline. Hover and the active state fill the background.
    painter.setPen(QPen(active_ || hasFocus() ? c.accent : c.border, 1));
    painter.setBrush(underMouse() || active_ ? c.accentSoft : QColor(Qt::transparent));
    painter.drawRoundedRect(box, 7, 7);
    // Outlined buttons show their icon in the text colour instead of muted when inactive.
    iconColor = active_ ? c.accent : c.text;
  } else if (underMouse() || hasFocus()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.accentSoft);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  // The pixmap is made at the screen's pixel ratio, so the icon stays sharp on high-density
  // displays.
  const QPixmap pixmap = iconPixmap(icon_, iconColor, iconSize_, devicePixelRatioF());
  // The icon is centred in the button; a 26-pixel button with a 14-pixel icon puts it 6 pixels in
  // from each edge.
  painter.drawPixmap(QPointF((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0), pixmap);
}

}  // namespace vantory
