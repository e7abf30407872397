// The trade log's view model over a real database and a real quote-standin: the index of tickers,
// the summary, the filter, the years (newest first, the newest opened once) and the figures of each
// trade card, checked against a small ledger worked out by hand.

#include "ui/features/trade_log/view_models/trade_log_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "domain/record_builders.h"
#include "l10n/language.h"
#include "tests/ui/features/log_trade/log_trade_env.h"
#include "tests/ui/features/log_trade/trade_fixture.h"
#include "ui/core/format.h"
#include "ui/features/log_trade/view_models/log_trade_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::TradeLedger;

// Buy 10 @ 100 (2022), buy 10 @ 130 (2023: average 115), sell 5 @ 150 (2023: realises
// 5 × 35 = 175, returns 150 ÷ 115 − 1 = 30.43 %), sell the last 15 @ 115 (2024: at the average,
// realises 0 and returns 0.00 %).
struct Ledger {
  // Each field holds the id that addTrade returns, so the cases below can name a trade by its role
  // instead of by its place in a list.
  std::string buy2022, buy2023, sell2023, sell2024;
};

// Each test gets a fresh TradeLedger on the shared quote source, English as the language, and a
// new portfolio whose id is kept in main.
class TradeLogModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The quote source is shared by every test, so faults set by an earlier test are cleared
    // before this one builds on it.
    testing::sharedStandin().clearFaults();
    // The expected texts are written in English, so the preference is pinned before any view model
    // is built.
    Language::instance().setPreference(QStringLiteral("en"));
    ledger = std::make_unique<TradeLedger>(testing::sharedStandin());
    main = ledger->makePortfolio();
  }
  // Language::instance() is process-wide, so a test that switched to "sv" would otherwise change
  // the texts that later tests see.
  void TearDown() override { Language::instance().setPreference(QStringLiteral("en")); }

  // Trades are added in date order to main. After the 2023 buy the average is (10×100 + 10×130) ÷
  // 20 = 115. Selling 5 leaves 15 at 115, and the last sale of 15 brings the position to 0.
  Ledger volvo() {
    Ledger l;
    l.buy2022 = ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2022-05-10T09:00:00.000Z");
    l.buy2023 = ledger->addTrade(main, "VOLV-B.ST", 10, 130, "2023-02-01T09:00:00.000Z");
    l.sell2023 = ledger->addTrade(main, "VOLV-B.ST", -5, 150, "2023-09-15T09:00:00.000Z");
    l.sell2024 = ledger->addTrade(main, "VOLV-B.ST", -15, 115, "2024-01-20T09:00:00.000Z");
    return l;
  }
  // Keeps the order in which the view model lists the years, so comparing the result also checks
  // newest-first.
  static std::vector<int> yearsOf(const TradeLogViewModel& vm) {
    std::vector<int> out;
    for (const TradeYear& y : vm.years()) out.push_back(y.year);
    return out;
  }
  // Keys and texts exactly; the values colours follow to rounding.
  static void expectCells(const std::vector<TradeCell>& shown, const std::vector<TradeCell>& expected) {
    // ASSERT rather than EXPECT, so the loop never indexes past the shorter vector.
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Kept as a std::string so each failure message names the cell it concerns.
      const std::string key = expected[i].key.toStdString();
      EXPECT_EQ(shown[i].key, expected[i].key);
      EXPECT_EQ(shown[i].value, expected[i].value) << key;
      ASSERT_EQ(shown[i].change.has_value(), expected[i].change.has_value()) << key;
      if (expected[i].change) {
        // The expected changes come from floating arithmetic such as 138.0 / 130 × 100 − 100, so
        // they are compared within 1e-9, not exactly.
        EXPECT_NEAR(*shown[i].change, *expected[i].change, 1e-9) << key;
      }
    }
  }
  // Collects a year's row ids in the order shown, so newest-first within a year is checked too.
  static std::vector<std::string> idsOf(const TradeYear& year) {
    std::vector<std::string> out;
    for (const TradeRow& r : year.rows) out.push_back(r.id);
    return out;
  }

  // Owned per test and rebuilt in SetUp, so no trades carry over between tests.
  std::unique_ptr<TradeLedger> ledger;
  std::string main;
};

