// The market data service, as every entry point builds it over the quote provider, against a real
// quote-standin: batches, freshness periods, the quote cache table, fallbacks, exchange rates, news,
// market hours, lookups and reports.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

#include "data/services/week_change.h"
#include "tests/data/market/standin.h"
#include "tests/support/run_task.h"
#include "tests/support/test_device.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using nlohmann::json;
using testing::run;
using testing::Standin;

// A Tuesday: Stockholm has been open for an hour, New York opens at 13:30 UTC.
const char* kNowText = "2024-03-12T10:00:00Z";
// Parsed from the same text given to the Standin server, so the server's idea of the current day
// and the client's fixed clock agree.
const QDateTime kNow = QDateTime::fromString(QString::fromLatin1(kNowText), Qt::ISODate);
// In milliseconds, because the clock is advanced in milliseconds; advance(kMinute - 1) lands 1 ms
// short of a minute.
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;

// One Standin server is started for the whole suite and shared. Each test gets a fresh TestDevice
// on a fixed clock, so request counts and freshness depend only on what the test itself does and
// on clock_.advance.
class MarketDataTest : public ::testing::Test {
 protected:
  // Created once per suite, with the fixed time text; torn down after the last test.
  static void SetUpTestSuite() { standin_ = new Standin(kNowText); }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }

  // Faults and the request log are cleared before the device is built, so nothing a previous test
  // armed or logged leaks into this one's counts.
  void SetUp() override {
    standin_->clearFaults();
    standin_->clearLog();
    device_ = std::make_unique<testing::TestDevice>(
        clock_, testing::DeviceOptions{.market = testing::marketAt(standin_->base())});
    parts();
  }

  // A fresh process's view of the same database file.
  void restart() {
    // Re-reads the raw pointers after reopen, so later calls go to the reopened objects rather
    // than the ones from before.
    device_->reopen();
    parts();
  }
  // Caches non-owning pointers into device_; they stay valid until the next restart() or the end
  // of the test.
  void parts() {
    db_ = device_->db;
    instruments_ = device_->instruments;
    market_ = device_->market;
  }

  // Each helper drives the coroutine to completion with run and returns its value, so the tests
  // read as plain calls.
  std::map<std::string, Quote> quotes(std::vector<std::string> symbols) {
    return run(market_->quotes(std::move(symbols))).get();
  }
  Series series(const std::string& symbol, PriceRange range) {
    return run(market_->series(symbol, range)).get();
  }
  std::optional<double> fx(const std::string& from, const std::string& to) {
    return run(market_->fx(from, to)).get();
  }

  // Symbols the stand-in serves: Stockholm shares "S0.ST", "S1.ST", ...
  static std::vector<std::string> shares(int n) {
    // Builds n distinct tickers, "S0.ST" to "S<n-1>.ST", all on the Stockholm suffix so each maps
    // to SEK.
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      std::string symbol = "S";
      symbol += std::to_string(i);
      symbol += ".ST";
      out.push_back(std::move(symbol));
    }
    return out;
  }

  static Standin* standin_;
  FixedClock clock_{kNow};
  std::unique_ptr<testing::TestDevice> device_;
  AppDatabase* db_ = nullptr;
  InstrumentRepository* instruments_ = nullptr;
  MarketData* market_ = nullptr;
};

Standin* MarketDataTest::standin_ = nullptr;

