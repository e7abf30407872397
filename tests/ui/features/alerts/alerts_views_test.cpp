// The alerts views in the program's real window, over a home device and quote-standin: an alert set
// through the sheet shows on the alerts page, goes off at the running checker's next check as a
// desktop notification (received by a notification service of the test's own, on a private session
// bus), and a click on that notification opens the stock with the window brought forward. Also the
// reminder sheet, the chooser a stock page opens, the notifications sheet and the line the page shows
// when notifications cannot be shown.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <memory>

#include "app/vantory_app.h"
#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/services/alert_checker.h"
#include "data/services/notifier.h"
#include "l10n/language.h"
#include "platform/linux/freedesktop_notifications.h"
#include "tests/data/alerts/recording_platform.h"
#include "tests/ui/features/home/home_fixture.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/choice_chip.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/switch.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/time_field.h"
#include "ui/core/notification_texts.h"
#include "ui/desktop/router_view.h"
#include "ui/features/alerts/views/alert_sheets.h"
#include "ui/features/alerts/views/alerts_tab.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;

// A session bus of the test's own: a dbus-daemon started for it and ended with it.
class PrivateBus {
 public:
  // Starts a dbus-daemon with the session config, kept in the foreground so the QProcess owns it,
  // and prints its address on stdout. If it does not start within 5 seconds, the constructor
  // returns with address_ empty, so up() reports false.
  PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"),
                          QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) return;
    // The empty body is intended: the condition does the waiting. It stops once a whole line can
    // be read, or when a 5-second wait brings no output; in that case readLine yields nothing and
    // up() stays false.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  // Each named connection is dropped before the daemon is ended, so no Qt connection is left on a
  // bus that is gone. The daemon then gets up to 3 seconds to exit.
  ~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    daemon_.waitForFinished(3000);
  }
  // True only once the daemon's address line has been read.
  [[nodiscard]] bool up() const { return !address_.isEmpty(); }
  // The name is kept for the destructor's disconnect. Server and program use different names so
  // they are separate peers on the bus.
  QDBusConnection connect(const QString& name) {
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

// The freedesktop notification service as a test sees it: it keeps what it is asked to show and
// clicks back on request.
class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  // Exports every slot at the standard object path and claims the well-known service name. A
  // client on this bus calling org.freedesktop.Notifications then reaches Notify,
  // CloseNotification and GetCapabilities below.
  explicit FakeNotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {
    bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                        QDBusConnection::ExportAllSlots);
    bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
  }

  // One entry per Notify call, with the id that call returned.
  struct Shown {
    uint id;
    QString summary;
    QString body;
  };
  // Appended in call order, so shown[0] is the first notification the program asked for.
  std::vector<Shown> shown;

  // Plays a user's click: it broadcasts ActionInvoked with the "default" action key for the given
  // id, from the server's own connection.
  void click(uint id) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    signal << id << QStringLiteral("default");
    bus_.send(signal);
  }

 public Q_SLOTS:
  // A nonzero replacesId is returned as given, though a replacement still adds a new entry to
  // shown. Otherwise next_ counts up, so the first id is 41 and ids are never 0.
  uint Notify(const QString& /*app*/, uint replacesId, const QString& /*icon*/, const QString& summary,
              const QString& body, const QStringList& /*actions*/, const QVariantMap& /*hints*/,
              int /*timeout*/) {
    const uint id = replacesId != 0 ? replacesId : ++next_;
    shown.push_back({id, summary, body});
    return id;
  }
  // Closing is accepted and ignored. GetCapabilities advertises "actions" and "body" to any client
  // that asks.
  void CloseNotification(uint /*id*/) {}
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

 private:
  QDBusConnection bus_;
  // Starts at 40, so the ids Notify hands out begin at 41.
  uint next_ = 40;
};

class AlertsViewsTest : public testing::HomeTest {
 protected:
  // English is chosen before any window opens, so the English strings asserted below match. The
  // "welcomed" pref is set in the same way.
  void SetUp() override {
    HomeTest::SetUp();
    Language::instance().setPreference(QStringLiteral("en"));
    device_->prefs->set("welcomed", "true");
  }
  // The app is built with a raw pointer to notifier_, so it must go first. Both go before
  // HomeTest's teardown, because the services refer to members of device_ by reference.
  void TearDown() override {
    app_.reset();
    notifier_.reset();
    HomeTest::TearDown();
  }

