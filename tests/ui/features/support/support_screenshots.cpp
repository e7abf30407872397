// Renders the ticket screens for people to look at (nothing is compared): the list, a conversation,
// the answer the bell opens, the report form and its consent question, the main window with the
// bell lit; then the same screens with the server unreachable and signed out; in both themes and
// both languages. A real vantory-server on loopback holds the tickets; support answers through
// `vantory-server admin`. Run inside with-keyring. Usage: support_screenshots OUTPUT_DIR

#include <SQLiteCpp/SQLiteCpp.h>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <cstdio>

#include "../../../support/run_task.h"
#include "../../../support/temp_dir.h"
#include "../../../support/test_device.h"
#include "app/main_window.h"
#include "app/vantory_app.h"
#include "data/storage/clock.h"
#include "l10n/language.h"
#include "platform/keychain_secure_store.h"
#include "server_process.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/text_area.h"
#include "ui/core/router.h"
#include "ui/core/theme.h"
#include "ui/features/support/view_models/tickets_view_model.h"
#include "ui/features/support/views/device_details.h"
#include "ui/features/support/views/report_bug_screen.h"

using namespace vantory;
using namespace vantory::testing;

namespace {

void settle() {
  // Drains queued events, waits 300 ms in a local loop so timers and asynchronous work can run,
  // then drains again before a grab.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  QEventLoop wait;
  QTimer::singleShot(300, &wait, &QEventLoop::quit);
  wait.exec();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool save(QWidget* window, const QString& path) {
  settle();
  // The image is rendered offscreen, and Qt picks the file format from the ".png" suffix.
  const bool ok = window->grab().save(path);
  // Each file is reported on stdout; a failure is also returned so main can fold it into the exit
  // code.
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

// Support's answers count as unread again, so that every language and theme shows the same list.
void markAnswersUnread(const ServerProcess& server) {
  // Edits the running server's SQLite file directly, which is why the server is started with the
  // sqlite backend.
  SQLite::Database db(server.sqlitePath(), SQLite::OPEN_READWRITE);
  db.exec("UPDATE ticket_messages SET read=0 WHERE author='developer'");
}

void answer(const ServerProcess& server, const QString& displayId, const std::string& body,
            bool close = false) {
  std::vector<std::string> words{"answer-ticket", displayId.toStdString(), "--body", body};
  // --close also closes the ticket. A failing admin call is only logged and does not stop the run.
  if (close) words.emplace_back("--close");
  if (server.admin(words) != 0) std::fprintf(stderr, "answer-ticket failed\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  // Uses the offscreen platform unless the caller chose one, so no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screenshots");
  QDir().mkpath(out);
  Fonts::load();

  ServerProcess server(VANTORY_SERVER_PATH, Backend::sqlite);
  server.start();
  TempDir dir;
  SystemClock clock;
  // A fresh UUID in the keychain name keeps each run's secrets apart.
  KeychainSecureStore secrets(QStringLiteral("Vantory screenshots ") + QUuid::createUuid().toString());
  NoPushTokens tokens;
  TestDevice device(
      dir.file("screens.sqlite"), clock,
      {.secrets = &secrets,
       .account = AccountOptions{.identity = DeviceIdentity(
                                     DevicePlatform::gnuLinux, [] { return std::optional<QString>(); },
                                     [] { return QStringLiteral("screenshots"); }),
                                 .defaultServerUrl = QStringLiteral("https://unused.invalid"),
                                 .pushTokens = &tokens,
                                 .notificationsPermitted = [] { return true; }},
       .server = QStringLiteral("http://127.0.0.1:%1").arg(server.port())});
  AccountStack& account = device.account();
  get(account.accountService().signUp(QStringLiteral("elin"), QStringLiteral("password-elin"), QString(),
                                      false));
  device.prefs->set("welcomed", "true");

  // Three tickets: one answered twice with the user's reply between, one answered and closed, one
  // waiting.
  TicketService tickets(account.api(), account.session());
  const QString chart = get(tickets.create(
      QStringLiteral("The portfolio chart stays empty after I imported the export file from my old laptop. "
                     "The positions panel shows the right holdings, though."),
      collectDeviceDetails(true)));
  answer(server, chart,
         "Thanks for the report! The import did not recompute the chart. Fixed in 0.9.12, out next week.");
  const QString funds = get(
      tickets.create(QStringLiteral("Can I follow funds that are only priced once a day?"), std::nullopt));
  answer(server, funds,
         "Yes: search for the fund by name. Daily-priced listings carry a small \"daily\" pill.", true);
  const QString csv = get(tickets.create(
      QStringLiteral("Feature idea: export the trade log as CSV for my tax return."), std::nullopt));
  get(tickets.reply(get(tickets.list()).tickets.back().id,
                    QStringLiteral("Great, thanks. Will the fix also cover the statistics panel?")));
  const TicketList list = get(tickets.list());
  // Stays 0 if no ticket carries the chart display id.
  std::int64_t chartId = 0;
  for (const auto& t : list.tickets) {
    if (t.displayId == chart) chartId = t.id;
  }
  // Answered after the user's reply, giving answer, reply, answer in one conversation.
  answer(server, chart, "Yes, the statistics panel reads the same figures, so it is fixed too.");
  (void)csv;

  AppServices services{.database = *device.db,
                       .records = *device.records,
                       .prefs = *device.prefs,
                       .instruments = *device.instruments,
                       .clock = clock,
                       .session = &account.session(),
                       .deviceIdentity = &account.identity(),
                       .api = &account.api(),
                       .sync = &account.sync(),
                       .banGuard = &account.banGuard(),
                       .push = &account.push(),
                       .account = &account.accountService()};
  VantoryApp app(services);
  MainWindow window(app.rootView());
  window.resize(MainWindow::kWidth, MainWindow::kHeight);
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  Router& router = *app.router();
  // The conversation is reached under /more/tickets, and the answer the bell opens under /home.
  const QString thread = QStringLiteral("/more/tickets/") + QString::number(chartId);
  const QString answerView = QStringLiteral("/home/ticket/") + QString::number(chartId);

  bool ok = true;
  // Runs four passes: English and Swedish, each dark then light. Every pass applies the settings,
  // returns to /home and settles, then hands a suffix such as "dark-en" to the shots.
  const auto each = [&](const std::function<void(const QString& suffix)>& shots) {
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("sv")}) {
      for (const bool dark : {true, false}) {
        device.prefs->set("locale", language.toStdString());
        device.prefs->set("theme", dark ? "dark" : "light");
        app.applySettings();
        router.go(QStringLiteral("/home"));
        settle();
        shots((dark ? QStringLiteral("dark-") : QStringLiteral("light-")) + language);
      }
    }
  };
  const auto shot = [&](const QString& name, const QString& suffix) {
    // Files are named <name>-<suffix>.png, and any single failure clears ok.
    ok &= save(&window, out + QLatin1Char('/') + name + QLatin1Char('-') + suffix + QStringLiteral(".png"));
  };

  each([&](const QString& suffix) {
    markAnswersUnread(server);
    get(app.tickets()->refresh());
    shot(QStringLiteral("ticket-bell"), suffix);
    router.push(QStringLiteral("/more/tickets"));
    shot(QStringLiteral("tickets"), suffix);
    router.push(answerView);
    shot(QStringLiteral("ticket-answer"), suffix);
    // Going home first resets the stack, so the conversation opens on top of the list.
    router.go(QStringLiteral("/home"));
    router.push(QStringLiteral("/more/tickets"));
    router.push(thread);
    shot(QStringLiteral("ticket-thread"), suffix);
    router.go(QStringLiteral("/home"));
    router.push(QStringLiteral("/more/report-bug"));
    settle();
    // If the form is not found, both report shots are skipped for this pass.
    if (auto* form = window.findChild<ReportBugScreen*>()) {
      form->field()->setText(Language::instance().current() == QStringLiteral("sv")
                                 ? QStringLiteral("Appen fryser när jag byter portfölj under en synk.")
                                 : QStringLiteral("The app freezes when I switch portfolios during a sync."));
      shot(QStringLiteral("report-bug"), suffix);
      // The consent question, as a window of its own.
      auto question = askToSendDetails(form, collectDeviceDetails(false, form));
      settle();
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("detailsQuestion") && w->isVisible()) {
          ok &= save(w, out + QStringLiteral("/report-bug-details-") + suffix + QStringLiteral(".png"));
          static_cast<PcSheet*>(w)->reject();
        }
      }
      (void)get(std::move(question));
    }
  });

  // The server gone: the last list stays, and says why; a conversation that cannot load says so.
  server.stop();
  each([&](const QString& suffix) {
    get(app.tickets()->refresh());
    router.push(QStringLiteral("/more/tickets"));
    shot(QStringLiteral("tickets-unreachable"), suffix);
    router.push(thread);
    shot(QStringLiteral("ticket-thread-unreachable"), suffix);
  });

  // Signed out: the form and the list invite to log in.
  (void)get(account.session().signOut());
  each([&](const QString& suffix) {
    router.push(QStringLiteral("/more/tickets"));
    shot(QStringLiteral("tickets-signed-out"), suffix);
    router.go(QStringLiteral("/home"));
    router.push(QStringLiteral("/more/report-bug"));
    shot(QStringLiteral("report-bug-signed-out"), suffix);
  });
  // Exits with 1 if any screenshot failed to save.
  return ok ? 0 : 1;
}
