#pragma once

// The tray icon through QSystemTrayIcon: on Linux a StatusNotifierItem on the session bus where a
// watcher runs (KDE, GNOME with the AppIndicator extension), else the older XEmbed tray.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "platform/desktop_services.h"

namespace vantory {

class QtTrayIcon final : public QObject, public TrayIconService {
  Q_OBJECT

 public:
  explicit QtTrayIcon(QObject* parent = nullptr);
  ~QtTrayIcon() override;

  bool show(const QString& iconPath) override;
  void listen(std::function<void()> activated, std::function<void(const QString& key)> picked,
              std::function<void()> messageClicked) override;
  void setTip(const QString& text) override;
  void setMenu(const std::vector<TrayMenuRow>& rows) override;
  void showMessage(const QString& title, const QString& body) override;
  void remove() override;

  [[nodiscard]] QSystemTrayIcon* icon() { return &icon_; }
  [[nodiscard]] QMenu* menu() { return menu_.get(); }

 private:
  QSystemTrayIcon icon_;
  std::unique_ptr<QMenu> menu_;
  std::function<void(const QString&)> picked_;
};

}  // namespace vantory
