/*
 * Wraps a QSystemTrayIcon and its context menu behind the tray service. show sets the icon and
 * reports whether the tray took it. listen connects clicks on the icon and on its messages to
 * callbacks. setMenu rebuilds the menu from rows whose picks reach the stored picked_ callback by
 * key.
 */
#include "platform/qt_tray_icon.h"

#include <QAction>
#include <QIcon>

namespace vantory {

// The menu lives in a unique_ptr because QSystemTrayIcon does not take ownership of its context
// menu.
QtTrayIcon::QtTrayIcon(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
  icon_.setContextMenu(menu_.get());
}

QtTrayIcon::~QtTrayIcon() {
  icon_.hide();
}

bool QtTrayIcon::show(const QString& iconPath) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  const QIcon icon(iconPath);
  if (icon.isNull()) return false;
  icon_.setIcon(icon);
  icon_.show();
  // Reports whether the icon actually came up, instead of assuming that show succeeded.
  return icon_.isVisible();
}

void QtTrayIcon::listen(std::function<void()> activated, std::function<void(const QString& key)> picked,
                        std::function<void()> messageClicked) {
  picked_ = std::move(picked);
  connect(&icon_, &QSystemTrayIcon::activated, this,
          [activated = std::move(activated)](QSystemTrayIcon::ActivationReason reason) {
            // The context menu has its own reason; a click or a double click opens the window.
            if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && activated)
              activated();
          });
  connect(&icon_, &QSystemTrayIcon::messageClicked, this, [messageClicked = std::move(messageClicked)] {
    if (messageClicked) messageClicked();
  });
}

void QtTrayIcon::setTip(const QString& text) {
  icon_.setToolTip(text);
}

void QtTrayIcon::setMenu(const std::vector<TrayMenuRow>& rows) {
  // clear deletes the actions the menu created, and their connections to the previous rows go with
  // them.
  menu_->clear();
  for (const TrayMenuRow& row : rows) {
    // The key "-" marks a separator; that row's label and flags are ignored.
    if (row.key == QStringLiteral("-")) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(row.label);
    action->setObjectName(row.key);
    action->setEnabled(row.enabled);
    if (row.checked.has_value()) {
      action->setCheckable(true);
      action->setChecked(*row.checked);
    }
    // picked_ is read at click time, so a listen made after setMenu still receives the picks.
    connect(action, &QAction::triggered, this, [this, key = row.key] {
      if (picked_) picked_(key);
    });
  }
}

void QtTrayIcon::showMessage(const QString& title, const QString& body) {
  icon_.showMessage(title, body, QSystemTrayIcon::Information);
}

void QtTrayIcon::remove() {
  icon_.hide();
}

}  // namespace vantory
