/*
 * Runs a single alert check as a windowless process and turns its result into an exit code. It
 * opens the local store, picks the notification texts from the stored locale preference, and goes
 * no further unless the desktop notification service answers. Only then does it start the market
 * data and an AlertChecker. The check runs in a coroutine that hands back any exception as a
 * value, and that exception is rethrown here, so the same catch reports every failure with exit
 * code 1.
 */
#include "app/background_check.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QLocale>
#include <cstdio>
#include <exception>
#include <memory>

#include "data/services/alert_checker.h"
#include "data/services/notifier.h"
#include "data/stack/local_store.h"
#include "data/stack/market_stack.h"
#include "data/storage/clock.h"
#include "l10n/app_locale.h"
#include "platform/notifications.h"
#include "ui/core/notification_texts.h"
#include "vantory_version.h"

namespace vantory {
namespace {

// Carries the check's exception out of the coroutine; empty when the check succeeded.
struct Outcome {
  std::exception_ptr error;
};

QCoro::Task<Outcome> checkOnce(AlertChecker* checker) {
  Outcome outcome;
  try {
    co_await checker->check(true);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}

}  // namespace

int runBackgroundCheck(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Vantory"));
  QCoreApplication::setOrganizationName(QStringLiteral("Tessaly"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
  try {
    SystemClock clock;
    LocalStore store(LocalStore::pathFromEnvironment(), clock);

    // An unset locale preference becomes an empty string, which is passed with the system locale
    // name for appLocale to decide between.
    const QString language =
        appLocale(QString::fromStdString(store.prefs().get("locale").value_or(std::string())),
                  QLocale::system().name());
    std::shared_ptr<const NotificationTexts> texts = notificationTexts(language);
    // The desktop's notification service needs no window, so what fires here is shown here. Without
    // one (a cron job has no session bus) nothing is checked: an alert that fired unseen would be
    // spent for nothing, and the day's notes used up.
    LocalNotifier notifier(true, makeDesktopNotifications());
    notifier.init(texts);
    if (!notifier.ready()) {
      std::fprintf(stderr,
                   "Background task check skipped: no notification service answers on the session bus "
                   "(as under cron), so nothing was checked and no alert or note was used up. Run it "
                   "where the desktop session's bus is reachable, such as a systemd user timer.\n");
      return 1;
    }
    MarketStack market(store, MarketOptions::fromEnvironment());
    // Waited on before the checker is built on it, in the same order as the windowed start.
    QCoro::waitFor(market.data().init());
    AlertChecker checker(store.database(), store.records(), market.data(), notifier, clock,
                         [texts] { return texts; });
    const Outcome outcome = QCoro::waitFor(checkOnce(&checker));
    if (outcome.error) std::rethrow_exception(outcome.error);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Background task check failed: %s\n", e.what());
    return 1;
  }
}

}  // namespace vantory