// A loopback port nothing listens on.
quint16 closedPort() {
  // Listening on port 0 lets the system pick a free loopback port. Closing it right away leaves a
  // port where a connection is refused.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

// The built-in lists are available straight after construction without any request. Since names
// are keyed by symbol, equal sizes mean no symbol is listed twice.
TEST_F(MarketDataTest, InitReadsTheBuiltInLists) {
  const auto& lists = market_->lists();
  ASSERT_GE(lists.size(), 5u);
  EXPECT_EQ(lists[0].name, "Stockholm large caps");
  EXPECT_EQ(lists[0].names.at("VOLV-B.ST"), "Volvo B");
  for (const auto& list : lists) {
    EXPECT_FALSE(list.symbols.empty()) << list.name;
    EXPECT_EQ(list.symbols.size(), list.names.size()) << list.name << ": a symbol twice";
  }
  EXPECT_EQ(standin_->count(), 0u);
}

// There are 45 distinct tickers, since the duplicate is asked once, so they split into batches of
// 20, 20 and 5. Each batch size is counted as commas + 1 in the "symbols" query. Freshness is
// exactly 60 s: at 59.999 s nothing is asked, and at 60 s a single batch of three goes out.
TEST_F(MarketDataTest, QuotesGoInBatchesOfTwentyAndStayFreshForAMinute) {
  auto symbols = shares(45);
  symbols.push_back("S0.ST");  // a duplicate is asked once
  const auto got = quotes(symbols);
  EXPECT_EQ(got.size(), 45u);
  EXPECT_EQ(got.at("S7.ST").currency, "SEK");
  EXPECT_EQ(got.at("S7.ST").fetchedAt, kNow);
  const auto batches = standin_->requests("/v7/finance/spark");
  ASSERT_EQ(batches.size(), 3u);
  std::vector<std::size_t> sizes;
  for (const auto& b : batches) {
    const auto list = Standin::queryValue(b, "symbols").value_or("");
    sizes.push_back(static_cast<std::size_t>(std::count(list.begin(), list.end(), ',')) + 1);
    EXPECT_EQ(Standin::queryValue(b, "range"), "1d");
    EXPECT_EQ(Standin::queryValue(b, "interval"), "5m");
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 5}));

  standin_->clearLog();
  clock_.advance(kMinute - 1);
  EXPECT_EQ(quotes(symbols).size(), 45u);
  EXPECT_EQ(standin_->count(), 0u) << "all fetched less than 60 seconds ago";

  clock_.advance(1);
  quotes(shares(3));
  EXPECT_EQ(standin_->count("/v7/finance/spark"), 1u) << "60 seconds old: fetched again";

  // Instruments the repository did not know are described from the batch answer.
  const auto i = instruments_->get("S7.ST");
  ASSERT_TRUE(i);
  EXPECT_EQ(i->symbol, "S7");
  EXPECT_EQ(i->currency, "SEK");
  EXPECT_EQ(i->exchange, "STO");
}

// After four minutes both quotes are stale, and every spark request fails. The one batch of three
// is tried twice. The old quotes are returned still marked stale, the ticker never quoted is left
// out, and the quote_cache table keeps its two rows with fetched_at in whole seconds.
TEST_F(MarketDataTest, FailedBatchesKeepOldQuotesAndTheStoredRows) {
  quotes({"A1.ST", "A2.ST"});
  standin_->clearLog();
  clock_.advance(4 * kMinute);
  standin_->fault({{"path", "/v7/finance/spark"}, {"status", 503}, {"times", -1}});
  const auto got = quotes({"A1.ST", "A2.ST", "NEVER.ST"});
  EXPECT_EQ(got.size(), 2u) << "a symbol that never had a quote is left out";
  EXPECT_EQ(got.at("A1.ST").fetchedAt, kNow) << "the stale quote";
  EXPECT_TRUE(isStale(got.at("A1.ST"), clock_.now()));
  EXPECT_EQ(standin_->count("/v7/finance/spark"), 2u) << "one batch, retried once";

  SQLite::Statement rows(db_->db(), "SELECT COUNT(*), MAX(fetched_at) FROM quote_cache");
  ASSERT_TRUE(rows.executeStep());
  EXPECT_EQ(rows.getColumn(0).getInt(), 2);
  EXPECT_EQ(rows.getColumn(1).getInt64(), kNow.toSecsSinceEpoch());
}

