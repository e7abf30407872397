/*
 * Draws the kit's raised card, the dashed outline of empty places and a layered soft shadow. Panel
 * holds one child in a padded vertical layout. An optional tap action makes it focusable, gives it
 * a pointing cursor, tints it on hover or press, draws an accent outline while it has focus, and
 * fires on a left click released inside it or on Space, Return or Enter. On resize it masks
 * children to the rounded shape only when the padding is small. DashedBorder wraps one child with
 * a one-pixel inset and strokes a dashed rounded outline.
 */
#include "ui/core/panel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/core/colors.h"

namespace vantory {

void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, int spread,
                     qreal offsetY) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF base = rect.translated(0, offsetY);
  // Layers go from outermost to innermost, so the stronger inner ones are painted last. Example
  // with spread 4: i=4 gives t 0.2 and alpha factor 0.022; i=1 gives t 0.8 and factor 0.352.
  for (int i = spread; i >= 1; --i) {
    QColor layer = color;
    // Fades towards the outside; the sum of the layers gives the colour's alpha near the edge.
    const qreal t = 1.0 - static_cast<qreal>(i) / (spread + 1);
    layer.setAlphaF(color.alphaF() * t * t / spread * 2.2);
    painter.setBrush(layer);
    painter.drawRoundedRect(base.adjusted(-i, -i, i, i), radius + i, radius + i);
  }
  painter.restore();
}

Panel::Panel(QWidget* child, int padding, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->setSpacing(0);
  if (child != nullptr) setChild(child);
}

void Panel::setChild(QWidget* child) {
  // The static_cast relies on the constructor having installed a QVBoxLayout.
  auto* box = static_cast<QVBoxLayout*>(layout());
  // Every item is taken out of the layout; the old widgets are removed through deleteLater, so
  // their deletion waits for the event loop.
  while (QLayoutItem* item = box->takeAt(0)) {
    if (item->widget() != nullptr) item->widget()->deleteLater();
    delete item;
  }
  child->setParent(this);
  box->addWidget(child);
}

void Panel::setPadding(int padding) {
  layout()->setContentsMargins(padding, padding, padding, padding);
}

void Panel::setTapAction(std::function<void()> action, const QString& semanticLabel) {
  tap_ = std::move(action);
  setAccessibleName(semanticLabel);
  // Only a tappable card takes focus, so the key handling below can reach it.
  setFocusPolicy(tap_ ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Panel::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The accent outline shows only while the card has focus and an action.
  painter.setPen(QPen(hasFocus() && tap_ ? c.accent : c.border, 1));
  painter.setBrush(c.surface);
  painter.drawRoundedRect(frame, kRadius, kRadius);
  if (tap_ && (hovered_ || pressed_)) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.accentSoft);
    painter.drawRoundedRect(frame, kRadius, kRadius);
  }
}

void Panel::resizeEvent(QResizeEvent* event) {
  // Children stay inside the rounded corners. With padding they cannot reach them, and a mask
  // would cost the outline its smooth corners, so it is only set when the content runs to the edge.
  if (layout()->contentsMargins().left() < kRadius / 2) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The mask is a polygon region, so its edge has no antialiasing.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  } else {
    clearMask();
  }
  QWidget::resizeEvent(event);
}

void Panel::mousePressEvent(QMouseEvent* event) {
  if (tap_ && event->button() == Qt::LeftButton) {
    pressed_ = true;
    update();
    // The press is consumed here and pressed_ is set, so the release below can match it.
    return;
  }
  QWidget::mousePressEvent(event);
}

void Panel::mouseReleaseEvent(QMouseEvent* event) {
  if (tap_ && pressed_ && event->button() == Qt::LeftButton) {
    pressed_ = false;
    update();
    // A release outside the card clears the press without firing.
    if (rect().contains(event->position().toPoint())) tap_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void Panel::keyPressEvent(QKeyEvent* event) {
  if (tap_ &&
      (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    tap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Panel::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  if (tap_) update();
  QWidget::enterEvent(event);
}

void Panel::leaveEvent(QEvent* event) {
  hovered_ = false;
  // Leaving also cancels a press, so a release later on does not fire.
  pressed_ = false;
  if (tap_) update();
  QWidget::leaveEvent(event);
}

DashedBorder::DashedBorder(QWidget* child, const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
  auto* layout = new QVBoxLayout(this);
  // The 1px margin keeps the child off the dashed line.
  layout->setContentsMargins(1, 1, 1, 1);
  if (child != nullptr) {
    child->setParent(this);
    layout->addWidget(child);
  }
}

void DashedBorder::setColor(const QColor& color) {
  color_ = color;
  update();
}

void DashedBorder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, 1);
  pen.setDashPattern({5, 4});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The same half-pixel inset as the card, with DashedBorder's larger radius of 14.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

}  // namespace vantory