TEST_F(TradeLogModelTest, IndexListsTheSelectedPortfoliosLiveTickersByShownSymbol) {
  // Creating "Other" does not change the selection; main stays selected until select(other) below.
  const std::string other = get(ledger->portfolio->createPortfolio("Other"));
  ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-01-02T09:00:00.000Z");
  ledger->addTrade(main, "AAPL", 2, 180, "2024-01-03T15:00:00.000Z", "USD");
  // Known to the market data by a symbol that sorts it last.
  Instrument abb = LogTradeViewModel::substituteInstrument("ABB.ST", "SEK");
  // Renamed so that it sorts last by shown text. By ticker, "ABB.ST" would come first, so the
  // expected order proves the index sorts by the shown symbol.
  abb.symbol = "ZZ ABB";
  ledger->instruments->put(abb);
  ledger->addTrade(main, "ABB.ST", 1, 400, "2024-01-04T09:00:00.000Z");
  // Another portfolio's trade and a deleted trade do not count.
  ledger->addTrade(other, "ERIC-B.ST", 5, 60, "2024-01-05T09:00:00.000Z");
  // Voiding appends a record instead of removing the trade. The index must still leave SAND.ST
  // out.
  const std::string gone = ledger->addTrade(main, "SAND.ST", 5, 200, "2024-01-06T09:00:00.000Z");
  ledger->records->append(tradeVoid(gone));

  // Only main's live tickers, ordered by their shown text. ERIC-B.ST belongs to another portfolio
  // and SAND.ST is voided.
  const std::vector<TradeLogEntry> expected{
      {"AAPL", QStringLiteral("AAPL")},
      {"VOLV-B.ST", qs(displaySymbol("VOLV-B.ST"))},
      {"ABB.ST", QStringLiteral("ZZ ABB")},
  };
  EXPECT_EQ(tradeLogIndex(*ledger->portfolio), expected);

  get(ledger->portfolio->select(other));
  // After the selection changes, the same call lists only the newly selected portfolio's tickers.
  EXPECT_EQ(tradeLogIndex(*ledger->portfolio),
            (std::vector<TradeLogEntry>{{"ERIC-B.ST", qs(displaySymbol("ERIC-B.ST"))}}));
}

TEST_F(TradeLogModelTest, SummaryOfAHandWorkedLedger) {
  volvo();
  // Another ticker's trades stay out of this log.
  ledger->addTrade(main, "ABB.ST", 3, 400, "2023-03-01T09:00:00.000Z");
  TradeLogViewModel vm(*ledger->portfolio, "VOLV-B.ST");
  EXPECT_EQ(vm.title(), qs(displaySymbol("VOLV-B.ST")) + QStringLiteral(" trade log"));
  EXPECT_EQ(vm.currency(), QStringLiteral("SEK"));
  const TradeSummary& s = vm.summary();
  EXPECT_EQ(s.trades, 4);
  EXPECT_EQ(s.buys, 2);
  EXPECT_EQ(s.sells, 2);
  // 10×100 + 10×130 = 2300. Sold is 5×150 = 750 plus 15×115 = 1725.
  EXPECT_DOUBLE_EQ(s.bought, 2300);
  EXPECT_DOUBLE_EQ(s.sold, 750 + 1725);
  // 5 × (150 − 115) = 175 from the first sale. The second sale, at the average, adds 0.
  EXPECT_DOUBLE_EQ(s.realized, 175);
  // 10 + 10 − 5 − 15 = 0, compared with a tolerance.
  EXPECT_NEAR(s.positionNow, 0, 1e-9);
  // The average of the last holding, 115, is still reported even though the position is now 0.
  ASSERT_TRUE(s.avgCostNow.has_value());
  EXPECT_DOUBLE_EQ(*s.avgCostNow, 115);

  struct Shown {
    const char* key;
    QString en;
  };
  // The bought and sold totals use money with a trailing 0, while avgCost uses the default form.
  // The view model must format each key the same way.
  const Shown shown[] = {
      {"trades", QStringLiteral("4")},
      {"bought", money(2300, QStringLiteral("SEK"), 0)},
      {"sold", money(2475, QStringLiteral("SEK"), 0)},
      {"realized", formatSignedMoney(175, QStringLiteral("SEK"), QStringLiteral("en"))},
      {"position", QStringLiteral("0")},
      {"avgCost", money(115, QStringLiteral("SEK"))},
  };
  for (const Shown& s : shown) EXPECT_EQ(vm.summaryValue(QString::fromLatin1(s.key)), s.en) << s.key;
  EXPECT_EQ(vm.buysSellsText(), QStringLiteral("2 buys · 2 sells"));
  // A positive realised figure carries an explicit '+'.
  EXPECT_TRUE(vm.summaryValue(QStringLiteral("realized")).startsWith(QLatin1Char('+')));

  // The same view model, not rebuilt: its texts must follow the language in force when they are
  // read.
  Language::instance().setPreference(QStringLiteral("sv"));
  EXPECT_EQ(vm.title(), QStringLiteral("Affärslogg ") + qs(displaySymbol("VOLV-B.ST")));
  // Swedish uses non-breaking spaces as the thousands separator and before "kr".
  EXPECT_EQ(vm.summaryValue(QStringLiteral("bought")), QStringLiteral("2\u00A0300\u00A0kr"));
  EXPECT_EQ(vm.buysSellsText(), QStringLiteral("2 köp · 2 sälj"));
}