  // The window, with `notifier` as the program's notifier.
  void open(std::unique_ptr<LocalNotifier> notifier) {
    // The notifier may be null, as in the chooser test; only a present one is initialised, with
    // the English texts.
    notifier_ = std::move(notifier);
    if (notifier_) notifier_->init(notificationTexts(QStringLiteral("en")));
    AppServices services{.database = *device_->db,
                         .records = *device_->records,
                         .prefs = *device_->prefs,
                         .instruments = *device_->instruments,
                         .clock = device_->clock,
                         .marketData = device_->market,
                         .notifier = notifier_.get()};
    // AppServices holds references to device_ members, so the device must outlive app_. TearDown
    // keeps that order.
    app_ = std::make_unique<VantoryApp>(services);
    root_ = app_->rootView();
    root_->resize(1440, 900);
    root_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root_));
  }

  // Polls for up to 5 seconds for a visible widget of type W, optionally matched by objectName,
  // among the window's children. When several are visible, the last one findChildren lists wins.
  // The wait's result is discarded because a null return already says nothing showed up.
  template <class W>
  W* waitFor(const QString& name = {}) {
    W* found = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          found = nullptr;
          for (W* w : root_->window()->findChildren<W*>(name)) {
            if (w->isVisible()) found = w;
          }
          return found != nullptr;
        },
        5000));
    return found;
  }
  // True once no QDialog with that objectName exists under the window within 3 seconds. A dialog
  // that is hidden but still alive does not count as gone.
  bool gone(const QString& frameName) {
    return QTest::qWaitFor([&] { return root_->window()->findChild<QDialog*>(frameName) == nullptr; }, 3000);
  }
  // Empty when no visible "notice" label appears within waitFor's 5 seconds.
  QString notice() {
    auto* label = waitFor<QLabel>(QStringLiteral("notice"));
    return label == nullptr ? QString() : label->text();
  }
  // Routes to the alerts page, then returns its tab once visible, or null on timeout.
  AlertsTab* openAlertsPage() {
    app_->router()->go(QStringLiteral("/home/alerts"));
    return waitFor<AlertsTab>();
  }
  // Collects the rows' titles in order, so the whole list can be compared in one assertion.
  static QStringList titles(const std::vector<AlertRowView*>& rows) {
    QStringList out;
    for (AlertRowView* r : rows) out << r->row().title;
    return out;
  }

  // Declared before app_, so even plain member destruction ends app_ before the notifier it points
  // to.
  std::unique_ptr<LocalNotifier> notifier_;
  std::unique_ptr<VantoryApp> app_;
  RootView* root_ = nullptr;
};

