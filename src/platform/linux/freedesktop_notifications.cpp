/*
 * Sends notifications to the freedesktop notification service over a D-Bus connection and turns
 * the service's signals back into taps. init checks that the service is running or can be
 * activated by the bus, then subscribes to its ActionInvoked and NotificationClosed signals. show
 * sends Notify asynchronously and records two mappings: the service's id under our id, and the
 * payload under the service's id. cancel and onClosed drop those records. serverIds_ lets a later
 * show replace the same notification, and payloads_ lets a click find what to hand back.
 */
#include "platform/linux/freedesktop_notifications.h"

#include <QCoro/QCoroDBus>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QPointer>
#include <QVariantMap>
#include <stdexcept>

namespace vantory {
namespace {

QString service() {
  return QString::fromLatin1(FreedesktopNotifications::kService);
}
QString path() {
  return QString::fromLatin1(FreedesktopNotifications::kPath);
}

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject* parent)
    : FreedesktopNotifications(QDBusConnection::sessionBus(), parent) {}

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject* parent)
    : NotificationPlatform(parent), bus_(std::move(bus)) {}

bool FreedesktopNotifications::init() {
  if (!bus_.isConnected() || bus_.interface() == nullptr) return false;
  // A service may be running already or be started by the bus on the first call.
  const auto registered = bus_.interface()->isServiceRegistered(service());
  // An invalid reply counts as not registered, so the activatable names below still get their
  // chance.
  bool available = registered.isValid() && registered.value();
  if (!available) {
    const QDBusReply<QStringList> activatable =
        bus_.interface()->call(QStringLiteral("ListActivatableNames"));
    available = activatable.isValid() && activatable.value().contains(service());
  }
  if (!available) return false;
  // connected_ keeps a repeated successful init from subscribing the two slots a second time. It
  // becomes true only when both subscriptions succeed.
  if (!connected_) {
    connected_ = bus_.connect(service(), path(), service(), QStringLiteral("ActionInvoked"), this,
                              SLOT(onActionInvoked(uint, QString))) &&
                 bus_.connect(service(), path(), service(), QStringLiteral("NotificationClosed"), this,
                              SLOT(onClosed(uint, uint)));
  }
  return connected_;
}

QCoro::Task<void> FreedesktopNotifications::show(PlatformNotification notification) {
  QDBusMessage call = QDBusMessage::createMethodCall(service(), path(), service(), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vantory"));
  // Notes the program makes on its own need not stay in the notification history.
  if (notification.automatic) hints.insert(QStringLiteral("transient"), true);
  QStringList actions;
  if (!notification.payload.isEmpty()) actions << QStringLiteral("default") << QStringLiteral("Open");
  // 0 asks the service for a new notification. A known id makes it replace the one shown under
  // that id: our id 7, shown before as service id 42, sends 42.
  const uint replaces = serverIds_.value(notification.id, 0);
  QVariantList arguments;
  // Notify's arguments in order: application name, replaced id, an empty icon, summary, body,
  // actions as key and label pairs, hints, and an expiry of -1, which leaves the timeout to the
  // service.
  arguments << QStringLiteral("Vantory") << replaces << QString() << notification.title << notification.body
            << actions << hints << -1;
  call.setArguments(arguments);
  const QDBusPendingCall pending = bus_.asyncCall(call);
  // Taken before the await so that, after resuming, the code can tell whether this object was
  // deleted while the call was pending.
  QPointer<FreedesktopNotifications> self(this);
  QDBusPendingReply<uint> reply = co_await pending;
  // A refusal surfaces as an exception to whoever awaits the task.
  if (reply.isError())
    throw std::runtime_error("notification refused: " + reply.error().message().toStdString());
  if (!self) co_return;
  const uint serverId = reply.value();
  // The service may answer a replace with a new id. The payload kept under the old id would then
  // never be removed otherwise.
  if (replaces != 0 && replaces != serverId) payloads_.remove(replaces);
  serverIds_.insert(notification.id, serverId);
  if (notification.payload.isEmpty()) {
    payloads_.remove(serverId);
  } else {
    payloads_.insert(serverId, notification.payload);
  }
}

// An unknown id does nothing. For a known one, the close request is sent without waiting, and both
// records go at once, so a later NotificationClosed finds nothing left.
void FreedesktopNotifications::cancel(quint32 id) {
  const auto it = serverIds_.constFind(id);
  if (it == serverIds_.constEnd()) return;
  QDBusMessage call =
      QDBusMessage::createMethodCall(service(), path(), service(), QStringLiteral("CloseNotification"));
  call.setArguments({QVariant::fromValue(it.value())});
  bus_.asyncCall(call);
  payloads_.remove(it.value());
  serverIds_.erase(it);
}

// Actions other than "default" are ignored, and a notification without a payload emits nothing.
void FreedesktopNotifications::onActionInvoked(uint serverId, const QString& action) {
  if (action != QStringLiteral("default")) return;
  const QString payload = payloads_.value(serverId);
  if (!payload.isEmpty()) Q_EMIT tapped(payload);
}

void FreedesktopNotifications::onClosed(uint serverId, uint /*reason*/) {
  // The service sends a click before it closes the notification, so nothing is left to deliver.
  payloads_.remove(serverId);
  // serverIds_ is keyed by our id, so every entry is scanned. erase returns the next iterator,
  // which keeps the loop valid while removing.
  for (auto it = serverIds_.begin(); it != serverIds_.end();) {
    it = it.value() == serverId ? serverIds_.erase(it) : std::next(it);
  }
}

std::unique_ptr<NotificationPlatform> makeDesktopNotifications() {
  return std::make_unique<FreedesktopNotifications>();
}

}  // namespace vantory
