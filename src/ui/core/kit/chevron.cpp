/*
 * Draws the chevronDown icon rotated by angle_, from −90 (pointing right) to 0 (pointing down). A
 * QVariantAnimation moves between the two, and each step stores the new angle and repaints.
 */
#include "ui/core/kit/chevron.h"

#include <QPainter>
#include <QVariantAnimation>

#include "ui/core/colors.h"
#include "ui/core/icons.h"

namespace vantory {

Chevron::Chevron(int size, QWidget* parent)
    : QWidget(parent), size_(size), turn_(new QVariantAnimation(this)) {
  setFixedSize(size, size);
  // Clicks pass through to whatever lies beneath the chevron.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  turn_->setDuration(kTurnMs);
  turn_->setEasingCurve(QEasingCurve::OutCubic);
  connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    angle_ = value.toDouble();
    update();
  });
}

void Chevron::setOpen(bool open, bool animated) {
  // Asking for the current state starts no animation.
  if (open == open_) return;
  open_ = open;
  const double target = open ? 0 : -90;
  // A running turn is stopped first so it cannot overwrite the new angle.
  turn_->stop();
  // A hidden chevron jumps straight to its target.
  if (!animated || !isVisible()) {
    angle_ = target;
    update();
    return;
  }
  // Starting from the current angle lets a reversed turn go back from, say, −45 instead of
  // snapping.
  turn_->setStartValue(angle_);
  turn_->setEndValue(target);
  turn_->start();
}

void Chevron::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Moving the origin to the centre makes the rotation turn around the middle of the widget.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(angle_);
  const QPixmap pixmap = iconPixmap(IconName::chevronDown, vantoryColors().muted, size_, devicePixelRatioF());
  painter.drawPixmap(QPointF(-size_ / 2.0, -size_ / 2.0), pixmap);
}

}  // namespace vantory