// A fresh process reads the quotes back from the table. Price, currency and change survive, but
// the 52-week bounds come back equal to the price and volume is empty. The fetch time survives to
// the second, which keeps the quote fresh, so the batch call asks nothing.
TEST_F(MarketDataTest, TheQuoteCacheSurvivesARestart) {
  const auto before = quotes({"VOLV-B.ST", "AAPL", "EURSEK=X"});
  ASSERT_EQ(before.size(), 3u);
  restart();
  standin_->clearLog();
  for (const auto& [symbol, q] : before) {
    SCOPED_TRACE(symbol);
    const auto last = market_->lastQuote(symbol);
    ASSERT_TRUE(last);
    EXPECT_DOUBLE_EQ(last->price, q.price);
    EXPECT_EQ(last->currency, q.currency);
    EXPECT_NEAR(last->changePct(), q.changePct(), 1e-9);
    EXPECT_EQ(last->low52, q.price);
    EXPECT_EQ(last->high52, q.price);
    EXPECT_FALSE(last->volume);
    EXPECT_EQ(last->fetchedAt.toSecsSinceEpoch(), kNow.toSecsSinceEpoch());
  }
  EXPECT_FALSE(market_->lastQuote("MSFT"));
  // Still fresh after the restart: nothing is asked.
  quotes({"VOLV-B.ST"});
  EXPECT_EQ(standin_->count(), 0u);
}

// A one-day series is fresh for under a minute: the repeat call asks nothing, and one minute later
// a second request goes out. A one-year series is asked with range 1y and interval 1d and stays
// fresh for 6 hours: at 5 h it comes from the cache, at 6 h it is fetched again.
TEST_F(MarketDataTest, SeriesFreshnessByRange) {
  const Series day = series("VOLV-B.ST", PriceRange::d1);
  EXPECT_GT(day.points.size(), 5u);
  series("VOLV-B.ST", PriceRange::d1);
  EXPECT_EQ(standin_->count("/v8/finance/chart/"), 1u);
  clock_.advance(kMinute);
  series("VOLV-B.ST", PriceRange::d1);
  EXPECT_EQ(standin_->count("/v8/finance/chart/"), 2u);

  standin_->clearLog();
  const Series year = series("VOLV-B.ST", PriceRange::y1);
  EXPECT_GT(year.points.size(), 200u);
  const auto asked = standin_->requests("/v8/finance/chart/VOLV-B.ST");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(Standin::queryValue(asked[0], "range"), "1y");
  EXPECT_EQ(Standin::queryValue(asked[0], "interval"), "1d");
  clock_.advance(5 * kHour);
  EXPECT_EQ(series("VOLV-B.ST", PriceRange::y1), year);
  EXPECT_EQ(series("VOLV-B.ST", PriceRange::y1), year) << "answering from the cache keeps the cached series";
  EXPECT_EQ(standin_->count("/v8/finance/chart/"), 1u) << "a year's series is fresh for 6 hours";
  clock_.advance(kHour);
  series("VOLV-B.ST", PriceRange::y1);
  EXPECT_EQ(standin_->count("/v8/finance/chart/"), 2u);
}

// The first two chart requests get an empty result list. For a ticker already cached the stale
// series is returned; for a new one the empty series is. A lasting 503 behaves the same way.
TEST_F(MarketDataTest, SeriesFallBackToTheStaleOneOrNothing) {
  const Series month = series("AAPL", PriceRange::m1);
  ASSERT_FALSE(month.empty());
  clock_.advance(kHour);
  standin_->fault({{"path", "/v8/finance/chart/"},
                   {"status", 200},
                   {"body", R"({"chart": {"result": []}})"},
                   {"times", 2}});
  EXPECT_EQ(series("AAPL", PriceRange::m1), month) << "no result: the stale series";
  EXPECT_TRUE(series("MSFT", PriceRange::m1).empty()) << "no result and nothing cached: the empty series";
  standin_->fault({{"path", "/v8/finance/chart/"}, {"status", 503}, {"times", -1}});
  EXPECT_EQ(series("AAPL", PriceRange::m1), month) << "a failure: the stale series";
  EXPECT_TRUE(series("ZZZGONE", PriceRange::m1).empty());
}

