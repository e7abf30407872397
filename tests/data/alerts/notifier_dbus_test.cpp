// The freedesktop notifications over a real session bus: a small service on its own connection owns
// org.freedesktop.Notifications, records what it receives and clicks back. Runs inside the bus that
// dbus-run-session starts for it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QVariantMap>

#include "data/services/notifier.h"
#include "platform/linux/freedesktop_notifications.h"
#include "tests/support/run_task.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// The arguments of one Notify call plus the id the server handed back.
struct Received {
  QString appName;
  uint replacesId = 0;
  QString summary;
  QString body;
  QStringList actions;
  QVariantMap hints;
  uint returnedId = 0;
};

// The class info exposes the exported slots as the org.freedesktop.Notifications interface, so the
// slot names must match its method names.
class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  explicit FakeNotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {}

  std::vector<Received> received;
  std::vector<uint> closed;

  // Emits ActionInvoked from the notifications object path with the server's id and an action key.
  // Only "default" counts as a tap.
  void click(uint id, const QString& action = QStringLiteral("default")) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    signal << id << action;
    bus_.send(signal);
  }

 public Q_SLOTS:
  uint Notify(const QString& appName, uint replacesId, const QString& /*icon*/, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int /*timeout*/) {
    // A non-zero replacesId keeps that id. Otherwise ids count up from 101.
    const uint id = replacesId != 0 ? replacesId : ++next_;
    received.push_back({appName, replacesId, summary, body, actions, hints, id});
    return id;
  }
  void CloseNotification(uint id) { closed.push_back(id); }
  // Advertises actions and body, so the notifier may attach a default action.
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

 private:
  QDBusConnection bus_;
  uint next_ = 100;
};

// Spins the event loop until `done` or five seconds have passed.
template <class F>
bool waitUntil(F done) {
  // Polls the event loop in 20 ms slices so D-Bus replies and signals are delivered. Returns the
  // final done(), so a timeout yields false.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class NotifierDbusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test here needs the session bus; without one, the test stops at this assertion.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
  }
  void TearDown() override {
    // Only when startServer ran. Releasing the name and the named connection leaves the bus
    // without an owner for the fallback test.
    if (registered_) {
      serviceBus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
      serviceBus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
      QDBusConnection::disconnectFromBus(serviceBus_.name());
    }
  }
  // The service on a connection of its own, as a separate program would be.
  FakeNotificationServer* startServer() {
    // A separate named connection, so calls from the notifier's session connection pass through
    // the bus daemon as they would to another program.
    serviceBus_ =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"));
    server_ = std::make_unique<FakeNotificationServer>(serviceBus_);
    EXPECT_TRUE(serviceBus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server_.get(),
                                           QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(serviceBus_.registerService(QStringLiteral("org.freedesktop.Notifications")));
    registered_ = true;
    return server_.get();
  }

  // Starts as an unconnected, empty-named connection until startServer replaces it.
  QDBusConnection serviceBus_{QString()};
  std::unique_ptr<FakeNotificationServer> server_;
  bool registered_ = false;
};

TEST_F(NotifierDbusTest, ShowsReplacesCancelsAndDeliversTheClick) {
  FakeNotificationServer* server = startServer();
  // Freedesktop platform only, no tray fallback.
  LocalNotifier notifier(true, std::make_unique<FreedesktopNotifications>());
  QStringList taps;
  // No texts. The second argument receives the payload of every tap.
  notifier.init(nullptr, [&taps](const QString& payload) { taps << payload; });
  ASSERT_TRUE(notifier.ready());
  EXPECT_TRUE(notifier.permitted());

  // The platform id is a hash of the note key; the server assigns its own id in return.
  const quint32 id = notificationId("alert:a1:2026-03-10T15:00:00.000Z");
  testing::get(notifier.show(id, QStringLiteral("AAPL above $100.00"), QStringLiteral("Now $105.50"),
                             QStringLiteral("stock:AAPL")));
  ASSERT_EQ(server->received.size(), 1u);
  const Received first = server->received[0];
  EXPECT_EQ(first.appName, QStringLiteral("Vantory"));
  EXPECT_EQ(first.replacesId, 0u);
  EXPECT_EQ(first.summary, QStringLiteral("AAPL above $100.00"));
  EXPECT_EQ(first.body, QStringLiteral("Now $105.50"));
  // The notifier offers a "default" action so that clicks on the notification come back.
  EXPECT_TRUE(first.actions.contains(QStringLiteral("default")));

  // The same id again replaces the notification on screen.
  testing::get(notifier.show(id, QStringLiteral("AAPL above $100.00"), QStringLiteral("Now $106.00"),
                             QStringLiteral("stock:AAPL"), true));
  ASSERT_EQ(server->received.size(), 2u);
  // The replaces id is the server's id from the first call, not the notifier's own id, so the
  // notifier keeps that mapping.
  EXPECT_EQ(server->received[1].replacesId, first.returnedId);
  EXPECT_EQ(server->received[1].hints.value(QStringLiteral("transient")).toBool(), true);

  // A click on another action is not a tap; the default action is.
  server->click(first.returnedId, QStringLiteral("dismiss"));
  // The "dismiss" click comes first and adds nothing; only this default click yields the single
  // tap.
  server->click(first.returnedId);
  ASSERT_TRUE(waitUntil([&] { return !taps.isEmpty(); }));
  EXPECT_EQ(taps, QStringList{QStringLiteral("stock:AAPL")});

  // Cancelling by the notifier's id closes the server's id, delivered asynchronously, hence the
  // wait.
  notifier.cancel(id);
  ASSERT_TRUE(waitUntil([&] { return !server->closed.empty(); }));
  EXPECT_EQ(server->closed, std::vector<uint>{first.returnedId});
}

TEST_F(NotifierDbusTest, FallsBackToTheTrayWithoutAService) {
  // Nobody owns the name on this bus now.
  ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
      QStringLiteral("org.freedesktop.Notifications")));
  auto tray = std::make_unique<TrayMessageNotifications>();
  TrayMessageNotifications* trayRef = tray.get();
  // The third argument is the tray fallback, used when the freedesktop platform cannot start.
  LocalNotifier notifier(true, std::make_unique<FreedesktopNotifications>(), std::move(tray));
  QStringList taps;
  notifier.init(nullptr, [&taps](const QString& payload) { taps << payload; });
  ASSERT_TRUE(notifier.ready());
  // The tray comes after the notifier.
  QStringList messages;
  // The presenter is attached after init and still receives the next message.
  trayRef->setPresenter(
      [&messages](const QString& title, const QString& body) { messages << title + u'|' + body; });
  testing::get(notifier.show(7, QStringLiteral("Tickets"), QStringLiteral("An answer came"),
                             QStringLiteral("tickets")));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Tickets|An answer came")});
  // A tray click reports the payload of the message just shown.
  trayRef->messageClicked();
  EXPECT_EQ(taps, QStringList{QStringLiteral("tickets")});

  // Without a tray either, the notifier stays not ready and ignores everything.
  LocalNotifier nothing(true, std::make_unique<FreedesktopNotifications>());
  nothing.init(nullptr);
  EXPECT_FALSE(nothing.ready());
  EXPECT_FALSE(nothing.requestPermission());
  // show on a not-ready notifier completes without presenting anything or throwing.
  testing::get(nothing.show(1, QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("alerts")));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory

// gtest strips its own flags from argv first. The QCoreApplication then provides the event loop
// that D-Bus delivery and waitUntil rely on.
int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

#include "notifier_dbus_test.moc"
