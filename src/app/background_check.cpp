#include "app/background_check.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <cstdio>
#include <memory>

#include "data/repositories/instrument_repository.h"
#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/services/alert_checker.h"
#include "data/services/endpoints.h"
#include "data/services/notifier.h"
#include "data/services/yahoo/yahoo_client.h"
#include "data/services/yahoo/yahoo_market_data.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "l10n/app_locale.h"
#include "platform/notifications.h"
#include "ui/core/notification_texts.h"
#include "vantory_version.h"

namespace vantory {
namespace {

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
    QString path = qEnvironmentVariable("VANTORY_DB");
    if (path.isEmpty()) {
      path = AppDatabase::defaultPath();
      QDir().mkpath(QFileInfo(path).absolutePath());
    }
    std::unique_ptr<AppDatabase> database = AppDatabase::open(path.toStdString());
    SystemClock clock;
    RecordRepository records(*database, clock);
    PrefsRepository prefs(*database);
    InstrumentRepository instruments(*database, clock);
    records.load();
    prefs.load();
    instruments.load();

    QNetworkAccessManager http;
    YahooClient::Options quoteOptions;
    quoteOptions.retryDelay = std::chrono::milliseconds(1000);
    quoteOptions.requestTimeout = std::chrono::milliseconds(10000);
    quoteOptions.baseOverride = endpoints::quoteBaseFromEnvironment();
    YahooClient quoteClient(http, clock, quoteOptions);
    YahooMarketData market(quoteClient, clock, *database, instruments);
    QCoro::waitFor(market.init());

    const QString language = appLocale(QString::fromStdString(prefs.get("locale").value_or(std::string())),
                                       QLocale::system().name());
    std::shared_ptr<const NotificationTexts> texts = notificationTexts(language);
    // The desktop's notification service needs no window, so what fires here is shown here; an alert
    // that fired unseen would be spent for nothing.
    LocalNotifier notifier(true, makeDesktopNotifications());
    notifier.init(texts);
    AlertChecker checker(*database, records, market, notifier, clock, [texts] { return texts; });
    const Outcome outcome = QCoro::waitFor(checkOnce(&checker));
    if (outcome.error) std::rethrow_exception(outcome.error);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Background task check failed: %s\n", e.what());
    return 1;
  }
}

}  // namespace vantory