// The fake server and the program's notifier each get their own connection to the private bus. The
// server must be registered before the notifier checks canDeliver.
TEST_F(AlertsViewsTest, AnAlertSetInTheSheetGoesOffAndItsClickOpensTheStockInFront) {
  PrivateBus bus;
  ASSERT_TRUE(bus.up()) << "dbus-daemon did not start";
  FakeNotificationServer server(bus.connect(QStringLiteral("fake-notifications")));
  open(std::make_unique<LocalNotifier>(
      true, std::make_unique<FreedesktopNotifications>(bus.connect(QStringLiteral("vantory"))), nullptr,
      device_->prefs, &device_->clock));
  ASSERT_TRUE(notifier_->canDeliver());

  AlertsTab* tab = openAlertsPage();
  ASSERT_NE(tab, nullptr);
  // Notifications can be delivered, so the page's delivery warning stays hidden.
  EXPECT_FALSE(tab->deliveryLine()->isVisible());
  EXPECT_TRUE(tab->alertRows().empty());
  EXPECT_NE(root_->window()->findChild<QWidget*>(QStringLiteral("alertsEmpty")), nullptr);

  QTest::mouseClick(tab->newAlertButton(), Qt::LeftButton);
  auto* sheet = waitFor<AlertSheet>();
  ASSERT_NE(sheet, nullptr);
  // Nothing picked yet.
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  // An error message is set only when no stock has been picked; the wait allows up to 2 seconds
  // for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->errorText().isEmpty(); }, 2000));
  EXPECT_EQ(sheet->errorText(), QStringLiteral("Pick a stock first."));

  // The search result list is capped at six rows. The Volvo row is the one whose subtitle contains
  // "VOLV-B".
  QTest::keyClicks(sheet->searchField(), QStringLiteral("volvo"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->resultRows().empty(); }, 5000));
  EXPECT_LE(sheet->resultRows().size(), 6u);
  ChoiceRow* volvo = nullptr;
  for (ChoiceRow* row : sheet->resultRows()) {
    if (row->subtitle().contains(QStringLiteral("VOLV-B"))) volvo = row;
  }
  ASSERT_NE(volvo, nullptr);
  QTest::mouseClick(volvo, Qt::LeftButton);
  // A preview containing " · now " marks the quote as loaded; after the pick, the result list is
  // cleared.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return sheet->previewText().contains(QStringLiteral(" · now ")); }, 5000));
  EXPECT_TRUE(sheet->resultRows().empty());
  const double price = sheet->model()->quote()->price;
  // The default target is 5% above the price for an "above" alert and 5% below for "below". For
  // example, a price of 200 gives "210.00", then "190.00", both with two decimals.
  EXPECT_EQ(sheet->priceField()->text(), QString::number(price * 1.05, 'f', 2));
  EXPECT_EQ(sheet->priceField()->suffix(), QStringLiteral("SEK"));
  QTest::mouseClick(sheet->kindChip(AlertKind::below), Qt::LeftButton);
  EXPECT_EQ(sheet->priceField()->text(), QString::number(price * 0.95, 'f', 2));

  // A target the price already lies below: it goes off at the next check.
  sheet->priceField()->selectAll();
  // Double the price, e.g. "400.00" for 200. A below alert with that target is already met.
  QTest::keyClicks(sheet->priceField(), QString::number(price * 2, 'f', 2));
  // "Every" reveals the interval chips, week among them; "once" then turns repeating off again.
  QTest::mouseClick(sheet->everyChip(), Qt::LeftButton);
  ASSERT_NE(sheet->intervalChip(AlertSheetModel::kWeek), nullptr);
  EXPECT_TRUE(sheet->intervalChip(AlertSheetModel::kWeek)->isVisible());
  QTest::mouseClick(sheet->onceChip(), Qt::LeftButton);
  EXPECT_FALSE(sheet->model()->repeatEvery());
  // The pref is absent before the first save and "true" after it, so saving an alert is what
  // records it.
  EXPECT_FALSE(device_->prefs->get("notifications_asked").has_value());
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  EXPECT_EQ(notice(), QStringLiteral("Alert set"));
  EXPECT_TRUE(gone(QStringLiteral("alertSheetFrame")));
  EXPECT_EQ(device_->prefs->get("notifications_asked"), std::optional<std::string>("true"));

  // The saved alert is the page's only row, titled "VOLV-B below …", with its switch on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab->alertRows().size() == 1; }, 3000));
  AlertRowView* row = tab->alertRows()[0];
  EXPECT_TRUE(row->row().title.startsWith(QStringLiteral("VOLV-B below "))) << row->row().title.toStdString();
  ASSERT_NE(row->toggle(), nullptr);
  EXPECT_TRUE(row->toggle()->isChecked());

  // The running program's checker, with the clock moved on a minute.
  device_->clock.advance(60 * 1000);
  // The running program's checker is driven directly; get(...) yields the outcome of check(),
  // which must hold a value.
  ASSERT_NE(app_->alertChecker(), nullptr);
  const auto result = get(app_->alertChecker()->check());
  ASSERT_TRUE(result.has_value());
  // The notification reaches the fake server over D-Bus asynchronously, hence the polling.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.shown.empty(); }, 5000));
  EXPECT_TRUE(server.shown[0].summary.startsWith(QStringLiteral("VOLV-B below ")))
      << server.shown[0].summary.toStdString();
  // The row tells it went off, its switch off.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // A one-time alert that went off stays listed with a "Went off …" subtitle, and its switch
        // turns off.
        return tab->alertRows().size() == 1 &&
               tab->alertRows()[0]->row().subtitle.startsWith(QStringLiteral("Went off "));
      },
      3000));
  EXPECT_FALSE(tab->alertRows()[0]->toggle()->isChecked());

  // The window went into the tray meanwhile; the click brings it back with the stock open.
  root_->hide();
  // Hiding plays the window going to the tray. The click uses the id the server assigned, 41 for
  // the first notification.
  ASSERT_FALSE(root_->isVisible());
  server.click(server.shown[0].id);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return app_->router()->location() == QStringLiteral("/home/stock/VOLV-B.ST"); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return root_->isVisible(); }, 3000));
  EXPECT_TRUE(QTest::qWaitForWindowActive(root_));
}

