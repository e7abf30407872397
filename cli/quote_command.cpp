/*
 * Fetches live quotes for the quote command, and for figures when no quotes file is given, through
 * a LiveMarket that runs the market service on an event loop until each request finishes. runQuote
 * parses its own flags and asks for all symbols in one request. It then lays out one row per
 * requested symbol, in request order, whether or not a quote came back. liveFiguresQuotes collects
 * the tickers held in one portfolio and prices them. It then lays out a draft of the figures to
 * learn which currencies need a rate to SEK, and asks for each of those rates in turn.
 */
#include "cli/quote_command.h"

#include "cli/text_table.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>

#include "cli/figures_json.h"
#include "cli/live_market.h"
#include "data/services/endpoints.h"
#include "data/stack/local_store.h"
#include "data/stack/market_stack.h"
#include "data/storage/clock.h"
#include "domain/ledger_math.h"

namespace vantory::cli {
namespace {

// Fixed notation with the given number of decimals, e.g. fixed(12.3456, 2) is "12.35".
std::string fixed(double v, int decimals) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << v;
  return s.str();
}

// Adds a plus sign to zero and positive values, while negatives keep the minus from the
// formatting: 1.234 gives "+1.23%" and -0.5 gives "-0.50%".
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
  // A --db with nothing after it falls through to the unknown-option branch and exits 2.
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
  // Without --db the path comes from the environment, as in the ledger commands.
  if (dbPath.empty()) dbPath = LocalStore::pathFromEnvironment();
  try {
    SystemClock clock;
    LocalStore store(dbPath, clock);
    LiveMarket live(store);
    // One request covers all symbols; results are then looked up per symbol, so a symbol named
    // twice prints a row each time.
    const auto quotes = live.wait(live.market().quotes(symbols));
    const QDateTime now = clock.now();
    int missing = 0;
    Json rows = Json::array();
    std::vector<std::vector<std::string>> table = {{"SYMBOL", "PRICE", "CHANGE", "CURRENCY", "STATE"}};
    for (const auto& symbol : symbols) {
      const auto it = quotes.find(symbol);
      // A symbol with no quote gets a null price and counts as missing, which makes the exit code
      // 1 while the other rows still print.
      if (it == quotes.end()) {
        ++missing;
        rows.push_back(Json{{"symbol", symbol}, {"price", nullptr}});
        table.push_back({symbol, "-", "-", "-", "no quote"});
        continue;
      }
      const Quote& q = it->second;
      const bool stale = isStale(q, now);
      // A non-finite change becomes null in the JSON and "-" in the table, since JSON has no NaN
      // or infinity.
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

// Only tickers with a position in this portfolio are priced; a portfolio with no positions yields
// an empty ticker list.
Json liveFiguresQuotes(LocalStore& store, const std::string& portfolioId) {
  const AccountState& state = store.records().state();
  std::vector<std::string> tickers;
  for (const auto& byPortfolio : positions(state)) {
    if (byPortfolio.key() != portfolioId) continue;
    for (const auto& p : byPortfolio.value) tickers.push_back(p.key());
  }
  LiveMarket live(store);
  const auto quotes = live.wait(live.market().quotes(tickers));
  // The shape figuresJson reads: quotes keyed by ticker, and sek_per, which is filled below with
  // each currency's rate to SEK.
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
    // SEK needs no rate and an empty code is skipped; a rate that does not come back leaves that
    // currency out of sek_per.
    if (code == "SEK" || code.empty()) continue;
    if (const auto rate = live.wait(live.market().fx(code, "SEK"))) result["sek_per"][code] = *rate;
  }
  return result;
}

}  // namespace vantory::cli
