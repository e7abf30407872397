// The mapping of quote service answers, as tables of cases.

#include "data/services/yahoo/yahoo_mapper.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// The fixed instant handed to every mapper call as "now", so that fetchedAt values and the
// market-hour comparisons in the tests below come out the same on every run.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1710237600, Qt::UTC);  // 2024-03-12 10:00 UTC

// Builds the expected time stamps from epoch seconds in UTC, so they compare equal to the UTC
// date-times the mapper produces for chart points and headlines.
QDateTime utc(qint64 secs) {
  return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

// From these cases: a leading caret is dropped, a suffix after the last dot of at most three
// characters is cut ("ABC." and "ABC.ABC" give "ABC", but "ABC.ABCD" stays), and six upper-case
// letters before "=X" become "EUR/SEK" style. A given name replaces the symbol only for the "0P"
// fund codes and only when it is non-empty; an index or pair keeps its symbol whatever name is
// passed.
TEST(DisplaySymbol, Rules) {
  // One row: the ticker as the service gives it, the optional name that came with it, and the text
  // expected on screen.
  struct Case {
    const char* symbol;
    std::optional<std::string> name;
    const char* shown;
  };
  const Case cases[] = {
      {"VOLV-B.ST", std::nullopt, "VOLV-B"},
      {"SHEL.L", std::nullopt, "SHEL"},
      {"AAPL", std::nullopt, "AAPL"},
      {"BRK-B", std::nullopt, "BRK-B"},
      {"^OMX", std::nullopt, "OMX"},
      {"^GSPC", std::string("S&P 500"), "GSPC"},
      {"EURSEK=X", std::nullopt, "EUR/SEK"},
      {"EURSEK=X", std::string("Euro"), "EUR/SEK"},
      {"eursek=X", std::nullopt, "eursek=X"},  // lower-case codes are no pair; holds "=" so no suffix rule
      {"EURSEKX=X", std::nullopt, "EURSEKX=X"},
      {"GC=F", std::nullopt, "GC=F"},
      {"ABC.ABCD", std::nullopt, "ABC.ABCD"},  // four characters after the dot: kept
      {"ABC.ABC", std::nullopt, "ABC"},
      {"ABC.", std::nullopt, "ABC"},
      {".ST", std::nullopt, ".ST"},     // a dot at position 0 is no suffix
      {"A.B.ST", std::nullopt, "A.B"},  // the last dot
      {"0P0000J1M5.ST", std::string("Avanza Zero"), "Avanza Zero"},
      {"0P0000J1M5.ST", std::nullopt, "0P0000J1M5"},
      {"0P0000J1M5", std::string(""), "0P0000J1M5"},
  };
  // The message prints the name as "(none)" when absent, so a failing row can be told apart from
  // its neighbours that share a symbol.
  for (const auto& c : cases) {
    EXPECT_EQ(displaySymbol(c.symbol, c.name), c.shown) << c.symbol << " / " << c.name.value_or("(none)");
  }
}

// The quote type alone settles most kinds, but for "FUTURE" the symbol decides: "GC=F" and "HE=F"
// are commodities while "ES=F" stays a future. Crypto and a missing type both fall to stock, and a
// missing type does not look at the symbol at all, as the last row shows.
TEST(KindOf, Rules) {
  struct Case {
    std::optional<std::string> type;
    const char* symbol;
    AssetKind kind;
  };
  const Case cases[] = {
      {"EQUITY", "AAPL", AssetKind::stock},
      {"ETF", "SPY", AssetKind::fund},
      {"MUTUALFUND", "0P1", AssetKind::fund},
      {"FUTURE", "GC=F", AssetKind::commodity},
      {"FUTURE", "HE=F", AssetKind::commodity},
      {"FUTURE", "ES=F", AssetKind::future},
      {"INDEX", "^OMX", AssetKind::marketIndex},
      {"CURRENCY", "EURSEK=X", AssetKind::currency},
      {"CRYPTOCURRENCY", "BTC-USD", AssetKind::stock},
      {std::nullopt, "GC=F", AssetKind::stock},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kindOf(c.type, c.symbol), c.kind) << c.type.value_or("(none)") << c.symbol;
}

// Numbers are read either plain or from a {"raw": ...} object, as fiftyTwoWeekHigh shows. The
// change is derived from price and previous close: (150 / 120 - 1) * 100 = 25. A member the answer
// lacks, such as beta, stays empty rather than zero.
TEST(QuoteFromV7, RequiredAndOptionalMembers) {
  const Json full = Json::parse(R"j({"symbol": "AAPL", "currency": "USD", "regularMarketPrice": 150,
      "regularMarketPreviousClose": 120, "fiftyTwoWeekLow": 100, "fiftyTwoWeekHigh": {"raw": 200, "fmt": "200"},
      "regularMarketOpen": 121, "regularMarketDayLow": 119, "regularMarketDayHigh": 151, "regularMarketVolume": 5,
      "averageDailyVolume3Month": 6, "marketCap": 7, "trailingPE": 8, "epsTrailingTwelveMonths": 9,
      "dividendYield": 0.5})j");
  const auto q = quoteFromV7(full, kNow);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->symbol, "AAPL");
  EXPECT_EQ(q->currency, "USD");
  EXPECT_DOUBLE_EQ(q->changePct(), 25);
  EXPECT_EQ(q->low52, 100);
  EXPECT_EQ(q->high52, 200);
  EXPECT_EQ(q->open, 121);
  EXPECT_EQ(q->dayLow, 119);
  EXPECT_EQ(q->dayHigh, 151);
  EXPECT_EQ(q->volume, 5);
  EXPECT_EQ(q->avgVolume, 6);
  EXPECT_EQ(q->marketCap, 7);
  EXPECT_EQ(q->pe, 8);
  EXPECT_EQ(q->eps, 9);
  EXPECT_EQ(q->dividendYield, 0.5);
  EXPECT_FALSE(q->beta);
  EXPECT_EQ(q->fetchedAt, kNow);

  // The price is the one required number: removing it alone turns a full answer into no quote.
  Json noPrice = full;
  noPrice.erase("regularMarketPrice");
  EXPECT_FALSE(quoteFromV7(noPrice, kNow)) << "no price, no quote, whatever else is there";
  // A symbol that is not a string also rejects the whole answer.
  Json noSymbol = full;
  noSymbol["symbol"] = 42;
  EXPECT_FALSE(quoteFromV7(noSymbol, kNow));

  // The minimal answer: symbol plus a raw-wrapped price of 3. Previous close and both 52-week
  // bounds default to the price, the currency to an empty string, and the optional members stay
  // empty.
  const auto bare = quoteFromV7(Json::parse(R"j({"symbol": "X", "regularMarketPrice": {"raw": 3}})j"), kNow);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->currency, "");
  EXPECT_EQ(bare->previousClose, 3);
  EXPECT_EQ(bare->low52, 3);
  EXPECT_EQ(bare->high52, 3);
  EXPECT_FALSE(bare->open);
  EXPECT_FALSE(bare->marketCap);
}