// Notifications here go to a recording platform that collects them into shown, with no bus
// involved.
TEST_F(AlertsViewsTest, ReminderSheetRefusesBlankTextAndListsTheReminder) {
  std::vector<PlatformNotification> shown;
  open(std::make_unique<LocalNotifier>(true, std::make_unique<testing::RecordingPlatform>(&shown), nullptr,
                                       device_->prefs, &device_->clock));
  AlertsTab* tab = openAlertsPage();
  ASSERT_NE(tab, nullptr);
  QTest::mouseClick(tab->newReminderButton(), Qt::LeftButton);
  auto* sheet = waitFor<ReminderSheet>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->textField()->text().isEmpty());
  // A new reminder starts with empty text and a time of 09:00.
  EXPECT_EQ(sheet->timeField()->time(), QTime(9, 0));

  // Typing 201 characters keeps 200, so the field caps its length there.
  QTest::keyClicks(sheet->textField(), QString(201, QLatin1Char('a')));
  EXPECT_EQ(sheet->textField()->text().size(), 200);
  sheet->textField()->clear();
  // Three spaces count as blank: saving shows the error and stores no reminder.
  QTest::keyClicks(sheet->textField(), QStringLiteral("   "));
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  EXPECT_EQ(sheet->errorText(), QStringLiteral("Write what to be reminded of."));
  EXPECT_TRUE(device_->records->state().reminders().empty());

  sheet->textField()->clear();
  QTest::keyClicks(sheet->textField(), QStringLiteral("Review the portfolio"));
  // Weekly repeat is chosen; the date picker is opened and closed without a pick, so the sheet's
  // default date stands.
  QTest::mouseClick(sheet->repeatChip("weekly"), Qt::LeftButton);
  QTest::mouseClick(sheet->dateButton(), Qt::LeftButton);
  auto* picker = waitFor<QDialog>(QStringLiteral("reminderDatePicker"));
  ASSERT_NE(picker, nullptr);
  picker->close();
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  EXPECT_EQ(notice(), QStringLiteral("Reminder set"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab->reminderRows().size() == 1; }, 3000));
  const AlertRow& row = tab->reminderRows()[0]->row();
  EXPECT_EQ(row.title, QStringLiteral("Review the portfolio"));
  // Tomorrow (the 13th) at 09:00.
  EXPECT_EQ(row.subtitle, QStringLiteral("Wed, Mar 13, 2024, 09:00 · weekly"));
  // Reminder rows carry no switch, unlike alert rows.
  EXPECT_EQ(tab->reminderRows()[0]->toggle(), nullptr);
  // The reminder scheduler picked it up.
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifier_->scheduled().size() == 1; }, 3000));

  // Deleting it clears it and its scheduled notification.
  QTest::mouseClick(tab->reminderRows()[0]->deleteButton(), Qt::LeftButton);
  // A delete removes the row, the stored reminder and the scheduled notification; each goes
  // asynchronously, so each is polled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab->reminderRows().empty(); }, 3000));
  EXPECT_TRUE(device_->records->state().reminders().empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifier_->scheduled().empty(); }, 3000));
}

