/*
 * A fixed-height box that moves the given content widget into a horizontal layout with 10 px side
 * margins and paints an input-like rounded fill and outline behind it. Setting a tap action
 * changes the cursor, makes hover add an accent wash, and calls the action on a left release
 * inside the box.
 */
#include "ui/core/kit/value_box.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "ui/core/colors.h"

namespace vantory {

PcValueBox::PcValueBox(QWidget* content, QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 10, 0);
  // The box takes ownership of the content through Qt parenting.
  content->setParent(this);
  layout->addWidget(content, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

void PcValueBox::setTapAction(std::function<void()> action) {
  tap_ = std::move(action);
  setCursor(tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PcValueBox::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.inputFill);
  // The half-pixel inset puts the 1px pen on whole pixels, so the outline is not cut off at the
  // widget edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(box, 7, 7);
  // The hover wash shows only when the box has an action.
  if (tap_ && hovered_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.accentSoft);
    painter.drawRoundedRect(box, 7, 7);
  }
}

void PcValueBox::mouseReleaseEvent(QMouseEvent* event) {
  // A release with another button, outside the box, or with no action set goes to QWidget.
  if (tap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    tap_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void PcValueBox::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void PcValueBox::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

}  // namespace vantory