// Previous close is taken from "previousClose", else "chartPreviousClose", else the price itself.
// So the rows give 8, then 9, then 10.
TEST(QuoteFromMeta, PreviousCloseFallbacksAndOptionalMembers) {
  struct Case {
    const char* meta;
    double previousClose;
  };
  const Case cases[] = {
      {R"j({"symbol": "A", "regularMarketPrice": 10, "previousClose": 8, "chartPreviousClose": 9})j", 8},
      {R"j({"symbol": "A", "regularMarketPrice": 10, "chartPreviousClose": 9})j", 9},
      {R"j({"symbol": "A", "regularMarketPrice": 10})j", 10},
  };
  for (const auto& c : cases) {
    const auto q = quoteFromMeta(Json::parse(c.meta), kNow);
    ASSERT_TRUE(q) << c.meta;
    EXPECT_EQ(q->previousClose, c.previousClose) << c.meta;
  }
  // Day range and volume are read from a chart meta, but open and market cap are not, even when
  // present.
  const auto q =
      quoteFromMeta(Json::parse(R"j({"symbol": "A", "regularMarketPrice": 10, "regularMarketOpen": 9,
      "regularMarketDayLow": 8, "regularMarketDayHigh": 11, "regularMarketVolume": 100, "marketCap": 5})j"),
                    kNow);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->dayLow, 8);
  EXPECT_EQ(q->dayHigh, 11);
  EXPECT_EQ(q->volume, 100);
  EXPECT_FALSE(q->open) << "a meta's open is not read";
  EXPECT_FALSE(q->marketCap);
  // With no previous close at all, previous close equals the price of 10, so the change is (10 /
  // 10 - 1) * 100 = 0.
  EXPECT_DOUBLE_EQ(
      quoteFromMeta(Json::parse(R"j({"symbol": "A", "regularMarketPrice": 10})j"), kNow)->changePct(), 0);
}

