#pragma once

// Desktop notifications over the session bus: the freedesktop notification service
// (org.freedesktop.Notifications), which every common Linux desktop runs. A click on the
// notification body invokes its "default" action, which brings the payload back.

#include <QDBusConnection>
#include <QHash>
#include <QString>

#include "platform/notifications.h"

namespace vantory {

class FreedesktopNotifications final : public NotificationPlatform {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";

  explicit FreedesktopNotifications(QObject* parent = nullptr);
  // On a given bus connection (tests bring their own bus).
  explicit FreedesktopNotifications(QDBusConnection bus, QObject* parent = nullptr);

  bool init() override;
  QCoro::Task<void> show(PlatformNotification notification) override;
  void cancel(quint32 id) override;

 private Q_SLOTS:
  void onActionInvoked(uint serverId, const QString& action);
  void onClosed(uint serverId, uint reason);

 private:
  QDBusConnection bus_;
  bool connected_ = false;
  // The service numbers notifications itself; ours are kept apart from its ids.
  QHash<quint32, uint> serverIds_;  // our id → the service's id
  QHash<uint, QString> payloads_;   // the service's id → payload
};

}  // namespace vantory