TEST_F(TradeLogModelTest, ATickerWithoutLiveTradesShowsAnEmptySummary) {
  const std::string only = ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-01-02T09:00:00.000Z");
  TradeLogViewModel vm(*ledger->portfolio, "VOLV-B.ST");
  // Asserted first, so that the empty checks below prove the void removed the row.
  ASSERT_EQ(vm.rows().size(), 1U);
  // Attached after construction, so it counts only the signals caused by the void.
  QSignalSpy changed(&vm, &TradeLogViewModel::changed);
  ledger->records->append(tradeVoid(only));
  // At least one signal is required; the exact count is not pinned.
  EXPECT_GE(changed.count(), 1);
  EXPECT_TRUE(vm.rows().empty());
  EXPECT_TRUE(vm.years().empty());
  EXPECT_EQ(vm.summaryValue(QStringLiteral("position")), QStringLiteral("0"));
  // With no live trades there is no average at all, so a dash is shown. This differs from a
  // position sold down to 0, which keeps its average.
  EXPECT_EQ(vm.summaryValue(QStringLiteral("avgCost")), QStringLiteral("\u2014"));
  EXPECT_EQ(vm.summaryValue(QStringLiteral("trades")), QStringLiteral("0"));
  EXPECT_EQ(vm.buysSellsText(), QStringLiteral("0 buys · 0 sells"));
}

