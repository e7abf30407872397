#include "cli/quote_command.h"

#include "cli/text_table.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>

#include "cli/figures_json.h"
#include "data/repositories/instrument_repository.h"
#include "data/services/endpoints.h"
#include "data/services/yahoo/yahoo_market_data.h"
#include "data/storage/clock.h"
#include "domain/ledger_math.h"

namespace vantory::cli {
namespace {

// The market data service over one event loop for the length of a command.
class LiveMarket {
 public:
  explicit LiveMarket(AppDatabase& database) : instruments_(database, clock_) {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "vantory-cli";
      static char* argv[] = {name, nullptr};
      app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    YahooClient::Options options;
    options.baseOverride = endpoints::quoteBaseFromEnvironment();
    http_ = std::make_unique<QNetworkAccessManager>();
    client_ = std::make_unique<YahooClient>(*http_, clock_, options);
    instruments_.load();
    market_ = std::make_unique<YahooMarketData>(*client_, clock_, database, instruments_);
    QCoro::waitFor(market_->init());
  }

  // Runs a task of the service to its end on the event loop. The service never throws for market
  // trouble, so what escapes here is a fault worth reporting.
  template <typename T>
  T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
  }

  YahooMarketData& market() { return *market_; }
  const Clock& clock() const { return clock_; }

 private:
  std::unique_ptr<QCoreApplication> app_;
  SystemClock clock_;
  InstrumentRepository instruments_;
  std::unique_ptr<QNetworkAccessManager> http_;
  std::unique_ptr<YahooClient> client_;
  std::unique_ptr<YahooMarketData> market_;
};

std::string fixed(double v, int decimals) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << v;
  return s.str();
}

std::string signedPct(double v) {
  // Built up in steps: GCC 12 reports a false overlap (-Wrestrict) for a char* + string chain here.
  std::string text = v >= 0 ? "+" : "";
  text += fixed(v, 2);
  text += '%';
  return text;
}

}  // namespace

int runQuote(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> symbols;
  std::string dbPath;
  bool json = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--db" && i + 1 < args.size()) {
      dbPath = args[++i];
    } else if (args[i].starts_with("--")) {
      err << "vantory-cli quote: unknown option " << args[i] << '\n';
      return 2;
    } else {
      symbols.push_back(args[i]);
    }
  }
  if (symbols.empty()) {
    err << "vantory-cli quote: usage: vantory-cli quote SYMBOL... [--json] [--db FILE]\n";
    return 2;
  }
  if (dbPath.empty()) {
    const char* env = std::getenv("VANTORY_DB");
    dbPath = env != nullptr && *env != '\0' ? std::string(env) : AppDatabase::defaultPath().toStdString();
  }
  try {
    auto database = AppDatabase::open(dbPath);
    LiveMarket live(*database);
    const auto quotes = live.wait(live.market().quotes(symbols));
    const QDateTime now = live.clock().now();
    int missing = 0;
    Json rows = Json::array();
    std::vector<std::vector<std::string>> table = {{"SYMBOL", "PRICE", "CHANGE", "CURRENCY", "STATE"}};
    for (const auto& symbol : symbols) {
      const auto it = quotes.find(symbol);
      if (it == quotes.end()) {
        ++missing;
        rows.push_back(Json{{"symbol", symbol}, {"price", nullptr}});
        table.push_back({symbol, "-", "-", "-", "no quote"});
        continue;
      }
      const Quote& q = it->second;
      const bool stale = isStale(q, now);
      const double change = q.changePct();
      rows.push_back(Json{{"symbol", symbol},
                          {"price", q.price},
                          {"previous_close", q.previousClose},
                          {"change_pct", std::isfinite(change) ? Json(change) : Json(nullptr)},
                          {"currency", q.currency},
                          {"fetched_at", q.fetchedAt.toUTC().toString(Qt::ISODateWithMs).toStdString()},
                          {"stale", stale}});
      table.push_back({symbol, fixed(q.price, 2), std::isfinite(change) ? signedPct(change) : "-", q.currency,
                       stale ? "stale" : "fresh"});
    }
    if (json) {
      out << rows.dump() << '\n';
    } else {
      printTable(out, table);
    }
    return missing == 0 ? 0 : 1;
  } catch (const endpoints::EndpointError& e) {
    err << "vantory-cli quote: " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    err << "vantory-cli quote: " << e.what() << '\n';
    return 1;
  }
}

Json liveFiguresQuotes(AppDatabase& database, const AccountState& state, const std::string& portfolioId) {
  std::vector<std::string> tickers;
  for (const auto& byPortfolio : positions(state)) {
    if (byPortfolio.key() != portfolioId) continue;
    for (const auto& p : byPortfolio.value) tickers.push_back(p.key());
  }
  LiveMarket live(database);
  const auto quotes = live.wait(live.market().quotes(tickers));
  Json result{{"quotes", Json::object()}, {"sek_per", Json::object()}};
  for (const auto& [ticker, q] : quotes) {
    result["quotes"][ticker] = Json{{"price", q.price}, {"previous_close", q.previousClose}};
  }
  // The currencies in play are known once the figures are laid out: each holding's own and the
  // reference currency.
  const Json draft = figuresJson(state, portfolioId, result);
  std::set<std::string> codes;
  if (draft.contains("ref_currency") && draft["ref_currency"].is_string())
    codes.insert(draft["ref_currency"].get<std::string>());
  if (draft.contains("holdings")) {
    for (const auto& h : draft["holdings"]) {
      if (h.contains("native_currency") && h["native_currency"].is_string())
        codes.insert(h["native_currency"].get<std::string>());
    }
  }
  for (const auto& code : codes) {
    if (code == "SEK" || code.empty()) continue;
    if (const auto rate = live.wait(live.market().fx(code, "SEK"))) result["sek_per"][code] = *rate;
  }
  return result;
}

}  // namespace vantory::cli