// Equal currencies give 1.0 without a request. Other rates are fetched as "<CUR>SEK=X" charts, and
// a cross rate is built through kronor: EUR→USD = (EUR→SEK) / (USD→SEK), and SEK→USD = 1 /
// (USD→SEK). So four conversions cost only two requests.
TEST_F(MarketDataTest, ExchangeRatesGoThroughKronor) {
  EXPECT_EQ(fx("EUR", "EUR"), 1.0);
  EXPECT_EQ(fx("SEK", "SEK"), 1.0);
  EXPECT_EQ(standin_->count(), 0u);

  const auto usd = fx("USD", "SEK");
  ASSERT_TRUE(usd);
  EXPECT_GT(*usd, 5);
  EXPECT_LT(*usd, 20);
  const auto asked = standin_->requests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["path"], "/v8/finance/chart/USDSEK=X");

  const auto eurUsd = fx("EUR", "USD");
  ASSERT_TRUE(eurUsd);
  const auto eur = fx("EUR", "SEK");
  EXPECT_NEAR(*eurUsd, *eur / *usd, 1e-12);
  EXPECT_NEAR(*fx("SEK", "USD"), 1 / *usd, 1e-12);
  EXPECT_EQ(standin_->count(), 2u) << "each rate once within the hour";

  // After an hour a failed request gives the stale rate; a currency never fetched gives none.
  clock_.advance(kHour);
  standin_->fault({{"path", "/v8/finance/chart/"}, {"status", 503}, {"times", -1}});
  EXPECT_EQ(fx("USD", "SEK"), usd);
  EXPECT_FALSE(fx("NOK", "SEK"));
  EXPECT_FALSE(fx("USD", "NOK"));
}

// Out of reach after a restart, a rate fetched before still converts: foreign holdings must not
// fall to rate 1 and shrink the portfolio.
TEST_F(MarketDataTest, ExchangeRatesSurviveARestartForWhenTheServiceIsOutOfReach) {
  // The rate fetched before the restart is read back from storage while every chart request fails,
  // inverse included. A currency never fetched still has no rate.
  const auto usd = fx("USD", "SEK");
  ASSERT_TRUE(usd);
  restart();
  standin_->fault({{"path", "/v8/finance/chart/"}, {"status", 503}, {"times", -1}});
  EXPECT_EQ(fx("USD", "SEK"), usd);
  EXPECT_NEAR(*fx("SEK", "USD"), 1 / *usd, 1e-12);
  EXPECT_FALSE(fx("EUR", "SEK")) << "a rate never fetched is still none";

  // Online again, the stored rate is stale: it is asked anew.
  standin_->clearFaults();
  // The stored rate carries its old fetch time, so one hour on it is stale and exactly one new
  // request goes out.
  standin_->clearLog();
  clock_.advance(kHour);
  EXPECT_TRUE(fx("USD", "SEK"));
  EXPECT_EQ(standin_->requests("/v8/finance/chart/USDSEK=X").size(), 1u);
}