TEST_F(TradeLogModelTest, FiltersAndYearsNewestFirst) {
  const Ledger l = volvo();
  TradeLogViewModel vm(*ledger->portfolio, "VOLV-B.ST");
  struct Case {
    TradeFilter filter;
    std::vector<int> years;
    std::vector<std::vector<std::string>> ids;
  };
  // Under "all", 2023 lists sell2023 before buy2023, newest first. 2024 holds only a sell, so
  // "buys" drops it; 2022 holds only a buy, so "sells" drops it.
  const Case cases[] = {
      {TradeFilter::all, {2024, 2023, 2022}, {{l.sell2024}, {l.sell2023, l.buy2023}, {l.buy2022}}},
      // A year that holds only sells is hidden under "Buys".
      {TradeFilter::buys, {2023, 2022}, {{l.buy2023}, {l.buy2022}}},
      {TradeFilter::sells, {2024, 2023}, {{l.sell2024}, {l.sell2023}}},
  };
  for (const Case& c : cases) {
    // One view model is reused, so each case also checks that an earlier filter leaves nothing
    // behind.
    vm.setFilter(c.filter);
    EXPECT_EQ(yearsOf(vm), c.years) << static_cast<int>(c.filter);
    std::vector<std::vector<std::string>> ids;
    for (const TradeYear& y : vm.years()) ids.push_back(idsOf(y));
    EXPECT_EQ(ids, c.ids) << static_cast<int>(c.filter);
  }

  // Back to "all", so years()[0..2] are 2024, 2023 and 2022.
  vm.setFilter(TradeFilter::all);
  const QString sek = QStringLiteral("SEK");
  const QString en = QStringLiteral("en");
  // The sold part only with sells, the realised part only when it is not exactly 0.
  EXPECT_EQ(vm.yearText(vm.years()[0]), QStringLiteral("1 trade · bought ") + money(0, sek, 0) +
                                            QStringLiteral(" · sold ") + money(1725, sek, 0));
  // 2023 has both sides: bought 1300, sold 750, and a non-zero realised 175. The 2024 text above
  // keeps the bought part even at 0.
  EXPECT_EQ(vm.yearText(vm.years()[1]), QStringLiteral("2 trades · bought ") + money(1300, sek, 0) +
                                            QStringLiteral(" · sold ") + money(750, sek, 0) +
                                            QStringLiteral(" · realized ") + formatSignedMoney(175, sek, en));
  // 2022 has only a buy, so there is neither a sold part nor a realised part.
  EXPECT_EQ(vm.yearText(vm.years()[2]), QStringLiteral("1 trade · bought ") + money(1000, sek, 0));
  // The Swedish texts switch between "affär" and "affärer" by count.
  Language::instance().setPreference(QStringLiteral("sv"));
  EXPECT_EQ(vm.yearText(vm.years()[1]),
            QStringLiteral("2 affärer · köpt 1\u00A0300\u00A0kr · sålt 750\u00A0kr · "
                           "realiserat +175,00\u00A0kr"));
  EXPECT_EQ(vm.yearText(vm.years()[2]), QStringLiteral("1 affär · köpt 1\u00A0000\u00A0kr"));
}

TEST_F(TradeLogModelTest, TheNewestYearOpensOnceThenOnlyClicksOpenOrClose) {
  // Nothing to show at first: the first year that appears is the one opened.
  TradeLogViewModel vm(*ledger->portfolio, "VOLV-B.ST");
  // No trades yet, so no year exists to open.
  EXPECT_TRUE(vm.years().empty());
  // The view model follows the store live; 2022 is the first year seen, so it opens.
  ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2022-05-10T09:00:00.000Z");
  EXPECT_TRUE(vm.isOpen(2022));

  // 2023 is now the newest year but stays closed: the automatic opening happened only once.
  ledger->addTrade(main, "VOLV-B.ST", 10, 130, "2023-02-01T09:00:00.000Z");
  EXPECT_TRUE(vm.isOpen(2022));
  EXPECT_FALSE(vm.isOpen(2023));

  vm.toggleYear(2022);
  vm.toggleYear(2023);
  EXPECT_FALSE(vm.isOpen(2022));
  EXPECT_TRUE(vm.isOpen(2023));
  // A filter change keeps the open years as they are.
  vm.setFilter(TradeFilter::sells);
  vm.setFilter(TradeFilter::all);
  EXPECT_FALSE(vm.isOpen(2022));
  EXPECT_TRUE(vm.isOpen(2023));
}

TEST_F(TradeLogModelTest, YearsFollowLocalTime) {
  // 23:30 UTC on New Year's Eve is already the new year in Stockholm.
  ledger->addTrade(main, "VOLV-B.ST", 1, 100, "2023-12-31T23:30:00.000Z");
  // Built after the trade, so the grouping comes from the initial load, not from an update.
  TradeLogViewModel vm(*ledger->portfolio, "VOLV-B.ST");
  EXPECT_EQ(yearsOf(vm), std::vector<int>{2024});
}

