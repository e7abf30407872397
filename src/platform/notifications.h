#pragma once

// The operating system's notification centre as the notifier sees it: show a notification now
// under a numeric id (showing the same id again replaces it), withdraw it, and report taps with the
// payload the notification carried. One implementation per platform (linux/ over the freedesktop
// notification service; a Windows toast one belongs in windows/), plus the tray icon's balloon
// message as a last resort where no notification service answers.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace vantory {

struct PlatformNotification {
  quint32 id = 0;
  QString title;
  QString body;
  QString payload;         // handed back on a tap; empty: nothing to open
  bool automatic = false;  // made by the program on its own (moves, summaries), not asked for by the user
};

class NotificationPlatform : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Sets the service up; false when this platform has no service that answers.
  virtual bool init() = 0;
  // Throws when the service refuses the notification.
  virtual QCoro::Task<void> show(PlatformNotification notification) = 0;
  virtual void cancel(quint32 id) = 0;
  // The payload of the notification whose tap started the program, or empty.
  [[nodiscard]] virtual QString launchPayload() const { return {}; }
  // Whether what `show` is given reaches the screen now; a service that answered `init` does.
  [[nodiscard]] virtual bool reachesUser() const { return true; }

 Q_SIGNALS:
  void tapped(const QString& payload);
};

// The tray icon's message, for desktops without a notification service. The tray owns the icon, so
// it hands in how to show a message and reports clicks on it through `messageClicked`.
class TrayMessageNotifications final : public NotificationPlatform {
  Q_OBJECT

 public:
  using Presenter = std::function<void(const QString& title, const QString& body)>;
  using NotificationPlatform::NotificationPlatform;

  // The tray is made after the notifier; until it hands in its presenter, messages go nowhere.
  // `shown` tells whether the tray's icon is there to show them (a desktop may have no tray).
  void setPresenter(Presenter presenter, std::function<bool()> shown = {}) {
    presenter_ = std::move(presenter);
    shown_ = std::move(shown);
  }
  bool init() override { return true; }
  [[nodiscard]] bool reachesUser() const override { return presenter_ && (!shown_ || shown_()); }
  QCoro::Task<void> show(PlatformNotification notification) override {
    if (presenter_) {
      // A tray shows one message at a time: a click belongs to the last one.
      lastPayload_ = notification.payload;
      lastId_ = notification.id;
      presenter_(notification.title, notification.body);
    }
    co_return;
  }
  void cancel(quint32 id) override {
    if (id == lastId_) lastPayload_.clear();
  }
  void messageClicked() {
    if (!lastPayload_.isEmpty()) Q_EMIT tapped(lastPayload_);
  }

 private:
  Presenter presenter_;
  std::function<bool()> shown_;
  QString lastPayload_;
  quint32 lastId_ = 0;
};

// This platform's notification service: the freedesktop service over the session bus on Linux.
std::unique_ptr<NotificationPlatform> makeDesktopNotifications();

}  // namespace vantory