// No notifier here. The stock is tracked first, which the later find(...)-> on tracked() depends
// on.
TEST_F(AlertsViewsTest, TheStockPagesChooserOpensThePickedSheets) {
  open(nullptr);
  get(app_->watchlist()->track("VOLV-B.ST"));
  app_->showAlertChoice(root_, "VOLV-B.ST");
  auto* chooser = waitFor<AlertChoiceSheet>();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->reminder()->subtitle(),
            QStringLiteral("Remind me about VOLV-B at a date and time, once or repeating"));
  QTest::mouseClick(chooser->priceAlert(), Qt::LeftButton);
  EXPECT_TRUE(gone(QStringLiteral("alertChoiceFrame")));
  auto* sheet = waitFor<AlertSheet>();
  ASSERT_NE(sheet, nullptr);
  // Opened from a stock, the sheet has its stock fixed: no search field, and the preview begins
  // "VOLV-B · now ".
  EXPECT_FALSE(sheet->searchField()->isVisible());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return sheet->previewText().startsWith(QStringLiteral("VOLV-B · now ")); }, 5000));
  EXPECT_EQ(sheet->priceField()->text(), QString::number(sheet->model()->quote()->price * 1.05, 'f', 2));
  // The move kind: the hint names the sensitivity in effect, and the watch is set through tracking.
  QTest::mouseClick(sheet->kindChip(AlertKind::moves), Qt::LeftButton);
  // The move kind has no target price. Saving it sets alertOnMoves on the tracked record instead
  // of adding a price alert.
  EXPECT_FALSE(sheet->priceField()->isVisible());
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return device_->records->state().tracked().find("VOLV-B.ST")->alertOnMoves; }, 3000));
  EXPECT_TRUE(gone(QStringLiteral("alertSheetFrame")));

  app_->showAlertChoice(root_, "VOLV-B.ST");
  chooser = waitFor<AlertChoiceSheet>();
  ASSERT_NE(chooser, nullptr);
  // Opened from a stock, the reminder sheet comes prefilled with "Check VOLV-B".
  QTest::mouseClick(chooser->reminder(), Qt::LeftButton);
  auto* reminder = waitFor<ReminderSheet>();
  ASSERT_NE(reminder, nullptr);
  EXPECT_EQ(reminder->textField()->text(), QStringLiteral("Check VOLV-B"));

  // On the page, switching the move watch off removes it.
  reminder->window()->close();
  // The move watch is listed as the page's only alert row. Switching it off removes the row
  // entirely and clears alertOnMoves.
  AlertsTab* tab = openAlertsPage();
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(titles(tab->alertRows()), QStringList{QStringLiteral("VOLV-B moves a lot in a day")});
  QTest::mouseClick(tab->alertRows()[0]->toggle(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab->alertRows().empty(); }, 3000));
  EXPECT_FALSE(device_->records->state().tracked().find("VOLV-B.ST")->alertOnMoves);
}

// With no platform to deliver to, the notifier is not permitted and the page shows its delivery
// warning.
TEST_F(AlertsViewsTest, NotificationsSheetStoresItsSettingsAndShowsThePermissionLine) {
  // A notifier with nothing that answers: notifications are off, and the page says they can't show.
  open(std::make_unique<LocalNotifier>(true, nullptr));
  ASSERT_FALSE(notifier_->permitted());
  AlertsTab* tab = openAlertsPage();
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->deliveryLine()->isVisible());
  EXPECT_TRUE(tab->deliveryLine()->text().startsWith(
      QStringLiteral("Notifications can't be shown on this computer")));

  // The permission panel shows, and Allow cannot hide it, since no service answers.
  showNotificationsSheet(root_, *device_->records, notifier_.get());
  auto* sheet = waitFor<NotificationsSheet>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->permissions(), nullptr);
  EXPECT_TRUE(sheet->permissions()->isVisible());
  QTest::mouseClick(sheet->permissions()->allowButton(), Qt::LeftButton);
  EXPECT_TRUE(sheet->permissions()->isVisible());  // still nothing answers

  // The defaults are "calm" and insights off; segment index 2 selects "active".
  EXPECT_EQ(sheet->sensitivity()->selected(), QStringLiteral("calm"));
  EXPECT_FALSE(sheet->insightsSwitch()->isChecked());
  QTest::mouseClick(sheet->insightsSwitch(), Qt::LeftButton);
  QTest::mouseClick(sheet->sensitivity()->segment(2), Qt::LeftButton);
  EXPECT_EQ(sheet->sensitivity()->selected(), QStringLiteral("active"));
  EXPECT_TRUE(sheet->model()->insights());

  // Quiet hours start on, from 22:00. setTime alone does not reach the model; emitting
  // editingFinished commits the end time, and the start is left unchanged.
  EXPECT_TRUE(sheet->quietSwitch()->isChecked());
  EXPECT_TRUE(sheet->quietStart()->isVisible());
  EXPECT_EQ(sheet->quietStart()->time(), QTime(22, 0));
  sheet->quietEnd()->setTime(QTime(6, 30));
  Q_EMIT sheet->quietEnd()->editingFinished();
  EXPECT_EQ(sheet->model()->quietEnd(), QTime(6, 30));
  EXPECT_EQ(sheet->model()->quietStart(), QTime(22, 0));
  QTest::mouseClick(sheet->quietSwitch(), Qt::LeftButton);
  EXPECT_FALSE(sheet->model()->quietHours());
  EXPECT_FALSE(sheet->quietStart()->isVisible());

  // A notifier whose service answers: no permission line, no warning on the page.
  std::vector<PlatformNotification> shown;
  // Built directly and never shown, so isHidden is checked: isVisible would be false regardless. A
  // notifier whose platform answers hides both the permission panel and the page's warning.
  LocalNotifier ready(true, std::make_unique<testing::RecordingPlatform>(&shown));
  ready.init(nullptr);
  NotificationsSheet permitted(*device_->records, &ready);
  EXPECT_TRUE(permitted.permissions()->isHidden());
  AlertsTab reachable(app_->watchlist(), {device_->prefs, &ready});
  EXPECT_TRUE(reachable.deliveryLine()->isHidden());
}