// Of the ten tickers only the first eight are searched, in order, asking for no quotes and four
// news items each. With four items per ticker and one title shared by all, 8 * 4 gives 8 * 3
// distinct items plus the shared one, which is 25. The shared title stays with the first ticker,
// and the list is sorted newest first.
TEST_F(MarketDataTest, NewsAsksEightSymbolsAndKeepsEachTitleOnce) {
  const std::vector<std::string> symbols = {"VOLV-B.ST", "AAPL",   "MSFT",   "SAND.ST", "ABB.ST",
                                            "NOKIA.HE",  "SAP.DE", "SHEL.L", "EQNR.OL", "DSV.CO"};
  const auto headlines = run(market_->news(symbols)).get();
  const auto asked = standin_->requests("/v1/finance/search");
  ASSERT_EQ(asked.size(), 8u);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(Standin::queryValue(asked[i], "q"), symbols[i]);
    EXPECT_EQ(Standin::queryValue(asked[i], "quotesCount"), "0");
    EXPECT_EQ(Standin::queryValue(asked[i], "newsCount"), "4");
  }
  // The stand-in gives every symbol four items, one of them shared by all.
  EXPECT_EQ(headlines.size(), 8u * 3 + 1);
  std::map<std::string, std::vector<std::string>> byTitle;
  for (const auto& h : headlines) byTitle[h.title].push_back(h.ticker);
  const auto shared = byTitle.find("Stocks edge higher as investors weigh the rate outlook");
  ASSERT_NE(shared, byTitle.end());
  EXPECT_EQ(shared->second, std::vector<std::string>{"VOLV-B.ST"}) << "kept under the first symbol asked";
  for (const auto& [title, tickers] : byTitle) EXPECT_EQ(tickers.size(), 1u) << title;
  for (std::size_t i = 1; i < headlines.size(); ++i) {
    EXPECT_GE(headlines[i - 1].publishedAt, headlines[i].publishedAt) << "newest first";
  }
  const auto plain = std::find_if(headlines.begin(), headlines.end(),
                                  [](const Headline& h) { return h.title.starts_with("What analysts say"); });
  ASSERT_NE(plain, headlines.end());
  EXPECT_FALSE(plain->link) << "the plain http link is dropped";

  // A failed search contributes nothing; the others still do.
  standin_->clearLog();
  // Only one search request fails. The two tickers then yield 4 headlines, so the failed search
  // adds nothing and the other still gives its full four.
  standin_->fault({{"path", "/v1/finance/search"}, {"status", 404}, {"times", 1}});
  EXPECT_EQ(run(market_->news({"AAPL", "MSFT"})).get().size(), 4u);
}

TEST_F(MarketDataTest, MarketNewsHasNoTicker) {
  // A single general search ("stock market", eight news items, no quotes) fills the list. No
  // headline is tied to a ticker. A refused request (429) gives an empty list rather than an
  // error.
  const auto headlines = run(market_->marketNews()).get();
  EXPECT_EQ(headlines.size(), 8u);
  for (const auto& h : headlines) EXPECT_EQ(h.ticker, "");
  const auto asked = standin_->requests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(Standin::queryValue(asked[0], "q"), "stock market");
  EXPECT_EQ(Standin::queryValue(asked[0], "quotesCount"), "0");
  EXPECT_EQ(Standin::queryValue(asked[0], "newsCount"), "8");

  standin_->fault({{"path", "/v1/finance/search"}, {"status", 429}});
  EXPECT_TRUE(run(market_->marketNews()).get().empty());
}

// Hours come from chart metas stored as a side effect of earlier fetches. For an exchange with no
// stored meta, the status is closed and the code given is used as its name. After one quote the
// full exchange name appears, along with the time the regular period ends. Seven hours later the
// market is closed.
TEST_F(MarketDataTest, StatusComesFromStoredMetas) {
  EXPECT_EQ(market_->status("STO", kNow),
            (MarketStatus{MarketState::closed, "STO", std::nullopt, std::nullopt}))
      << "an exchange never seen";
  quotes({"VOLV-B.ST"});
  const MarketStatus sto = market_->status("STO", kNow);
  EXPECT_EQ(sto.state, MarketState::open);
  EXPECT_EQ(sto.exchange, "Stockholm");
  EXPECT_EQ(sto.closesAt, QDateTime::fromString(QStringLiteral("2024-03-12T16:30:00Z"), Qt::ISODate));
  EXPECT_EQ(market_->status("STO", kNow.addSecs(7 * 3600)).state, MarketState::closed);

  // Any symbol of the exchange gives its hours; New York opens later that day.
  series("^GSPC", PriceRange::d1);
  const MarketStatus us = market_->status("SNP", kNow);
  EXPECT_EQ(us.state, MarketState::closed);
  EXPECT_EQ(us.opensAt, QDateTime::fromString(QStringLiteral("2024-03-12T13:30:00Z"), Qt::ISODate));
  EXPECT_EQ(market_->status("", kNow).state, MarketState::closed);
}

