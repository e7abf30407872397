#pragma once

// The desktop services the tray logic talks to, each behind a small interface so the logic is the
// same on every platform and tests can stand in for the system: the tray icon, the main window as
// the window manager sees it, and starting the program at log-in.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantory {

// One row of the tray icon's menu. The key "-" is a separator; a row with `checked` set is a check
// box.
struct TrayMenuRow {
  QString key;
  QString label;
  bool enabled = true;
  std::optional<bool> checked;

  friend bool operator==(const TrayMenuRow&, const TrayMenuRow&) = default;
};

class TrayIconService {
 public:
  virtual ~TrayIconService() = default;
  // Puts the icon in the tray; false when this desktop has no tray to put it in.
  virtual bool show(const QString& iconPath) = 0;
  // `activated` on a plain click on the icon, `picked` with the row key of a chosen menu row,
  // `messageClicked` when the user clicks a message the icon showed.
  virtual void listen(std::function<void()> activated, std::function<void(const QString& key)> picked,
                      std::function<void()> messageClicked) = 0;
  virtual void setTip(const QString& text) = 0;
  virtual void setMenu(const std::vector<TrayMenuRow>& rows) = 0;
  // A short message from the icon, for desktops without a notification service.
  virtual void showMessage(const QString& title, const QString& body) = 0;
  virtual void remove() = 0;
};

class WindowService {
 public:
  virtual ~WindowService() = default;
  // Shows the window (restored when minimised), raises it and gives it the focus.
  virtual void show() = 0;
  virtual void hide() = 0;
  [[nodiscard]] virtual bool visible() const = 0;
  // From now on a request to close the window (its close button, the window manager) leaves it open
  // and calls `handler` instead.
  virtual void interceptClose(std::function<void()> handler) = 0;
  // Lets the window close and ends the event loop with exit code 0.
  virtual void quitApp() = 0;
};

// Starting the program when the user logs in, hidden in the tray.
class AutostartService {
 public:
  virtual ~AutostartService() = default;
  // Whether the entry exists and starts this program; any failure to read it reads as off.
  [[nodiscard]] virtual bool enabled() const = 0;
  // False when the entry could not be written or removed.
  virtual bool set(bool on) = 0;
};

// The system scheduler's runs of the program without a window while it is closed: the alert check
// every few minutes and a sync pass every quarter hour.
class ScheduledWorkService {
 public:
  virtual ~ScheduledWorkService() = default;
  // False where this system has no scheduler for the user's session, or the program's scheduled
  // work is not installed (a build run from its folder, say).
  [[nodiscard]] virtual bool available() const = 0;
  // Whether every scheduled run is switched on; any failure to ask reads as off.
  [[nodiscard]] virtual bool enabled() const = 0;
  // Switches all of them on or off; the reason when the scheduler refused, else empty.
  virtual QString set(bool on) = 0;
};

// This platform's entry for starting `executable` at log-in: the freedesktop autostart folder on
// Linux; the per-user Run key belongs in windows/ and is built only there.
std::unique_ptr<AutostartService> makeAutostart(const QString& executable);
// This platform's scheduled work: systemd user timers on Linux, the task scheduler on Windows.
std::unique_ptr<ScheduledWorkService> makeScheduledWork();

}  // namespace vantory
