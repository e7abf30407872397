/*
 * A settings-list row: a title line over a muted value line, beside an optional chevron, painted
 * as a bordered rounded box. Whether an action was given decides everything interactive. The
 * chevron, pointing cursor, keyboard focus and hover tint exist only with one. A left click
 * released inside the tile, Return, Enter, Space and activate() all run that same action. setTitle
 * and setValue keep the accessible name and description in step with the visible text.
 */
#include "ui/core/kit/setting_tile.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/chevron.h"
#include "ui/core/kit/text_line.h"

namespace vantory {

SettingTile::SettingTile(const QString& title, const QString& value, std::function<void()> action,
                         QWidget* parent)
    : QWidget(parent),
      title_(new TextLine(title, Fonts::body(14, QFont::Medium), &VantoryColors::text, this)),
      value_(new TextLine(value, Fonts::body(12.5), &VantoryColors::muted, this)),
      action_(std::move(action)) {
  title_->setObjectName(QStringLiteral("tileTitle"));
  value_->setObjectName(QStringLiteral("tileValue"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 11, 12, 11);
  row->setSpacing(10);
  auto* column = new QVBoxLayout();
  column->setSpacing(3);
  column->addWidget(title_);
  column->addWidget(value_);
  row->addLayout(column, 1);
  // Without an action the tile takes no focus and gets no hover events, so it stays a read-only
  // row and never shows the tint.
  if (action_) {
    row->addWidget(new Chevron(16, this), 0, Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
  }
  setAccessibleName(title);
  setAccessibleDescription(value);
}

void SettingTile::setTitle(const QString& title) {
  title_->setText(title);
  setAccessibleName(title);
}

void SettingTile::setValue(const QString& value) {
  value_->setText(value);
  setAccessibleDescription(value);
}

QString SettingTile::title() const {
  return title_->text();
}

QString SettingTile::value() const {
  return value_->text();
}

void SettingTile::activate() {
  if (action_) action_();
}

void SettingTile::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The tint follows either the pointer or keyboard focus, and only on an actionable tile.
  const bool lit = action_ && (underMouse() || hasFocus());
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.surface);
  // Inset by half a pixel so the 1-pixel border falls on pixel centres and is not cut at the
  // widget edges; the tint reuses the same rounded shape over the surface.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(box, 10, 10);
  if (lit) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.accentSoft);
    painter.drawRoundedRect(box, 10, 10);
  }
}

void SettingTile::enterEvent(QEnterEvent* event) {
  // underMouse() flips on entering and leaving, so both handlers repaint to add or remove the
  // tint.
  update();
  QWidget::enterEvent(event);
}

void SettingTile::leaveEvent(QEvent* event) {
  update();
  QWidget::leaveEvent(event);
}

void SettingTile::mouseReleaseEvent(QMouseEvent* event) {
  // Checking the release position means a press dragged off the tile before release does not run
  // the action.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) {
    action_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void SettingTile::keyPressEvent(QKeyEvent* event) {
  // Other keys fall through to QWidget so focus movement and shortcuts keep working.
  if (action_ &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    action_();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vantory