TEST_F(MarketDataTest, FullQuoteWithBetaAndItsFallback) {
  // A full quote costs one quote request plus one summary request, for beta. Its result is written
  // to the cache and the quote_cache table, so the batch call finds it fresh and sends no spark
  // request, and lastQuote returns the same quote.
  const auto q = run(market_->quote("VOLV-B.ST")).get();
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->beta) << "from the profile";
  EXPECT_TRUE(q->marketCap);
  EXPECT_EQ(standin_->count("/v7/finance/quote"), 1u);
  EXPECT_EQ(standin_->count("/v10/finance/quoteSummary/VOLV-B.ST"), 1u);
  EXPECT_EQ(standin_->count("/v7/finance/spark"), 0u) << "the batch finds it fresh";
  EXPECT_EQ(market_->lastQuote("VOLV-B.ST"), q);
  EXPECT_EQ(quotes({"VOLV-B.ST"}).at("VOLV-B.ST"), *q);
  SQLite::Statement row(db_->db(), "SELECT price FROM quote_cache WHERE ticker = 'VOLV-B.ST'");
  ASSERT_TRUE(row.executeStep());
  EXPECT_DOUBLE_EQ(row.getColumn(0).getDouble(), q->price);

  // Within the minute, repeat full-quote calls answer from the cache without any request.
  standin_->clearLog();
  EXPECT_EQ(run(market_->quote("VOLV-B.ST")).get(), q);
  EXPECT_EQ(run(market_->quote("VOLV-B.ST")).get(), q) << "answering from the cache keeps the cached quote";
  EXPECT_EQ(standin_->count(), 0u) << "a full quote is fresh for a minute";

  // The full quote fails: the batch quote answers.
  standin_->fault({{"path", "/v7/finance/quote"}, {"status", 500}, {"times", -1}});
  const auto fallback = run(market_->quote("AAPL")).get();
  ASSERT_TRUE(fallback);
  EXPECT_FALSE(fallback->beta);
  EXPECT_EQ(standin_->count("/v7/finance/spark"), 1u);
  EXPECT_FALSE(run(market_->quote("ZZZNONE")).get());
}

// A whitespace-only query returns empty without a request. Otherwise the trimmed text is sent,
// asking for eight quotes and no news, and the mapped results are not written to the repository.
TEST_F(MarketDataTest, SearchTrimsAndMaps) {
  EXPECT_TRUE(run(market_->search("   ")).get().empty());
  EXPECT_EQ(standin_->count(), 0u);
  const auto found = run(market_->search("  volvo ")).get();
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].ticker, "VOLV-B.ST");
  EXPECT_EQ(found[0].exchDisp, "Stockholm");
  const auto asked = standin_->requests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(Standin::queryValue(asked[0], "q"), "volvo");
  EXPECT_EQ(Standin::queryValue(asked[0], "quotesCount"), "8");
  EXPECT_EQ(Standin::queryValue(asked[0], "newsCount"), "0");
  EXPECT_FALSE(instruments_->get("VOLV-B.ST")) << "search results are not stored";
}

