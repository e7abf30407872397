#pragma once

// A real ledger for trade entry: a database file in a temporary folder, the repositories, the
// market data service over a quote-standin, and the shared portfolio view model.

#include <QHostAddress>
#include <QTcpServer>
#include <QUrl>
#include <memory>
#include <string>

#include "data/storage/clock.h"
#include "domain/ids.h"
#include "tests/data/market/standin.h"
#include "tests/support/run_task.h"
#include "tests/support/test_device.h"
#include "tests/ui/features/typed_trade.h"
#include "ui/features/log_trade/view_models/log_trade_view_model.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory::testing {

// The address of a loopback port nothing listens on: bound once to find a free one, then closed.
inline QUrl closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// A Tuesday morning in Stockholm (the tests run with TZ=Europe/Stockholm).
inline const char* kNowText = "2024-03-12T10:00:00Z";
inline QDateTime fixtureNow() {
  return QDateTime::fromString(QString::fromLatin1(kNowText), Qt::ISODate);
}

// The clock comes before the device, whose stores read it from the start.
struct TradeClock {
  FixedClock clock{fixtureNow()};
};

class TradeLedger : public TradeClock, public TestDevice {
 public:
  explicit TradeLedger(Standin& standin) : TradeLedger(standin.base()) {}
  // Market data asking the quote service at `base` (a closed port: the service out of reach).
  explicit TradeLedger(const QUrl& base)
      : TestDevice(clock, {.market = marketAt(base)}),
        portfolio(std::make_unique<PortfolioViewModel>(market, *prefs, *records, clock)) {}
  ~TradeLedger() {
    // Let the price fetches the appends started finish before their services go.
    get(portfolio->refresh());
    portfolio.reset();
  }

  [[nodiscard]] TradeServices services() { return {*market, *portfolio, *prefs, *records, clock}; }

  // A portfolio, selected.
  std::string makePortfolio(const std::string& name = "Main") {
    const std::string id = run(portfolio->createPortfolio(name)).get();
    get(portfolio->select(id));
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

  // The database stops taking writes, as a file that became read-only would; SQLite itself refuses
  // every write from then on.
  void refuseWrites(bool refuse = true) {
    db->db().exec(refuse ? "PRAGMA query_only = ON" : "PRAGMA query_only = OFF");
  }

  // The trade added last.
  [[nodiscard]] std::pair<std::string, Trade> lastTrade() const {
    std::pair<std::string, Trade> out;
    for (const auto& entry : records->state().trades()) out = {std::string(entry.key()), entry.value};
    return out;
  }

  std::unique_ptr<PortfolioViewModel> portfolio;
};

}  // namespace vantory::testing
