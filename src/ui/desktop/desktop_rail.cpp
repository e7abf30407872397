/*
 * Builds the left navigation rail: five icon buttons in a centred column, with room after them and
 * at the bottom for extra widgets. Tooltips and accessible names come from retranslate, and icons
 * and button styles come from restyle; each runs again on a language or palette change.
 */
#include "ui/desktop/desktop_rail.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/core/colors.h"
#include "ui/core/router.h"

namespace vantory {

DesktopRail::DesktopRail(Router* router, std::function<void()> browseLists, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("desktopRail"));
  setFixedWidth(kWidth);
  layout_->setContentsMargins(0, 16, 1, 16);
  layout_->setSpacing(kSpacing);
  layout_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  const auto go = [router](const QString& path) { return [router, path] { router->push(path); }; };
  addButton(IconName::menu, go(QStringLiteral("/home/settings")));
  QToolButton* browse = addButton(IconName::globe, browseLists);
  // An empty browseLists gets no click handler in addButton, and the button stays disabled.
  browse->setEnabled(static_cast<bool>(browseLists));
  addButton(IconName::receipt, go(QStringLiteral("/home/trades")));
  addButton(IconName::bell, go(QStringLiteral("/home/alerts")));
  addButton(IconName::person, go(QStringLiteral("/more/account")));
  // Marks the layout index just past the five buttons and before the stretch, which is where
  // addAfterButtons inserts.
  afterButtons_ = layout_->count();
  layout_->addStretch(1);
  restyle();
  retranslate();
}

QToolButton* DesktopRail::addButton(IconName icon, std::function<void()> action) {
  auto* button = new QToolButton(this);
  button->setFixedSize(kButton, kButton);
  button->setIconSize(QSize(kIcon, kIcon));
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoRaise(true);
  if (action) connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
  layout_->addWidget(button, 0, Qt::AlignHCenter);
  buttons_.push_back(button);
  icons_.push_back(icon);
  return button;
}

void DesktopRail::addAfterButtons(QWidget* widget) {
  // The post-increment keeps widgets in the order they are added: with five buttons, the first
  // goes at index 5 and the next at 6, both still above the stretch.
  layout_->insertWidget(afterButtons_++, widget, 0, Qt::AlignHCenter);
}

void DesktopRail::setBottom(QWidget* widget) {
  layout_->addWidget(widget, 0, Qt::AlignHCenter);
}

void DesktopRail::retranslate() {
  const QString labels[] = {tr("Settings"), tr("Browse stock lists"), tr("Trade log"), tr("Alerts"),
                            tr("Account")};
  // Labels are matched by index, so the order of addButton calls in the constructor must follow
  // this array.
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setToolTip(labels[i]);
    buttons_[i]->setAccessibleName(labels[i]);
  }
}

void DesktopRail::restyle() {
  const VantoryColors& c = vantoryColors();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    QIcon icon;
    // The Normal and Disabled states each get two pixmaps; the disabled ones use the faint colour,
    // which the browse button shows while it has no action.
    icon.addPixmap(iconPixmap(icons_[i], c.text, kIcon, 1), QIcon::Normal);
    icon.addPixmap(iconPixmap(icons_[i], c.text, kIcon, 2), QIcon::Normal);
    icon.addPixmap(iconPixmap(icons_[i], c.faint, kIcon, 1), QIcon::Disabled);
    icon.addPixmap(iconPixmap(icons_[i], c.faint, kIcon, 2), QIcon::Disabled);
    buttons_[i]->setIcon(icon);
  }
  setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 10px; background: transparent; }"
                               "QToolButton:hover { background: %1; }"
                               "QToolButton:focus { border: 1px solid %2; }")
                    .arg(cssColor(c.accentSoft), cssColor(c.accent)));
}

void DesktopRail::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.fillRect(rect(), c.surface);
  // A one-pixel border along the right edge, which the layout's right margin of 1 keeps clear of
  // the buttons.
  painter.fillRect(QRect(width() - 1, 0, 1, height()), c.border);
}

void DesktopRail::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  if (event->type() == QEvent::ApplicationPaletteChange) restyle();
  QWidget::changeEvent(event);
}

}  // namespace vantory
