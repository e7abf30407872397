/*
 * Builds the card as a vertical layout: a header row (title line, any badge, a stretch, then a
 * trailing element, with a custom title element put in front) and below it either the body or a
 * placeholder stretch. Each setter for a header element or the body deletes the one it replaces.
 * Painting fills the rounded surface and, when tappable, marks focus and hover.
 */
#include "ui/core/kit/panel.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/badge.h"
#include "ui/core/kit/shadow.h"
#include "ui/core/kit/text_line.h"

namespace vantory {

PcPanel::PcPanel(const QString& title, double titleSize, int gap, QWidget* parent)
    : QWidget(parent),
      outer_(new QVBoxLayout(this)),
      header_(new QHBoxLayout()),
      title_(new TextLine(title, Fonts::title(titleSize, -0.01), &VantoryColors::text, this)) {
  outer_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  outer_->setSpacing(gap);
  header_->setContentsMargins(0, 0, 0, 0);
  header_->setSpacing(8);
  title_->setLineHeight(1.25);
  title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  header_->addWidget(title_, 0, Qt::AlignVCenter);
  header_->addStretch(1);
  outer_->addLayout(header_);
  outer_->addStretch(1);
  setAccessibleName(title);
  updateHeader();
}

void PcPanel::updateHeader() {
  // The title line stays in the header even when hidden, so setBadge can still find its index.
  title_->setVisible(titleWidget_ == nullptr && !title_->text().isEmpty());
}

void PcPanel::setTitle(const QString& title) {
  title_->setText(title);
  setAccessibleName(title);
  updateHeader();
}

void PcPanel::setTitleSource(std::function<QString()> source) {
  title_->setTextSource(std::move(source));
  updateHeader();
}

QString PcPanel::title() const {
  return title_->text();
}

void PcPanel::setTitleSize(double size) {
  title_->setTextFont(Fonts::title(size, -0.01));
}

void PcPanel::setTitleWidget(QWidget* widget) {
  // The panel owns what it is given: the previous element is deleted, so a caller must not reuse
  // it.
  delete titleWidget_;
  titleWidget_ = widget;
  if (widget != nullptr) header_->insertWidget(0, widget, 0, Qt::AlignVCenter);
  updateHeader();
}

void PcPanel::setBadge(PcBadge* badge) {
  delete badge_;
  badge_ = badge;
  if (badge != nullptr) {
    // The badge sits 8 pixels after the title.
    const int at = header_->indexOf(title_) + 1;
    // With a custom title element at index 0, the title sits at 1 and the badge at 2.
    header_->insertWidget(at, badge, 0, Qt::AlignVCenter);
  }
}

void PcPanel::setTrailing(QWidget* widget) {
  delete trailing_;
  trailing_ = widget;
  // Added after the stretch, so it sits at the right end.
  if (widget != nullptr) header_->addWidget(widget, 0, Qt::AlignVCenter);
}

void PcPanel::setGap(int gap) {
  outer_->setSpacing(gap);
}

void PcPanel::setPadding(int padding) {
  outer_->setContentsMargins(padding, padding, padding, padding);
}

// The last item of the outer layout is always either the body or a stretch; this keeps that rule
// when the body comes, goes or is replaced.
void PcPanel::setBody(QWidget* body) {
  if (body_ != nullptr) {
    outer_->removeWidget(body_);
    delete body_;
  } else {
    // The placeholder stretch gives way to the body.
    delete outer_->takeAt(outer_->count() - 1);
  }
  body_ = body;
  if (body != nullptr) {
    body->setParent(this);
    outer_->addWidget(body, 1);
  } else {
    outer_->addStretch(1);
  }
}

void PcPanel::setTapAction(std::function<void()> action, const QString& semanticLabel) {
  tap_ = std::move(action);
  setAccessibleName(semanticLabel);
  // An empty action makes the card plain again: no focus and an arrow cursor.
  setFocusPolicy(tap_ ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void paintPanelShadow(QPainter& painter, const QRect& panelRect) {
  const VantoryColors& c = vantoryColors();
  // Dark pages need a deeper, tighter shade to read at all; light pages a wide, faint one.
  if (c.dark)
    paintSoftShadow(painter, panelRect, PcPanel::kRadius, QColor(0, 0, 0, 150), 8, 3);
  else
    paintSoftShadow(painter, panelRect, PcPanel::kRadius, QColor(80, 60, 20, 20), 10, 2);
}

void PcPanel::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so the 1-pixel outline falls whole inside the widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(hasFocus() && tap_ ? c.accent : c.border, 1));
  painter.setBrush(c.surface);
  painter.drawRoundedRect(frame, kRadius, kRadius);
  // The soft accent is laid over the surface only on a tappable card, while it is pointed at or
  // held.
  if (tap_ && (hovered_ || pressed_)) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.accentSoft);
    painter.drawRoundedRect(frame, kRadius, kRadius);
  }
}

void PcPanel::resizeEvent(QResizeEvent* event) {
  // Children stay inside the rounded corners. With padding they cannot reach them, and a mask
  // would cost the outline its smooth corners, so it is only set when the content runs to the edge.
  if (outer_->contentsMargins().left() < kRadius / 2) {
    // With the default padding 18 against kRadius/2 = 5, no mask is set; a padding under 5 sets
    // one.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  } else {
    clearMask();
  }
  QWidget::resizeEvent(event);
}

void PcPanel::mousePressEvent(QMouseEvent* event) {
  if (tap_ && event->button() == Qt::LeftButton) {
    pressed_ = true;
    update();
    return;
  }
  QWidget::mousePressEvent(event);
}

void PcPanel::mouseReleaseEvent(QMouseEvent* event) {
  // The action runs only if the button comes up inside the card, so dragging off cancels the tap.
  if (tap_ && pressed_ && event->button() == Qt::LeftButton) {
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) tap_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void PcPanel::keyPressEvent(QKeyEvent* event) {
  // Fires on key press, and only with keyboard focus, which setTapAction grants.
  if (tap_ &&
      (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    tap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PcPanel::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  if (tap_) update();
  QWidget::enterEvent(event);
}

void PcPanel::leaveEvent(QEvent* event) {
  hovered_ = false;
  pressed_ = false;
  if (tap_) update();
  QWidget::leaveEvent(event);
}

}  // namespace vantory
