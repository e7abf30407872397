#pragma once

// A real ledger for trade entry: a database file in a temporary folder, the repositories, the
// market data service over a quote-standin, and the shared portfolio view model.

#include <QNetworkAccessManager>
#include <memory>
#include <string>

#include "data/repositories/instrument_repository.h"
#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/services/yahoo/yahoo_client.h"
#include "data/services/yahoo/yahoo_market_data.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "domain/ids.h"
#include "tests/data/market/standin.h"
#include "tests/data/temp_dir.h"
#include "tests/ui/features/typed_trade.h"
#include "ui/features/log_trade/view_models/log_trade_view_model.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory::testing {

// A Tuesday morning in Stockholm (the tests run with TZ=Europe/Stockholm).
inline const char* kNowText = "2024-03-12T10:00:00Z";
inline QDateTime fixtureNow() {
  return QDateTime::fromString(QString::fromLatin1(kNowText), Qt::ISODate);
}

class TradeLedger {
 public:
  explicit TradeLedger(Standin& standin) : clock(fixtureNow()) {
    db = AppDatabase::open(dir.file("vantory.sqlite"));
    records = std::make_unique<RecordRepository>(*db, clock);
    records->load();
    prefs = std::make_unique<PrefsRepository>(*db);
    prefs->load();
    instruments = std::make_unique<InstrumentRepository>(*db, clock);
    instruments->load();
    YahooClient::Options o;
    o.retryDelay = std::chrono::milliseconds(20);
    o.requestTimeout = std::chrono::milliseconds(5000);
    o.baseOverride = standin.base();
    client = std::make_unique<YahooClient>(http, clock, o);
    market = std::make_unique<YahooMarketData>(*client, clock, *db, *instruments);
    runVoid(market->init());
    portfolio = std::make_unique<PortfolioViewModel>(market.get(), *prefs, *records, clock);
  }
  ~TradeLedger() {
    // Let the price fetches the appends started finish before their services go.
    runVoid(portfolio->refresh());
    portfolio.reset();
    market.reset();
  }

  [[nodiscard]] TradeServices services() { return {*market, *portfolio, *prefs, *records, clock}; }

  // A portfolio, selected.
  std::string makePortfolio(const std::string& name = "Main") {
    const std::string id = run(portfolio->createPortfolio(name)).get();
    runVoid(portfolio->select(id));
    return id;
  }

  // A trade appended directly, as another view or device would; returns its id.
  std::string addTrade(const std::string& portfolioId, const std::string& ticker, double shares, double price,
                       const std::string& tradeTime, const std::string& currency = "SEK") {
    const std::string id = newId(clock.instant());
    records->append(typedTrade(id, portfolioId, ticker, shares, price, currency, tradeTime));
    return id;
  }

  [[nodiscard]] std::int64_t recordCount() { return records->pendingCount(); }

  // The trade added last.
  [[nodiscard]] std::pair<std::string, Trade> lastTrade() const {
    std::pair<std::string, Trade> out;
    for (const auto& entry : records->state().trades()) out = {entry.key(), entry.value};
    return out;
  }

  TempDir dir;
  FixedClock clock;
  QNetworkAccessManager http;
  std::unique_ptr<AppDatabase> db;
  std::unique_ptr<RecordRepository> records;
  std::unique_ptr<PrefsRepository> prefs;
  std::unique_ptr<InstrumentRepository> instruments;
  std::unique_ptr<YahooClient> client;
  std::unique_ptr<YahooMarketData> market;
  std::unique_ptr<PortfolioViewModel> portfolio;
};

}  // namespace vantory::testing