TEST_F(AlertsViewsTest, WithoutPricesTheRowsSayOnlyHowTheyRepeatAndThePageSaysWhy) {
  standin_->fault({{"path", "/v7/"}, {"status", 503}, {"times", -1}});
  standin_->fault({{"path", "/v8/"}, {"status", 503}, {"times", -1}});
  // The list on its own, over the watchlist alone: nothing else asks the quote service meanwhile.
  WatchlistViewModel watch(device_->market, *device_->records, device_->clock);
  watch.newPriceAlert("VOLV-B.ST", true, "SEK", true, 60, 250);
  get(watch.refresh());
  ASSERT_TRUE(watch.pricesUnavailable());
  // Built with empty services and shown on its own, outside the program's window.
  AlertsTab tab(&watch, {});
  tab.resize(700, 500);
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  EXPECT_TRUE(tab.pricesLine()->isVisible());
  ASSERT_EQ(tab.alertRows().size(), 1u);
  EXPECT_EQ(tab.alertRows()[0]->row().subtitle, QStringLiteral("every time, at most once an hour"));

  // With the faults cleared, the next refresh brings prices back: the prices line hides and the
  // row's subtitle switches to "Now …".
  standin_->clearFaults();
  get(watch.refresh());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.pricesLine()->isVisible(); }, 3000));
  ASSERT_EQ(tab.alertRows().size(), 1u);
  EXPECT_TRUE(tab.alertRows()[0]->row().subtitle.startsWith(QStringLiteral("Now ")));
  // The descriptions the watchlist asked for may still be on their way: let them land before the
  // device (and its quote client) goes.
  static_cast<void>(QTest::qWaitFor(
      [&] {
        // Waits for the four instruments' descriptions to arrive, so no request is still pending
        // when the device and its quote client go. A timeout is tolerated.
        for (const char* t : {"VOLV-B.ST", "^OMX", "ES=F", "GC=F"}) {
          if (!device_->market->instrument(t)) return false;
        }
        return true;
      },
      3000));
  // Disposed explicitly before the view model goes out of scope.
  watch.dispose();
}

// Only the tray's message stands in for notifications: it reaches the user only while the tray
// icon is there.
TEST(NotifierDelivery, TrayMessagesReachTheUserOnlyWithATrayIcon) {
  // A raw pointer is kept before ownership moves into the notifier; it stays valid as long as
  // notifier lives.
  auto tray = std::make_unique<TrayMessageNotifications>();
  TrayMessageNotifications* trayRef = tray.get();
  LocalNotifier notifier(true, nullptr, std::move(tray));
  notifier.init(nullptr);
  // Being ready is not enough to deliver: the tray also needs a presenter.
  ASSERT_TRUE(notifier.ready());
  EXPECT_FALSE(notifier.canDeliver());  // no presenter yet
  bool iconShown = false;
  // The predicate captures iconShown by reference, so flipping it changes canDeliver without
  // setting the presenter again.
  trayRef->setPresenter([](const QString&, const QString&) {}, [&iconShown] { return iconShown; });
  EXPECT_FALSE(notifier.canDeliver());
  iconShown = true;
  EXPECT_TRUE(notifier.canDeliver());
  // A notifier with neither a platform nor a tray cannot deliver.
  LocalNotifier nothing(true, nullptr);
  nothing.init(nullptr);
  EXPECT_FALSE(nothing.canDeliver());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory

#include "alerts_views_test.moc"