// Each time stamp is paired with the close at the same index. Null closes are skipped, and the
// pairing stops at the shorter list. A time stamp is truncated to whole seconds (7.9 gives 7), and
// a null or out-of-range one (1e300, -1e300) becomes 0. A missing time-stamp list, an empty quote
// list or missing indicators all give an empty series.
TEST(SeriesFromChart, GapsAndUnevenLists) {
  struct Case {
    const char* name;
    const char* result;
    std::vector<SeriesPoint> points;
  };
  const std::vector<Case> cases = {
      {"nulls are left out",
       R"j({"timestamp": [1, 2, 3], "indicators": {"quote": [{"close": [1.5, null, 3.5]}]}})j",
       {{utc(1), 1.5}, {utc(3), 3.5}}},
      {"cut to the shorter list",
       R"j({"timestamp": [1, 2, 3, 4], "indicators": {"quote": [{"close": [1, 2]}]}})j",
       {{utc(1), 1}, {utc(2), 2}}},
      {"a null time stamp counts as 0",
       R"j({"timestamp": [null, 7.9], "indicators": {"quote": [{"close": [1, 2]}]}})j",
       {{utc(0), 1}, {utc(7), 2}}},
      {"a time stamp past any date counts as 0 too",
       R"j({"timestamp": [1e300, -1e300, 7], "indicators": {"quote": [{"close": [1, 2, 3]}]}})j",
       {{utc(0), 1}, {utc(0), 2}, {utc(7), 3}}},
      {"no time stamps", R"j({"indicators": {"quote": [{"close": [1, 2]}]}})j", {}},
      {"no quote list", R"j({"timestamp": [1], "indicators": {"quote": []}})j", {}},
      {"no indicators", R"j({"timestamp": [1]})j", {}},
  };
  // The message names the case, since every row compares only the resulting point vector.
  for (const auto& c : cases) EXPECT_EQ(seriesFromChart(Json::parse(c.result)).points, c.points) << c.name;
}

// Seven entries go in and four come out, in their given order: the crypto entry, the option and
// the entry without a symbol are dropped. The name prefers "longname" over "shortname", and the
// fund entry's camel-case "shortName" is read too. With no name at all, the ticker is used. The
// exchange falls back to "exchangeName" when "exchange" is absent.
TEST(InstrumentsFromSearch, KeepsKnownTypesAndReadsNames) {
  const Json answer = Json::parse(R"j({"quotes": [
      {"symbol": "VOLV-B.ST", "quoteType": "EQUITY", "shortname": "VOLVO B", "longname": "AB Volvo (publ)",
       "exchange": "STO", "exchDisp": "Stockholm"},
      {"symbol": "BTC-USD", "quoteType": "CRYPTOCURRENCY", "shortname": "Bitcoin"},
      {"symbol": "AAPL240315C00150000", "quoteType": "OPTION"},
      {"quoteType": "EQUITY", "shortname": "no symbol"},
      {"symbol": "0P0000J1M5.ST", "quoteType": "MUTUALFUND", "shortName": "Avanza Zero", "currency": "SEK"},
      {"symbol": "^OMX", "quoteType": "INDEX"},
      {"symbol": "GC=F", "quoteType": "FUTURE", "exchangeName": "CMX"}]})j");
  const auto list = instrumentsFromSearch(answer);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].ticker, "VOLV-B.ST");
  EXPECT_EQ(list[0].symbol, "VOLV-B");
  EXPECT_EQ(list[0].name, "AB Volvo (publ)") << "longname first";
  EXPECT_EQ(list[0].exchange, "STO");
  EXPECT_EQ(list[0].exchDisp, "Stockholm");
  EXPECT_EQ(list[1].symbol, "Avanza Zero") << "a fund code shows its name";
  EXPECT_EQ(list[1].kind, AssetKind::fund);
  EXPECT_EQ(list[1].currency, "SEK");
  EXPECT_EQ(list[2].name, "^OMX") << "no name: the symbol";
  EXPECT_EQ(list[2].kind, AssetKind::marketIndex);
  EXPECT_EQ(list[3].kind, AssetKind::commodity);
  EXPECT_EQ(list[3].exchange, "CMX");
  EXPECT_FALSE(list[3].about);
  EXPECT_TRUE(list[3].facts.empty());
  // An answer without a "quotes" member gives an empty list, not a failure.
  EXPECT_TRUE(instrumentsFromSearch(Json::object()).empty());
}