TEST_F(TradeLogModelTest, CardFiguresOfTheHandWorkedLedger) {
  const Ledger l = volvo();
  TradeLogViewModel vm(*ledger->portfolio, "VOLV-B.ST");
  const QString sek = QStringLiteral("SEK");
  const QString en = QStringLiteral("en");
  const QString dash = QStringLiteral("\u2014");
  using Cells = std::vector<TradeCell>;
  struct Case {
    const char* name;
    std::string id;
    std::optional<double> price;
    Cells figures;
    Cells more;
  };
  // Worked figures for each case. buy2023 at 138: position 20, average 115, and 138 ÷ 130 − 1 =
  // +6.15%; worth now 10 × 138 = 1380, gain 1380 − 1300 = 80. Without a quote, every
  // price-dependent cell shows a dash. sell2023: 20 − 5 = 15 left, cost basis 15 × 115 = 1725; at
  // 120 the price is 20% below the sale price, shown as +20.00%. sell2024 at the average realises
  // 0 and shows "0.00%" with no sign.
  const Case cases[] = {
      {"second buy, price now 138",
       l.buy2023,
       138,
       {{QStringLiteral("Shares"), QStringLiteral("10"), std::nullopt},
        {QStringLiteral("Price paid"), money(130, sek), std::nullopt},
        {QStringLiteral("Trade total"), money(1300, sek, 0), std::nullopt},
        {QStringLiteral("Position after"), QStringLiteral("20"), std::nullopt},
        {QStringLiteral("Avg cost after"), money(115, sek), std::nullopt},
        {QStringLiteral("Since trade"), QStringLiteral("+6.15%"), 138.0 / 130 * 100 - 100}},
       {{QStringLiteral("Cost basis after"), money(2300, sek, 0), std::nullopt},
        {QStringLiteral("Worth now"), money(1380, sek, 0), std::nullopt},
        {QStringLiteral("Gain on these"), formatSignedMoney(80, sek, en), 80.0}}},
      {"first buy without a quote",
       l.buy2022,
       std::nullopt,
       {{QStringLiteral("Shares"), QStringLiteral("10"), std::nullopt},
        {QStringLiteral("Price paid"), money(100, sek), std::nullopt},
        {QStringLiteral("Trade total"), money(1000, sek, 0), std::nullopt},
        {QStringLiteral("Position after"), QStringLiteral("10"), std::nullopt},
        {QStringLiteral("Avg cost after"), money(100, sek), std::nullopt},
        {QStringLiteral("Since trade"), dash, std::nullopt}},
       {{QStringLiteral("Cost basis after"), money(1000, sek, 0), std::nullopt},
        {QStringLiteral("Worth now"), dash, std::nullopt},
        {QStringLiteral("Gain on these"), dash, std::nullopt}}},
      // The price fell after the sale: that shows as a positive figure.
      {"sell above the average, price fell to 120",
       l.sell2023,
       120,
       {{QStringLiteral("Shares"), QStringLiteral("5"), std::nullopt},
        {QStringLiteral("Sold at"), money(150, sek), std::nullopt},
        {QStringLiteral("Received"), money(750, sek, 0), std::nullopt},
        {QStringLiteral("Position after"), QStringLiteral("15"), std::nullopt},
        {QStringLiteral("Realized"), formatSignedMoney(175, sek, en), 175.0},
        {QStringLiteral("Return"), QStringLiteral("+30.43%"), (150.0 / 115 - 1) * 100}},
       {{QStringLiteral("Cost basis after"), money(1725, sek, 0), std::nullopt},
        {QStringLiteral("Avg cost at sale"), money(115, sek), std::nullopt},
        {QStringLiteral("Since sale"), QStringLiteral("+20.00%"), -((120.0 / 150 - 1) * 100)}}},
      {"sell at the average, no quote",
       l.sell2024,
       std::nullopt,
       {{QStringLiteral("Shares"), QStringLiteral("15"), std::nullopt},
        {QStringLiteral("Sold at"), money(115, sek), std::nullopt},
        {QStringLiteral("Received"), money(1725, sek, 0), std::nullopt},
        {QStringLiteral("Position after"), QStringLiteral("0"), std::nullopt},
        {QStringLiteral("Realized"), formatSignedMoney(0, sek, en), 0.0},
        {QStringLiteral("Return"), QStringLiteral("0.00%"), 0.0}},
       {{QStringLiteral("Cost basis after"), money(0, sek, 0), std::nullopt},
        {QStringLiteral("Avg cost at sale"), money(115, sek), std::nullopt},
        {QStringLiteral("Since sale"), dash, std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Looked up by id. Asserted non-null before it is dereferenced.
    const TradeRow* row = vm.row(c.id);
    ASSERT_NE(row, nullptr);
    // The price is passed in directly, not taken from the view model, so each case chooses its own
    // quote.
    const TradeCardTexts t = tradeCardTexts(*row, sek, c.price);
    expectCells(t.figures, c.figures);
    expectCells(t.more, c.more);
  }

  // Side and date do not depend on a quote, so none is given.
  const TradeCardTexts sell = tradeCardTexts(*vm.row(l.sell2023), sek, std::nullopt);
  EXPECT_FALSE(sell.buy);
  EXPECT_EQ(sell.side, QStringLiteral("Sell"));
  // English date form. The Swedish check below expects "1 feb. 2023" for the other trade.
  EXPECT_EQ(sell.date, QStringLiteral("Sep 15, 2023"));
  // The cell keys are translated text, so the Swedish check reads figures[1] by index instead of
  // by key.
  Language::instance().setPreference(QStringLiteral("sv"));
  const TradeCardTexts buy = tradeCardTexts(*vm.row(l.buy2023), sek, 138);
  EXPECT_EQ(buy.side, QStringLiteral("Köp"));
  EXPECT_EQ(buy.date, QStringLiteral("1 feb. 2023"));
  EXPECT_EQ(buy.figures[1].key, QStringLiteral("Betalt pris"));
  EXPECT_EQ(buy.figures[1].value, QStringLiteral("130,00\u00A0kr"));
}

// A hand-built row not backed by the ledger, used to reach an average of 0.
TEST_F(TradeLogModelTest, ASellWithoutAnAverageBeforeItHasNoReturn) {
  // A sale at average 0 (shares that cost nothing) has no return to show.
  TradeRow sell;
  sell.shares = -5;
  sell.price = 100;
  // The return is price ÷ average − 1, as in sell2023's 150 ÷ 115 − 1. With an average of 0 it has
  // no finite value, so a dash is expected.
  sell.avgAtSell = 0;
  sell.realized = 500;
  const TradeCardTexts t = tradeCardTexts(sell, QStringLiteral("SEK"), std::nullopt);
  EXPECT_EQ(t.figures[5].key, QStringLiteral("Return"));
  EXPECT_EQ(t.figures[5].value, QStringLiteral("\u2014"));
  // more[1] is "Avg cost at sale", which still shows the 0 as money.
  EXPECT_EQ(t.more[1].value, money(0, QStringLiteral("SEK")));
  // A missing average must also give the dash, not only a zero one.
  sell.avgAtSell.reset();
  EXPECT_EQ(tradeCardTexts(sell, QStringLiteral("SEK"), std::nullopt).figures[5].value,
            QStringLiteral("\u2014"));
}

TEST_F(TradeLogModelTest, TheCurrentPriceIsTheCachedQuote) {
  volvo();
  TradeLogViewModel vm(*ledger->portfolio, "VOLV-B.ST");
  get(ledger->portfolio->refresh());
  const std::optional<Quote> quote = ledger->portfolio->quote("VOLV-B.ST");
  ASSERT_TRUE(quote.has_value()) << "the stand-in serves every symbol";
  ASSERT_EQ(vm.currentPrice(), quote->price);
  // front() is the 2022 buy at 100, as the expected 100 divisor below shows.
  const TradeRow* first = &vm.rows().front();
  // Unlike tradeCardTexts, card() supplies the view model's current price itself.
  const TradeCardTexts t = vm.card(*first);
  EXPECT_EQ(t.figures[5].value, formatPct((quote->price / 100 - 1) * 100, QStringLiteral("en")));
  // more[1] is "Worth now": the row's 10 shares × the cached price.
  EXPECT_EQ(t.more[1].value, money(10 * quote->price, QStringLiteral("SEK"), 0));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