// Views that must tell "nothing found" from "out of reach" get both; out of reach, the built-in
// lists and the stored instruments are searched instead, without a word to the quote cache.
TEST_F(MarketDataTest, FindInstrumentsSaysWhetherTheServiceAnswered) {
  // When the server answers, reached is true and its results are used. A blank query gives the
  // default result with reached false and nothing found, and sends no request.
  InstrumentSearch found = run(market_->findInstruments("  volvo ")).get();
  EXPECT_TRUE(found.reached);
  ASSERT_FALSE(found.found.empty());
  EXPECT_EQ(found.found[0].ticker, "VOLV-B.ST");
  EXPECT_EQ(found.found[0].exchDisp, "Stockholm");
  EXPECT_EQ(run(market_->findInstruments("   ")).get(), InstrumentSearch{});

  Instrument stored;
  stored.ticker = "VOLVX.ST";
  stored.symbol = "VOLVX";
  stored.name = "Volvo Exempel AB";
  stored.currency = "SEK";
  instruments_->put(stored);
  // With search failing, reached is false, and the built-in lists plus the stored instruments are
  // searched locally. The list entry comes before the stored one, carrying its list name and
  // suffix currency. The plain search gives nothing in the same case.
  standin_->fault({{"path", "/v1/finance/search"}, {"status", 503}, {"times", -1}});
  found = run(market_->findInstruments("volv")).get();
  EXPECT_FALSE(found.reached);
  std::vector<std::string> tickers;
  for (const Instrument& i : found.found) tickers.push_back(i.ticker);
  EXPECT_EQ(tickers, (std::vector<std::string>{"VOLV-B.ST", "VOLVX.ST"}));
  EXPECT_EQ(found.found[0].name, "Volvo B");
  EXPECT_EQ(found.found[0].currency, "SEK");
  // The plain search still gives nothing when the request fails.
  EXPECT_TRUE(run(market_->search("volv")).get().empty());
  standin_->clearFaults();

  // Nothing listening at all.
  testing::TestDevice offline(
      clock_, testing::DeviceOptions{.market = testing::marketAt(
                                         QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())))});
  found = run(offline.market->findInstruments("apple")).get();
  EXPECT_FALSE(found.reached);
  ASSERT_FALSE(found.found.empty());
  EXPECT_EQ(found.found[0].ticker, "AAPL");
  EXPECT_EQ(found.found[0].currency, "USD");
}

TEST_F(MarketDataTest, LookupDescribesAndStoresInstruments) {
  // A currency pair takes its name from the built-in list and its symbol from the display rule. It
  // has no facts, and no summary request is made for it.
  const auto pair = run(market_->lookup("EURSEK=X")).get();
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->kind, AssetKind::currency);
  EXPECT_EQ(pair->name, "Euro / Swedish krona") << "the built-in list's display name";
  EXPECT_EQ(pair->symbol, "EUR/SEK");
  EXPECT_TRUE(pair->facts.empty());
  EXPECT_EQ(standin_->count("/v10/finance/quoteSummary/"), 0u) << "a profile only for stocks";

  // A share keeps the service's own name, gets about text and facts from the profile, and is
  // stored in the repository exactly as returned. It comes back with no exchange display name.
  const auto stock = run(market_->lookup("VOLV-B.ST")).get();
  ASSERT_TRUE(stock);
  EXPECT_EQ(stock->name, "AB Volvo (publ)") << "a stock keeps the service's name";
  EXPECT_EQ(stock->currency, "SEK");
  EXPECT_TRUE(stock->about);
  EXPECT_EQ(stock->facts.at("Headquarters"), "Stockholm, Sweden");
  EXPECT_FALSE(stock->exchDisp);
  EXPECT_EQ(instruments_->get("VOLV-B.ST"), stock);

  // The full quote fails: the chart meta describes it.
  standin_->fault({{"path", "/v7/finance/quote"}, {"status", 503}, {"times", -1}});
  const auto viaChart = run(market_->lookup("^OMX")).get();
  ASSERT_TRUE(viaChart);
  EXPECT_EQ(viaChart->kind, AssetKind::marketIndex);
  EXPECT_EQ(viaChart->name, "OMX Stockholm 30");

  // Both fail: the repository's copy.
  standin_->fault({{"path", "/v8/finance/chart/"}, {"status", 503}, {"times", -1}});
  EXPECT_EQ(run(market_->lookup("VOLV-B.ST")).get(), stock);
  EXPECT_FALSE(run(market_->lookup("NOTHERE.ST")).get());
}