// Every entry is kept, however incomplete. The ticker is the first of relatedTickers, or empty. A
// missing publish time becomes epoch 0, and a missing title becomes "". A link survives only as a
// string that parses as an https address: plain http, a host with a space, or a number are all
// dropped.
TEST(HeadlinesFromSearch, LinksAndDefaults) {
  const Json answer = Json::parse(R"j({"news": [
      {"title": "A", "publisher": "P", "providerPublishTime": 1710000000, "link": "https://news.example.com/a",
       "relatedTickers": ["VOLV-B.ST", "AAPL"]},
      {"title": "B", "link": "http://news.example.com/b"},
      {"link": "https://exa mple.com/x"},
      {"title": "D", "link": 5}]})j");
  const auto list = headlinesFromSearch(answer);
  ASSERT_EQ(list.size(), 4u) << "no entry is dropped";
  EXPECT_EQ(list[0].ticker, "VOLV-B.ST");
  EXPECT_EQ(list[0].publisher, "P");
  EXPECT_EQ(list[0].publishedAt, utc(1710000000));
  EXPECT_EQ(list[0].link, "https://news.example.com/a");
  EXPECT_EQ(list[1].title, "B");
  EXPECT_FALSE(list[1].link) << "plain http is dropped";
  EXPECT_EQ(list[1].ticker, "");
  EXPECT_EQ(list[1].publishedAt, utc(0));
  EXPECT_EQ(list[2].title, "");
  EXPECT_FALSE(list[2].link) << "not a valid address";
  EXPECT_FALSE(list[3].link);
}

TEST(ProfileFromSummary, FactsInOrder) {
  const Json answer = Json::parse(R"j({"quoteSummary": {"result": [{
      "assetProfile": {"sector": "Industrials", "industryDisp": "Farm & Heavy Machinery", "industry": "x",
        "city": "Gothenburg", "country": "Sweden", "fullTimeEmployees": 102000.7,
        "website": "https://www.volvogroup.com/", "longBusinessSummary": "Trucks."},
      "summaryDetail": {"beta": {"raw": 1.2}}}]}})j");
  const auto p = profileFromSummary(answer);
  ASSERT_TRUE(p);
  const std::vector<std::pair<std::string, std::string>> facts = {{"Sector", "Industrials"},
                                                                  {"Industry", "Farm & Heavy Machinery"},
                                                                  {"Headquarters", "Gothenburg, Sweden"},
                                                                  {"Employees", "102000"},
                                                                  {"Website", "volvogroup.com"}};
  EXPECT_EQ(p->facts, facts);
  EXPECT_EQ(p->about, "Trucks.");
  EXPECT_EQ(p->beta, 1.2) << "summaryDetail's beta when the statistics have none";

  struct Site {
    const char* given;
    const char* fact;  // nullptr: no fact
  };
  const Site sites[] = {{"http://example.com", "example.com"},
                        {"https://www.example.com/", "example.com"},
                        {"www.example.com/", "www.example.com"},
                        {"https://example.com/about/", "example.com/about"},
                        {"https://", nullptr},
                        {"", nullptr}};
  for (const auto& s : sites) {
    // Each case starts from an empty assetProfile and sets only the website, so the facts hold at
    // most that one entry.
    Json a = Json::parse(R"j({"quoteSummary": {"result": [{"assetProfile": {}}]}})j");
    a["quoteSummary"]["result"][0]["assetProfile"]["website"] = s.given;
    const auto facts = profileFromSummary(a)->facts;
    if (s.fact == nullptr) {
      EXPECT_TRUE(facts.empty()) << s.given;
    } else {
      ASSERT_EQ(facts.size(), 1u) << s.given;
      EXPECT_EQ(facts[0], std::make_pair(std::string("Website"), std::string(s.fact)));
    }
  }
  // A result with an empty object still yields a profile, with no facts, about or beta. An empty
  // result list or a missing quoteSummary yields no profile at all.
  const auto empty = profileFromSummary(Json::parse(R"j({"quoteSummary": {"result": [{}]}})j"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->facts.empty());
  EXPECT_FALSE(empty->about);
  EXPECT_FALSE(empty->beta);
  EXPECT_FALSE(profileFromSummary(Json::parse(R"j({"quoteSummary": {"result": []}})j")));
  EXPECT_FALSE(profileFromSummary(Json::object()));
}

