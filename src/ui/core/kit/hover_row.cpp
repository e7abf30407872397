/*
 * Makes a list row that paints a rounded soft-accent background while the pointer is over it and
 * runs an action on a left click.
 */
#include "ui/core/kit/hover_row.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "ui/core/colors.h"

namespace vantory {

HoverRow::HoverRow(std::function<void()> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)) {
  setCursor(Qt::PointingHandCursor);
  // With WA_Hover, entering and leaving the widget deliver the events that trigger the repaints
  // below.
  setAttribute(Qt::WA_Hover);
}

void HoverRow::paintEvent(QPaintEvent*) {
  // When the pointer is not over the row, nothing is painted, so the parent shows through.
  if (!underMouse()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(vantoryColors().accentSoft);
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void HoverRow::enterEvent(QEnterEvent* event) {
  update();
  QWidget::enterEvent(event);
}

void HoverRow::leaveEvent(QEvent* event) {
  update();
  QWidget::leaveEvent(event);
}

void HoverRow::mouseReleaseEvent(QMouseEvent* event) {
  // The action runs only if the button is released inside the row, so dragging out before release
  // cancels it. Other releases go to the base class.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) {
    action_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace vantory
