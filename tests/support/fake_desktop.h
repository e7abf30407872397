#pragma once

// Stand-ins for the tray icon, the window and the autostart entry, which keep what they are asked
// and let a test play the user (a click on the icon, a menu pick, the window's close button).

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "platform/desktop_services.h"

namespace vantory::testing {

struct FakeTray final : TrayIconService {
  bool available = true;
  bool shown = false;
  bool removed = false;
  QString tip;
  std::vector<TrayMenuRow> menu;
  std::vector<std::pair<QString, QString>> messages;
  std::function<void()> activated;
  std::function<void(const QString&)> picked;
  std::function<void()> messageClicked;

  bool show(const QString& iconPath) override {
    // The icon has to be one the program carries.
    shown = available && !iconPath.isEmpty();
    return shown;
  }
  void listen(std::function<void()> onActivated, std::function<void(const QString&)> onPicked,
              std::function<void()> onMessageClicked) override {
    activated = std::move(onActivated);
    picked = std::move(onPicked);
    messageClicked = std::move(onMessageClicked);
  }
  void setTip(const QString& text) override { tip = text; }
  void setMenu(const std::vector<TrayMenuRow>& rows) override { menu = rows; }
  void showMessage(const QString& title, const QString& body) override { messages.emplace_back(title, body); }
  void remove() override {
    removed = true;
    shown = false;
  }
  [[nodiscard]] QStringList menuKeys() const {
    QStringList keys;
    for (const TrayMenuRow& row : menu) keys.append(row.key);
    return keys;
  }
};

struct FakeWindow final : WindowService {
  bool isVisible = false;
  int shows = 0;
  int quits = 0;
  std::function<void()> onClose;

  void show() override {
    isVisible = true;
    ++shows;
  }
  void hide() override { isVisible = false; }
  [[nodiscard]] bool visible() const override { return isVisible; }
  void interceptClose(std::function<void()> handler) override { onClose = std::move(handler); }
  void quitApp() override {
    isVisible = false;
    ++quits;
  }
  // The user closes the window; without an interceptor it simply closes.
  void close() {
    if (onClose) {
      onClose();
    } else {
      isVisible = false;
    }
  }
};

struct FakeAutostart final : AutostartService {
  bool on = false;
  bool writable = true;
  int writes = 0;
  [[nodiscard]] bool enabled() const override { return on; }
  bool set(bool value) override {
    ++writes;
    if (writable) on = value;
    return writable;
  }
};

}  // namespace vantory::testing