// The regular period is half-open. The market is open when start <= now < end, and closesAt is
// then the end. Before the start it is closed with opensAt set to the start. After the end it is
// closed with neither time. The exchange name prefers fullExchangeName and falls back to
// exchangeName. A MUTUALFUND meta is "daily" with an empty exchange, whatever its period says.
TEST(StatusFromMeta, States) {
  const qint64 now = kNow.toSecsSinceEpoch();
  // Builds a meta whose regular trading period runs from start to end, in epoch seconds.
  auto meta = [](qint64 start, qint64 end) {
    return Json{{"fullExchangeName", "Stockholm"},
                {"exchangeName", "STO"},
                {"currentTradingPeriod", {{"regular", {{"start", start}, {"end", end}}}}}};
  };
  struct Case {
    const char* name;
    Json meta;
    MarketStatus status;
  };
  const std::vector<Case> cases = {
      {"open", meta(now - 60, now + 60), {MarketState::open, "Stockholm", utc(now + 60), std::nullopt}},
      {"opens exactly now",
       meta(now, now + 60),
       {MarketState::open, "Stockholm", utc(now + 60), std::nullopt}},
      {"closed exactly at the end",
       meta(now - 60, now),
       {MarketState::closed, "Stockholm", std::nullopt, std::nullopt}},
      {"before the open",
       meta(now + 60, now + 120),
       {MarketState::closed, "Stockholm", std::nullopt, utc(now + 60)}},
      {"period ended yesterday",
       meta(now - 30 * 3600, now - 22 * 3600),
       {MarketState::closed, "Stockholm", std::nullopt, std::nullopt}},
      {"no period", Json{{"exchangeName", "STO"}}, {MarketState::closed, "STO", std::nullopt, std::nullopt}},
      {"fund",
       Json{{"instrumentType", "MUTUALFUND"},
            {"currentTradingPeriod", meta(now - 60, now + 60)["currentTradingPeriod"]}},
       {MarketState::daily, "", std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(statusFromMeta(c.meta, kNow), c.status) << c.name;
  // "now" in any zone is compared as UTC.
  const QDateTime local = kNow.toTimeZone(QTimeZone("Asia/Tokyo"));
  // The same instant expressed in Tokyo time still lands inside the period, so the comparison uses
  // the instant and not wall-clock fields.
  EXPECT_EQ(statusFromMeta(meta(now - 60, now + 60), local).state, MarketState::open);
}

// The listing line is the symbol, then " · " and the exchange display name when it is non-empty,
// else the currency. An empty exchDisp counts as absent.
TEST(ListingAndStaleness, Rules) {
  Instrument i;
  i.symbol = "VOLV-B";
  EXPECT_EQ(listingLine(i), "VOLV-B");
  i.currency = "SEK";
  EXPECT_EQ(listingLine(i), "VOLV-B \u00b7 SEK");
  i.exchDisp = "";
  EXPECT_EQ(listingLine(i), "VOLV-B \u00b7 SEK");
  i.exchDisp = "Stockholm";
  EXPECT_EQ(listingLine(i), "VOLV-B \u00b7 Stockholm");

  // The staleness limit is 180 seconds. A quote exactly 180 s old is fresh, one 180.001 s old is
  // stale, and a quote fetched after "now" is not stale.
  Quote q;
  q.fetchedAt = kNow;
  EXPECT_FALSE(isStale(q, kNow.addSecs(180)));
  EXPECT_TRUE(isStale(q, kNow.addMSecs(180001)));
  EXPECT_FALSE(isStale(q, kNow.addSecs(-5)));
}

// The currency comes from the exchange suffix. A plain upper-case ticker with no suffix, hyphen
// included, gives USD. Suffixes outside the table (".L", ".JO", ".ZZ"), indices, pairs, futures,
// crypto, lower-case tickers and the empty string give none.
TEST(CurrencyOfTicker, Rules) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"VOLV-B.ST", "SEK"},     {"EQNR.OL", "NOK"},        {"NOVO-B.CO", "DKK"},
      {"NOKIA.HE", "EUR"},      {"SAP.DE", "EUR"},         {"NESN.SW", "CHF"},
      {"7203.T", "JPY"},        {"0700.HK", "HKD"},        {"AAPL", "USD"},
      {"BRK-B", "USD"},         {"BARC.L", std::nullopt},  {"NPN.JO", std::nullopt},
      {"XYZ.ZZ", std::nullopt}, {"^OMX", std::nullopt},    {"EURSEK=X", std::nullopt},
      {"GC=F", std::nullopt},   {"BTC-USD", std::nullopt}, {"volv-b.st", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [ticker, currency] : cases) EXPECT_EQ(currencyOfTicker(ticker), currency) << ticker;
}

// Searches the stored instruments and the built-in lists together. The query is trimmed and
// matched without case. The exact ticker comes first, then ticker beginnings, then name matches,
// sorted alphabetically within each group and capped at the limit. A ticker found in both sources
// appears once.
TEST(SearchKnown, TickersFirstThenNamesStoredOverListed) {
  std::map<std::string, Instrument> known;
  Instrument stored;
  stored.ticker = "VOLV-B.ST";
  stored.symbol = "VOLV B";
  stored.name = "AB Volvo (publ)";
  stored.currency = "SEK";
  stored.exchange = "STO";
  known[stored.ticker] = stored;
  Instrument other;
  other.ticker = "VOLCAR-B.ST";
  other.symbol = "VOLCAR B";
  other.name = "Volvo Car AB";
  other.currency = "SEK";
  known[other.ticker] = other;
  StockList list;
  list.name = "Stockholm";
  list.symbols = {"VOLV-B.ST", "VOLV-A.ST", "ERIC-B.ST", "^OMX"};
  list.names = {
      {"VOLV-B.ST", "Volvo B"}, {"VOLV-A.ST", "Volvo A"}, {"ERIC-B.ST", "Ericsson B"}, {"^OMX", "OMX 30"}};
  const std::vector<StockList> lists{list};
  // Runs a search and keeps only the tickers, so each expectation below is a plain ordered list.
  const auto tickers = [&](const std::string& text, std::size_t limit = 8) {
    std::vector<std::string> out;
    for (const Instrument& i : searchKnown(text, known, lists, limit)) out.push_back(i.ticker);
    return out;
  };
  // Ticker beginnings before name matches; alphabetical within each.
  EXPECT_EQ(tickers(" volv "), (std::vector<std::string>{"VOLV-A.ST", "VOLV-B.ST", "VOLCAR-B.ST"}));
  // The exact ticker first.
  EXPECT_EQ(tickers("volv-b.st"), (std::vector<std::string>{"VOLV-B.ST"}));
  EXPECT_EQ(tickers("ERIC"), (std::vector<std::string>{"ERIC-B.ST"}));
  EXPECT_EQ(tickers("omx"), (std::vector<std::string>{"^OMX"}));
  EXPECT_EQ(tickers("car"), (std::vector<std::string>{"VOLCAR-B.ST"}));
  EXPECT_TRUE(tickers("   ").empty());
  EXPECT_TRUE(tickers("nothing like it").empty());
  EXPECT_EQ(tickers("volv", 1).size(), 1u);
  // The stored description wins over the list's entry; list entries carry what their symbol tells.
  const auto found = searchKnown("volvo", known, lists);
  ASSERT_GE(found.size(), 2u);
  const auto byTicker = [&](const std::string& ticker) {
    return *std::find_if(found.begin(), found.end(), [&](const Instrument& i) { return i.ticker == ticker; });
  };
  // The stored instrument comes back whole. A list-only entry is built from the list: its name
  // from the list's names, its symbol by the display rule ("VOLV-A"), its currency from the ticker
  // suffix, and for "^OMX" the index kind with no currency.
  EXPECT_EQ(byTicker("VOLV-B.ST"), stored);
  EXPECT_EQ(byTicker("VOLV-A.ST").name, "Volvo A");
  EXPECT_EQ(byTicker("VOLV-A.ST").symbol, "VOLV-A");
  EXPECT_EQ(byTicker("VOLV-A.ST").currency, "SEK");
  EXPECT_EQ(searchKnown("omx", known, lists)[0].kind, AssetKind::marketIndex);
  EXPECT_EQ(searchKnown("omx", known, lists)[0].currency, "");
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