TEST_F(MarketDataTest, ReportsAreCachedAndFailingSymbolsPaused) {
  // One summary request asks for the listed modules. Repeat calls answer from the cache with no
  // further request.
  const auto report = run(market_->report("SAND.ST")).get();
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->hasValuation());
  EXPECT_TRUE(report->hasFinancials());
  EXPECT_TRUE(report->hasCompany());
  EXPECT_TRUE(report->hasOwnership());
  EXPECT_EQ(report->officers.size(), 5u);
  EXPECT_EQ(report->institutions.size(), 10u);
  EXPECT_EQ(report->insiderTrades.size(), 10u);
  const auto asked = standin_->requests("/v10/finance/quoteSummary/");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(
      Standin::queryValue(asked[0], "modules"),
      "assetProfile,summaryDetail,defaultKeyStatistics,financialData,calendarEvents,majorHoldersBreakdown,"
      "institutionOwnership,fundOwnership,insiderTransactions,price");
  EXPECT_EQ(run(market_->report("SAND.ST")).get(), report);
  EXPECT_EQ(run(market_->report("SAND.ST")).get(), report)
      << "answering from the cache keeps the cached report";
  EXPECT_EQ(standin_->count("/v10/finance/quoteSummary/"), 1u);

  // An index has no fundamentals: an empty report counts as a failure.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(run(market_->report("^OMX")).get());
  EXPECT_EQ(
      standin_->count("/v10/finance/quoteSummary/%5EOMX") + standin_->count("/v10/finance/quoteSummary/^OMX"),
      3u);
  EXPECT_FALSE(run(market_->report("^OMX")).get());
  EXPECT_EQ(standin_->count("/v10/finance/quoteSummary/^OMX"), 3u);
  clock_.advance(24 * kHour);
  run(market_->report("^OMX")).get();
  EXPECT_EQ(standin_->count("/v10/finance/quoteSummary/^OMX"), 4u);
}

TEST_F(MarketDataTest, WeekChangeIsComputedOncePerSymbol) {
  // Both pct calls start before either is awaited, yet only one chart request goes out, so the
  // second caller shares the first computation. The result is (last close / first close - 1) * 100
  // over the one-week series; closes of 100 and 103 would give 3. An hour later, with the week's
  // series still cached from that request, the memoised value answers without a request.
  WeekChange week(*market_);
  // Two callers before the first answer share one computation.
  auto both = [](WeekChange& w) -> QCoro::Task<std::pair<std::optional<double>, std::optional<double>>> {
    auto a = w.pct("VOLV-B.ST");
    auto b = w.pct("VOLV-B.ST");
    const auto first = co_await a;
    const auto second = co_await b;
    co_return std::make_pair(first, second);
  };
  const auto [a, b] = run(both(week)).get();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(standin_->count("/v8/finance/chart/"), 1u);
  const Series s = series("VOLV-B.ST", PriceRange::w1);
  EXPECT_NEAR(*a, (s.points.back().close / s.points.front().close - 1) * 100, 1e-9);

  clock_.advance(kHour);
  run(week.pct("VOLV-B.ST")).get();
  EXPECT_EQ(standin_->count("/v8/finance/chart/"), 1u) << "memoised for the life of the object";
  // A ticker with no series gives no change rather than zero.
  EXPECT_FALSE(run(week.pct("ZZZGONE")).get()) << "no series: none";
}

TEST_F(MarketDataTest, MarketNamesPreferTheStoredSymbol) {
  // Without a stored instrument the symbol follows the display rule. Once an instrument is stored,
  // its own symbol is returned, even where the rule would show something else.
  MarketNames names(*market_);
  EXPECT_EQ(names.symbolFor("VOLV-B.ST"), "VOLV-B");
  Instrument fund;
  fund.ticker = "0P0000J1M5.ST";
  fund.symbol = "Avanza Zero";
  fund.name = "Avanza Zero";
  fund.kind = AssetKind::fund;
  instruments_->put(fund);
  EXPECT_EQ(names.symbolFor("0P0000J1M5.ST"), "Avanza Zero");
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
