// The trade view model over a real database and a real quote-standin: every refusal, the records a
// save writes (new trades, amendments), the later-sell guard, the broker proposal and the currency a
// trade is recorded in.

#include "ui/features/log_trade/view_models/log_trade_view_model.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <QCoro/QCoroTimer>
#include <functional>

#include "l10n/language.h"
#include "tests/ui/features/log_trade/log_trade_env.h"
#include "tests/ui/features/log_trade/trade_fixture.h"
#include "ui/core/format.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::run;
using testing::TradeLedger;

class LogTradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::sharedStandin().clearFaults();
    ledger = std::make_unique<TradeLedger>(testing::sharedStandin());
  }

  // Builds a view model over the current ledger's services. Because it reads `ledger` at call
  // time, a model made before a repeated SetUp still points at the old ledger.
  std::unique_ptr<LogTradeViewModel> model(LogTradeViewModel::Options options = {}) {
    return std::make_unique<LogTradeViewModel>(ledger->services(), std::move(options));
  }
  static void pick(LogTradeViewModel& vm, const std::string& ticker, const std::string& currency = "SEK") {
    get(vm.pick(LogTradeViewModel::substituteInstrument(ticker, currency)));
  }
  // Sends the typed text through parseDecimal, the same parser the form uses, so blank or
  // non-numeric text reaches the model as a failed parse rather than as a number. The test then
  // runs the save to completion and returns whether it was saved.
  static bool save(LogTradeViewModel& vm, const QString& broker, const QString& price,
                   const QString& shares) {
    return run(vm.save(broker, parseDecimal(price), parseDecimal(shares))).get();
  }
  // Overload so that table rows can hold plain literals; they are read as UTF-8.
  static bool save(LogTradeViewModel& vm, const QString& broker, const char* price, const char* shares) {
    return save(vm, broker, QString::fromUtf8(price), QString::fromUtf8(shares));
  }
  // The body of the record appended last.
  Json lastRecord() {
    // `pos` orders the records, so the highest one is the record appended last.
    SQLite::Statement q(ledger->db->db(), "SELECT body FROM records ORDER BY pos DESC LIMIT 1");
    // With no records yet an empty Json is returned, so callers comparing fields simply fail
    // instead of throwing.
    if (!q.executeStep()) return Json();
    return Json::parse(q.getColumn(0).getString());
  }

  // Recreated by every SetUp; the old ledger and its database go away with it.
  std::unique_ptr<TradeLedger> ledger;
};

// ---- Refusals ----

struct Refusal {
  // A refusal case: `setup` puts a new model into its state, the next three fields are the typed
  // form input, and the last two are the expected error and its shown text.
  const char* name;
  std::function<void(LogTradeViewModel&)> setup;
  QString broker;
  const char* price;
  const char* shares;
  TradeError error;
  QString text;
};

// Every case runs against one ledger that already holds 10 VOLV-B.ST, so the oversell cases have a
// known holding. The record count is checked around each save to prove that a refusal writes
// nothing.
TEST_F(LogTradeTest, EveryRefusalShowsItsTextAndWritesNothing) {
  const auto typedVolvo = [](LogTradeViewModel& vm) {
    pick(vm, "VOLV-B.ST");
    vm.setMarketPrice(false);
  };
  // Same as typedVolvo but on the sell side, so the holding of 10 limits the shares.
  const auto sellVolvo = [typedVolvo](LogTradeViewModel& vm) {
    typedVolvo(vm);
    vm.setBuy(false);
  };
  // The price "0,00" uses a decimal comma. "10.00001" is over the holding by more than the
  // rounding slack. The 65-character broker and the price of 1000000000 pass the form checks but
  // are refused when the record is checked, so their text carries that check's message.
  const std::vector<Refusal> cases = {
      {"no stock",
       [](LogTradeViewModel&) {},
       {},
       "100",
       "1",
       TradeError::pickStock,
       QStringLiteral("Pick a stock first.")},
      {"shares blank",
       typedVolvo,
       {},
       "100",
       "",
       TradeError::shares,
       QStringLiteral("Enter a number of shares above 0.")},
      {"shares zero",
       typedVolvo,
       {},
       "100",
       "0",
       TradeError::shares,
       QStringLiteral("Enter a number of shares above 0.")},
      {"shares negative",
       typedVolvo,
       {},
       "100",
       "-2",
       TradeError::shares,
       QStringLiteral("Enter a number of shares above 0.")},
      {"shares letters",
       typedVolvo,
       {},
       "100",
       "ten",
       TradeError::shares,
       QStringLiteral("Enter a number of shares above 0.")},
      {"price blank", typedVolvo, {}, "", "1", TradeError::price, QStringLiteral("Enter a price above 0.")},
      {"price zero",
       typedVolvo,
       {},
       "0,00",
       "1",
       TradeError::price,
       QStringLiteral("Enter a price above 0.")},
      {"market price without a quote",
       [](LogTradeViewModel& vm) {
         pick(vm, "ZZZQ", "USD");  // the stand-in has no quote for it
         // Turning the market price on is ignored without a quote, so the blank typed price is
         // what gets checked.
         vm.setMarketPrice(true);
       },
       {},
       "",
       "1",
       TradeError::price,
       QStringLiteral("Enter a price above 0.")},
      {"sell more than held",
       sellVolvo,
       {},
       "100",
       "10.00001",
       TradeError::oversell,
       QStringLiteral("You own 10. You can't sell more than that.")},
      {"sell of a stock not held",
       [](LogTradeViewModel& vm) {
         // ERIC-B.ST was never bought, so the sellable amount is 0 and any sell is refused.
         pick(vm, "ERIC-B.ST");
         vm.setBuy(false);
       },
       {},
       "100",
       "1",
       TradeError::oversell,
       QStringLiteral("You own 0. You can't sell more than that.")},
      {"broker too long", typedVolvo, QString(65, QLatin1Char('x')), "100", "1", TradeError::rejected,
       QStringLiteral("This trade can't be saved: payload.broker: must be 0-64 printable characters")},
      {"price out of range",
       typedVolvo,
       {},
       "1000000000",
       "1",
       TradeError::rejected,
       QStringLiteral("This trade can't be saved: payload.price_native: out of range")},
  };
  // Made once before the loop; since every case is refused, the holding stays at 10 for all of
  // them.
  const std::string main = ledger->makePortfolio();
  ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-03-01T09:00:00.000Z");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto vm = model();
    c.setup(*vm);
    // Counted per case, so a write by any single case shows up as a changed count.
    const auto before = ledger->recordCount();
    EXPECT_FALSE(save(*vm, c.broker, c.price, c.shares));
    ASSERT_TRUE(vm->error().has_value());
    EXPECT_EQ(*vm->error(), c.error);
    EXPECT_EQ(vm->errorText(), c.text);
    EXPECT_EQ(ledger->recordCount(), before);
    // A refusal must also leave the model out of its saving state, or the form would stay locked.
    EXPECT_FALSE(vm->saving());
  }
}

// Selling exactly the holding and a hair above it (10.0000000005) are accepted; 10.00001 is
// refused; 4 is a partial sell.
TEST_F(LogTradeTest, SellLimitAllowsRoundingButNotMore) {
  struct Row {
    const char* shares;
    bool ok;
  };
  for (const Row row :
       {Row{"10", true}, Row{"10.0000000005", true}, Row{"10.00001", false}, Row{"4", true}}) {
    SCOPED_TRACE(row.shares);
    // A fresh ledger for each row, because an accepted sell would lower the holding for the next
    // row.
    SetUp();
    const std::string main = ledger->makePortfolio();
    // Two buys of 6 and 4 sum to the 10 that sellable() reports.
    ledger->addTrade(main, "VOLV-B.ST", 6, 100, "2024-03-01T09:00:00.000Z");
    ledger->addTrade(main, "VOLV-B.ST", 4, 120, "2024-03-02T09:00:00.000Z");
    auto vm = model();
    pick(*vm, "VOLV-B.ST");
    vm->setBuy(false);
    EXPECT_DOUBLE_EQ(vm->sellable(), 10);
    EXPECT_EQ(save(*vm, {}, "130", row.shares), row.ok);
    if (row.ok) {
      // A sell is stored with negative shares equal to the typed amount. The value within the
      // slack is stored as typed, not cut down to 10.
      EXPECT_DOUBLE_EQ(ledger->lastTrade().second.shares,
                       -parseDecimal(QString::fromLatin1(row.shares)).value());
    }
  }
}

// Any change of stock or side drops a shown refusal.
TEST_F(LogTradeTest, ErrorClearsWhenAnotherStockIsPickedOrTheSideChanges) {
  auto vm = model();
  // Nothing is picked yet, so this is refused as pickStock.
  EXPECT_FALSE(save(*vm, {}, "1", "1"));
  ASSERT_TRUE(vm->error());
  pick(*vm, "VOLV-B.ST");
  EXPECT_FALSE(vm->error());
  vm->setMarketPrice(false);
  // With the market price off, a blank price is refused as price.
  EXPECT_FALSE(save(*vm, {}, "", "1"));
  ASSERT_TRUE(vm->error());
  vm->setBuy(false);
  EXPECT_FALSE(vm->error());
}

// ---- New trades ----

TEST_F(LogTradeTest, MarketPriceTradeTodayCarriesTheQuoteAndTheCurrentInstant) {
  const std::string main = ledger->makePortfolio();
  auto vm = model();
  pick(*vm, "VOLV-B.ST");
  ASSERT_TRUE(vm->quote());
  EXPECT_TRUE(vm->marketPrice());
  const double quoted = vm->quote()->price;
  // A typed price is ignored while the market price is in force.
  EXPECT_TRUE(save(*vm, QStringLiteral("  Avanza "), QStringLiteral("1"), QStringLiteral("1,5")));
  const auto [id, trade] = ledger->lastTrade();
  EXPECT_EQ(trade.portfolioId, main);
  EXPECT_EQ(trade.ticker, "VOLV-B.ST");
  EXPECT_DOUBLE_EQ(trade.shares, 1.5);
  EXPECT_DOUBLE_EQ(trade.priceNative, quoted);
  EXPECT_DOUBLE_EQ(trade.enteredPrice, quoted);
  EXPECT_EQ(trade.nativeCurrency, "SEK");
  EXPECT_EQ(trade.enteredCurrency, "SEK");
  EXPECT_EQ(trade.priceSource, "market");
  EXPECT_EQ(trade.broker, "Avanza");
  // Today's trade takes the ledger clock's current instant, not noon.
  EXPECT_EQ(trade.tradeTime, "2024-03-12T10:00:00.000Z");
  // A new trade is written as a trade.add record whose entity id is the new trade's id.
  const Json record = lastRecord();
  EXPECT_EQ(record["kind"], "trade.add");
  EXPECT_EQ(record["entity_id"], id);
  // The stored text: decimals as typed, the broker before the price source.
  EXPECT_EQ(record["payload"].dump(),
            R"({"portfolio_id":")" + main + R"(","ticker":"VOLV-B.ST","shares":1.5,"price_native":)" +
                Json(quoted).dump() + R"(,"native_currency":"SEK","entered_price":)" + Json(quoted).dump() +
                R"(,"entered_currency":"SEK","trade_time":"2024-03-12T10:00:00.000Z","broker":"Avanza",)"
                R"("price_source":"market"})");
  EXPECT_FALSE(vm->error());
}

// The quote's currency wins over the instrument's, and the typed price is stored in it as both
// native and entered price, without conversion.
TEST_F(LogTradeTest, TypedPriceIsRecordedInTheQuoteCurrencyWithoutConversion) {
  ledger->makePortfolio();
  // The cache says EUR, the live quote says USD: the quote's currency is the instrument's price
  // currency, and the typed price is taken as given in it. Rates only matter for totals.
  Instrument apple = LogTradeViewModel::substituteInstrument("AAPL", "EUR");
  apple.name = "Apple Inc.";
  auto vm = model();
  get(vm->pick(apple));
  ASSERT_TRUE(vm->quote());
  EXPECT_EQ(vm->tradeCurrency(), "USD");
  vm->setMarketPrice(false);
  // "1 234,5" has a space as group separator and a comma as decimal mark, and parses to 1234.5.
  EXPECT_TRUE(save(*vm, {}, QStringLiteral("1 234,5"), QStringLiteral("2")));
  const Trade trade = ledger->lastTrade().second;
  EXPECT_DOUBLE_EQ(trade.priceNative, 1234.5);
  EXPECT_DOUBLE_EQ(trade.enteredPrice, 1234.5);
  EXPECT_EQ(trade.nativeCurrency, "USD");
  EXPECT_EQ(trade.enteredCurrency, "USD");
  EXPECT_EQ(trade.priceSource, "typed");

  // Without any quote the instrument's own currency is used.
  auto second = model();
  pick(*second, "ZZZQ", "GBP");
  EXPECT_FALSE(second->quote());
  EXPECT_FALSE(second->marketPrice());
  second->setMarketPrice(true);  // cannot be turned on without a quote
  EXPECT_FALSE(second->marketPrice());
  // The currency comes from the instrument as picked, GBP, since there is no quote currency.
  EXPECT_TRUE(save(*second, {}, QStringLiteral("12.5"), QStringLiteral("3")));
  EXPECT_EQ(ledger->lastTrade().second.nativeCurrency, "GBP");
  EXPECT_EQ(ledger->lastTrade().second.priceSource, "typed");
}

// A date other than today is stored as 12:00 local time, with local meaning the Stockholm zone
// that main sets.
TEST_F(LogTradeTest, TradeOnAnotherDayIsWrittenAtNoonLocalTime) {
  ledger->makePortfolio();
  auto vm = model();
  pick(*vm, "VOLV-B.ST");
  vm->setMarketPrice(false);
  vm->setDate(QDate(2024, 3, 11));
  EXPECT_TRUE(save(*vm, {}, QStringLiteral("100"), QStringLiteral("1")));
  // Noon in Stockholm in winter is 11:00 UTC.
  EXPECT_EQ(ledger->lastTrade().second.tradeTime, "2024-03-11T11:00:00.000Z");
  // On 1 July Stockholm is on summer time, UTC+2, so noon is 10:00 UTC.
  vm->setDate(QDate(2023, 7, 1));
  EXPECT_TRUE(save(*vm, {}, QStringLiteral("100"), QStringLiteral("1")));
  EXPECT_EQ(ledger->lastTrade().second.tradeTime, "2023-07-01T10:00:00.000Z");
}

// Saving with no portfolio creates one named Main, selects it and puts the trade in it.
TEST_F(LogTradeTest, FirstTradeWithoutPortfolioCreatesMainAndSelectsIt) {
  ASSERT_TRUE(ledger->portfolio->portfolios().empty());
  auto vm = model();
  pick(*vm, "VOLV-B.ST");
  // The price is left blank, but the quote is in force, so the trade still has a price.
  EXPECT_TRUE(save(*vm, {}, {}, QStringLiteral("5")));
  ASSERT_EQ(ledger->portfolio->portfolios().size(), 1u);
  EXPECT_EQ(ledger->portfolio->portfolios()[0].name, "Main");
  EXPECT_EQ(ledger->portfolio->selectedId(), ledger->portfolio->portfolios()[0].id);
  EXPECT_EQ(ledger->lastTrade().second.portfolioId, ledger->portfolio->portfolios()[0].id);
  ASSERT_TRUE(ledger->portfolio->holding("VOLV-B.ST"));
  EXPECT_DOUBLE_EQ(ledger->portfolio->holding("VOLV-B.ST")->shares(), 5);
}

// The last broker is kept as a preference, stored trimmed. A blank broker and a refused save leave
// it unchanged.
TEST_F(LogTradeTest, LastBrokerIsRememberedTrimmedAndNotOverwrittenByBlank) {
  ledger->makePortfolio();
  auto vm = model();
  EXPECT_EQ(vm->lastBroker(), "");
  pick(*vm, "VOLV-B.ST");
  EXPECT_TRUE(save(*vm, QStringLiteral("  Nordnet  "), {}, QStringLiteral("1")));
  EXPECT_EQ(ledger->prefs->get("last_broker"), "Nordnet");
  // A blank broker still saves, with an empty broker on the trade, and the stored preference stays
  // "Nordnet".
  EXPECT_TRUE(save(*vm, QStringLiteral("   "), {}, QStringLiteral("1")));
  EXPECT_EQ(ledger->lastTrade().second.broker, "");
  // A new model reads the preference, which shows the value was stored rather than held in the old
  // model.
  EXPECT_EQ(model()->lastBroker(), "Nordnet");
  // A refused save stores nothing.
  EXPECT_FALSE(save(*vm, QString(70, QLatin1Char('b')), {}, QStringLiteral("1")));
  EXPECT_EQ(model()->lastBroker(), "Nordnet");
}

// When opened on a ticker, init finds the instrument in the instrument cache and fetches its
// quote, so the market price is on.
TEST_F(LogTradeTest, InitOpensOnACachedTickerWithItsQuote) {
  Instrument volvo = LogTradeViewModel::substituteInstrument("VOLV-B.ST", "SEK");
  volvo.name = "AB Volvo (publ)";
  volvo.symbol = "VOLV B";
  ledger->instruments->put(volvo);
  auto vm = model({.ticker = "VOLV-B.ST", .editTradeId = std::nullopt});
  get(vm->init());
  ASSERT_TRUE(vm->instrument());
  EXPECT_EQ(vm->instrument()->name, "AB Volvo (publ)");
  EXPECT_TRUE(vm->quote());
  EXPECT_TRUE(vm->marketPrice());

  auto unknown = model({.ticker = "NOPE.ST", .editTradeId = std::nullopt});
  get(unknown->init());
  EXPECT_FALSE(unknown->instrument());
}

// ---- Edits ----

TEST_F(LogTradeTest, InitLoadsTheEditedTradeWithoutFetchingAQuote) {
  // Editing opens on the trade's current state, including later amendments (the broker "Nordea"),
  // and fetches no quote, so the stored price stays in force.
  const std::string main = ledger->makePortfolio();
  ledger->addTrade(main, "NOKIA.HE", 20, 3.5, "2024-03-01T09:00:00.000Z", "EUR");
  const std::string sellId = ledger->addTrade(main, "NOKIA.HE", -8, 3.75, "2024-03-04T15:30:00.000Z", "EUR");
  // The amend changes only the broker; price and shares stay as the sell was added.
  ledger->records->append(tradeAmend(sellId, {.broker = "Nordea"}));
  auto vm = model({.ticker = std::nullopt, .editTradeId = sellId});
  get(vm->init());
  EXPECT_TRUE(vm->editing());
  EXPECT_FALSE(vm->buy());
  EXPECT_FALSE(vm->marketPrice());
  EXPECT_FALSE(vm->quote());
  ASSERT_TRUE(vm->instrument());
  EXPECT_EQ(vm->instrument()->ticker, "NOKIA.HE");
  // No cached instrument exists, so the name falls back to the ticker and the currency comes from
  // the trade, EUR.
  EXPECT_EQ(vm->instrument()->name, "NOKIA.HE");
  EXPECT_EQ(vm->instrument()->currency, "EUR");
  // The time is the stored instant, not moved to noon.
  EXPECT_EQ(vm->tradeTime().toUTC(), QDateTime(QDate(2024, 3, 4), QTime(15, 30), Qt::UTC));
  const auto original = vm->original();
  ASSERT_TRUE(original);
  EXPECT_EQ(original->broker, "Nordea");
  EXPECT_DOUBLE_EQ(original->price, 3.75);
  // A sell shows its shares as a positive amount; the side is held in buy().
  EXPECT_DOUBLE_EQ(original->shares, 8);
  // 12 still held plus the 8 of this sell.
  EXPECT_DOUBLE_EQ(vm->sellable(), 20);
}

// 15 bought and 10 sold leaves 5 held; editing the sell frees its 10, so up to 15 may be sold.
TEST_F(LogTradeTest, EditingASellMayRaiseItUpToTheSharesItFreed) {
  const std::string main = ledger->makePortfolio();
  ledger->addTrade(main, "VOLV-B.ST", 15, 100, "2024-03-01T09:00:00.000Z");
  const std::string sellId = ledger->addTrade(main, "VOLV-B.ST", -10, 120, "2024-03-05T09:00:00.000Z");
  auto vm = model({.ticker = std::nullopt, .editTradeId = sellId});
  get(vm->init());
  // 15.5 is over the 15 limit and is refused as an oversell.
  EXPECT_FALSE(save(*vm, {}, QStringLiteral("120"), QStringLiteral("15.5")));
  EXPECT_EQ(vm->errorText(), QStringLiteral("You own 15. You can't sell more than that."));
  const auto before = ledger->recordCount();
  EXPECT_TRUE(save(*vm, {}, QStringLiteral("120"), QStringLiteral("15")));
  EXPECT_EQ(ledger->recordCount(), before + 1);
  const Json record = lastRecord();
  EXPECT_EQ(record["kind"], "trade.amend");
  EXPECT_EQ(record["entity_id"], sellId);
  // Only what changed: the shares, signed as a sell.
  EXPECT_EQ(record["payload"].dump(), R"({"shares":-15.0})");
  // Selling all 15 leaves no holding at all.
  EXPECT_FALSE(ledger->portfolio->holding("VOLV-B.ST"));
}

// The buy of 10 backs a later sell of 10. Lowering the buy to 5 would leave that sell short by 5.
TEST_F(LogTradeTest, EditThatStrandsALaterSellIsRefused) {
  const std::string main = ledger->makePortfolio();
  const std::string buyId = ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-03-04T09:00:00.000Z");
  ledger->addTrade(main, "VOLV-B.ST", -10, 110, "2024-03-08T09:00:00.000Z");
  auto vm = model({.ticker = std::nullopt, .editTradeId = buyId});
  get(vm->init());
  const auto before = ledger->recordCount();
  EXPECT_FALSE(save(*vm, {}, QStringLiteral("100"), QStringLiteral("5")));
  EXPECT_EQ(vm->error(), TradeError::breaksLaterSell);
  EXPECT_EQ(vm->errorText(),
            QStringLiteral("That would leave a later sell selling shares you no longer hold. "
                           "Change that sell first."));
  EXPECT_EQ(ledger->recordCount(), before);
  // Raising the buy is fine.
  EXPECT_TRUE(save(*vm, {}, QStringLiteral("100"), QStringLiteral("12")));
  // The amendment changes the buy's shares in the record state.
  EXPECT_DOUBLE_EQ(ledger->records->state().trades().find(buyId)->shares, 12);
}

// An amendment holds only the fields that differ from the stored trade.
TEST_F(LogTradeTest, EditAmendsOnlyWhatChanged) {
  const std::string main = ledger->makePortfolio();
  const std::string buyId = ledger->addTrade(main, "VOLV-B.ST", 10, 100.25, "2024-03-04T09:00:00.000Z");
  auto vm = model({.ticker = std::nullopt, .editTradeId = buyId});
  get(vm->init());
  const auto before = ledger->recordCount();
  // Unchanged values write nothing and still succeed.
  EXPECT_TRUE(save(*vm, QStringLiteral(" "), QStringLiteral("100,25"), QStringLiteral("10")));
  EXPECT_EQ(ledger->recordCount(), before);
  // The price change fills both price_native and entered_price. The broker is trimmed. The trade
  // time, not being a typed field, stays.
  EXPECT_TRUE(save(*vm, QStringLiteral("Avanza "), QStringLiteral("101"), QStringLiteral("10")));
  EXPECT_EQ(ledger->recordCount(), before + 1);
  EXPECT_EQ(lastRecord()["payload"],
            Json::parse(R"({"price_native":101.0,"entered_price":101.0,"broker":"Avanza"})"));
  const Trade& trade = *ledger->records->state().trades().find(buyId);
  EXPECT_DOUBLE_EQ(trade.priceNative, 101);
  EXPECT_EQ(trade.broker, "Avanza");
  EXPECT_EQ(trade.tradeTime, "2024-03-04T09:00:00.000Z");
  // An edit also updates the remembered broker.
  EXPECT_EQ(ledger->prefs->get("last_broker"), "Avanza");
}

// The texts use the language's number format: "2,5" with a decimal comma in Swedish, and "1,234.5"
// with a group comma in English. The record check's message is passed through untranslated.
TEST_F(LogTradeTest, ErrorTextsFollowTheLanguage) {
  Language::instance().setPreference(QStringLiteral("sv"));
  EXPECT_EQ(LogTradeViewModel::textFor(TradeError::pickStock, 0, {}), QStringLiteral("Välj en aktie först."));
  EXPECT_EQ(LogTradeViewModel::textFor(TradeError::price, 0, {}), QStringLiteral("Ange en kurs över 0."));
  EXPECT_EQ(LogTradeViewModel::textFor(TradeError::oversell, 2.5, {}),
            QStringLiteral("Du äger 2,5. Du kan inte sälja fler än så."));
  EXPECT_EQ(LogTradeViewModel::textFor(TradeError::rejected, 0,
                                       "payload.broker: must be 0-64 printable characters"),
            QStringLiteral("Affären kan inte sparas: payload.broker: must be 0-64 printable characters"));
  // Language is a process-wide singleton, so the preference goes back to English for the tests
  // that follow.
  Language::instance().setPreference(QStringLiteral("en"));
  EXPECT_EQ(LogTradeViewModel::textFor(TradeError::oversell, 1234.5, {}),
            QStringLiteral("You own 1,234.5. You can't sell more than that."));
}

// ---- Searching ----

// Market data that answers searches after a delay chosen per text, so that answers can arrive in
// another order than the searches were started; the stand-in answers one request at a time.
class SlowSearchMarket final : public MarketData {
 public:
  // Delay per search text. Looking up a text with no entry inserts 0, so unlisted texts answer
  // after a zero-length sleep.
  std::map<std::string, int> delayMs;
  // Counts calls to search(), so tests can show that blank text never reaches the service.
  int searches = 0;

  // Everything except search answers at once with nothing, so only the search timing matters.
  QCoro::Task<void> init() override { co_return; }
  QCoro::Task<std::map<std::string, Quote>> quotes(std::vector<std::string>) override { co_return {}; }
  QCoro::Task<std::optional<Quote>> quote(std::string) override { co_return std::nullopt; }
  [[nodiscard]] std::optional<Quote> lastQuote(const std::string&) const override { return std::nullopt; }
  QCoro::Task<Series> series(std::string, PriceRange) override { co_return Series{}; }
  // Sleeps for the text's delay and then returns eight instruments named after the text, so a
  // result shows which search it came from.
  QCoro::Task<std::vector<Instrument>> search(std::string text) override {
    ++searches;
    const auto wait = std::chrono::milliseconds(delayMs[text]);
    co_await QCoro::sleepFor(wait);
    std::vector<Instrument> out;
    for (int i = 0; i < 8; ++i) {
      out.push_back(LogTradeViewModel::substituteInstrument(text + std::to_string(i), "SEK"));
    }
    co_return out;
  }
  QCoro::Task<std::optional<Instrument>> lookup(std::string) override { co_return std::nullopt; }
  [[nodiscard]] std::optional<Instrument> instrument(const std::string&) const override {
    return std::nullopt;
  }
  QCoro::Task<std::optional<double>> fx(std::string, std::string) override { co_return std::nullopt; }
  QCoro::Task<std::vector<Headline>> news(std::vector<std::string>) override { co_return {}; }
  QCoro::Task<std::vector<Headline>> marketNews() override { co_return {}; }
  [[nodiscard]] MarketStatus status(const std::string&, const QDateTime&) const override { return {}; }
  QCoro::Task<std::optional<CompanyReport>> report(std::string) override { co_return std::nullopt; }
  // Returned by reference, so it needs a member to refer to; it stays empty.
  [[nodiscard]] const std::vector<StockList>& lists() const override { return lists_; }

 private:
  std::vector<StockList> lists_;
};

// LatestSearch runs searches so that only the newest started one gives an answer.
TEST_F(LogTradeTest, OnlyTheNewestSearchAnswerCounts) {
  SlowSearchMarket slow;
  slow.delayMs = {{"VOL", 300}, {"VOLV", 10}};
  LatestSearch search(slow);
  // Started but not awaited, so its 300 ms wait is still running when the newer search begins.
  auto older = search.run(QStringLiteral("VOL"));
  // The text is trimmed before the search, which is why the results begin with VOLV0.
  const auto newer = run(search.run(QStringLiteral(" VOLV ")));
  ASSERT_TRUE(newer.value.has_value());
  ASSERT_TRUE(newer.value->has_value());
  EXPECT_EQ((**newer.value).found[0].ticker, "VOLV0");
  // The older answer arrives last and is dropped.
  const auto late = run(std::move(older));
  // The dropped answer still completes the task without an error; the inner optional is empty.
  ASSERT_TRUE(late.value.has_value());
  EXPECT_FALSE(late.value->has_value());
  // Blank text gives an empty list without asking.
  const auto blank = run(search.run(QStringLiteral("   "))).get();
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->found.empty());
  // Only VOL and VOLV reached the market; the blank search did not call it.
  EXPECT_EQ(slow.searches, 2);
}

// The slow answer for A comes after B's and is discarded. B's eight results are cut to the first
// six.
TEST_F(LogTradeTest, SearchKeepsSixResultsOfTheNewestAnswer) {
  SlowSearchMarket slow;
  slow.delayMs = {{"A", 200}, {"B", 5}};
  // Services put together by hand to swap in the slow market while keeping the ledger's other
  // services.
  TradeServices services{slow, *ledger->portfolio, *ledger->prefs, *ledger->records, ledger->clock};
  LogTradeViewModel vm(services);
  auto first = vm.search(QStringLiteral("A"));
  get(vm.search(QStringLiteral("B")));
  get(std::move(first));
  ASSERT_EQ(vm.searchResults().size(), 6u);
  EXPECT_EQ(vm.searchResults()[0].ticker, "B0");
  EXPECT_EQ(vm.searchResults()[5].ticker, "B5");
}

TEST_F(LogTradeTest, SearchOverTheQuoteServiceFindsByName) {
  auto vm = model();
  get(vm->search(QStringLiteral("volvo")));
  ASSERT_FALSE(vm->searchResults().empty());
  EXPECT_EQ(vm->searchResults()[0].ticker, "VOLV-B.ST");
  EXPECT_LE(vm->searchResults().size(), 6u);
}

// searchPending stays true until the newest search answers; older answers do not clear it.
TEST_F(LogTradeTest, SearchIsPendingUntilTheNewestAnswer) {
  SlowSearchMarket slow;
  slow.delayMs = {{"A", 150}, {"AB", 300}};
  TradeServices services{slow, *ledger->portfolio, *ledger->prefs, *ledger->records, ledger->clock};
  LogTradeViewModel vm(services);
  EXPECT_FALSE(vm.searchPending());
  auto first = vm.search(QStringLiteral("A"));
  EXPECT_TRUE(vm.searchPending());
  auto second = vm.search(QStringLiteral("AB"));
  // The older answer is dropped and says nothing: still waiting for the newest.
  get(std::move(first));
  EXPECT_TRUE(vm.searchPending());
  EXPECT_TRUE(vm.searchResults().empty());
  get(std::move(second));
  EXPECT_FALSE(vm.searchPending());
  EXPECT_EQ(vm.searchResults()[0].ticker, "AB0");
  EXPECT_FALSE(vm.searchUnreachable());
  // Blank text asks nothing and is answered at once.
  get(vm.search(QStringLiteral("  ")));
  EXPECT_FALSE(vm.searchPending());
}

// ---- Failures other than refusals ----

// Real failures: SQLite refusing writes to a database that became read-only, SQLite failing a
// statement, a refused record, anything else.
TEST_F(LogTradeTest, FailureTextsNameWhatWentWrong) {
  const std::string main = ledger->makePortfolio();
  // Runs work and returns whatever it threw, or null when nothing was thrown.
  const auto caught = [](const std::function<void()>& work) -> std::exception_ptr {
    try {
      work();
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  };
  // Gives the save and delete failure texts for a stored exception. Something that is not a
  // std::exception gives two empty strings.
  const auto texts = [](const std::exception_ptr& failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      return std::make_pair(LogTradeViewModel::failureText(e), LogTradeViewModel::deleteFailureText(e));
    }
    return std::make_pair(QString(), QString());
  };
  // The database refuses writes only between these two calls, so later steps can write again.
  ledger->refuseWrites();
  const std::exception_ptr readOnly =
      caught([&] { ledger->addTrade(main, "VOLV-B.ST", 1, 100, "2024-03-04T09:00:00.000Z"); });
  ledger->refuseWrites(false);
  const std::exception_ptr badStatement =
      caught([&] { ledger->db->db().exec("UPDATE no_such_table SET x = 1"); });
  const std::exception_ptr rejected = caught([&] {
    // A typed trade that the record log refuses to append, which gives a refusal exception rather
    // than a database one.
    ledger->records->append(testing::typedTrade(newId(ledger->clock.instant()), main, "VOLV-B.ST", 1, -5,
                                                "SEK", "2024-03-04T09:00:00.000Z"));
  });
  // An exception that is not from the database, whose message is shown in brackets.
  const std::exception_ptr other = std::make_exception_ptr(std::runtime_error("out of memory"));
  // Each step must really have thrown, or the texts checked below would come from empty
  // exceptions.
  ASSERT_TRUE(readOnly && badStatement && rejected);

  struct Case {
    const char* name;
    std::exception_ptr failure;
    QString language;
    QString saved;
    QString deleted;
  };
  const Case cases[] = {
      {"read-only", readOnly, QStringLiteral("en"),
       QStringLiteral("The trade wasn't saved: the database file is read-only."),
       QStringLiteral("The trade wasn't deleted: the database file is read-only.")},
      {"read-only, Swedish", readOnly, QStringLiteral("sv"),
       QStringLiteral("Affären sparades inte: databasfilen är skrivskyddad."),
       QStringLiteral("Affären togs inte bort: databasfilen är skrivskyddad.")},
      {"statement", badStatement, QStringLiteral("en"),
       QStringLiteral("The trade wasn't saved: the database could not be written to (SQL logic error)."),
       QStringLiteral("The trade wasn't deleted: the database could not be written to (SQL logic error).")},
      {"other, Swedish", other, QStringLiteral("sv"),
       QStringLiteral("Affären sparades inte: något gick fel (out of memory)."),
       QStringLiteral("Affären togs inte bort: något gick fel (out of memory).")},
  };
  for (const Case& c : cases) {
    // The preference is switched inside the loop, so texts are built in each case's language.
    Language::instance().setPreference(c.language);
    const auto [saved, deleted] = texts(c.failure);
    EXPECT_EQ(saved, c.saved) << c.name;
    EXPECT_EQ(deleted, c.deleted) << c.name;
  }
  Language::instance().setPreference(QStringLiteral("en"));
  // A refusal names its reason.
  EXPECT_TRUE(texts(rejected).second.startsWith(QStringLiteral("The trade wasn't deleted: payload.")))
      << texts(rejected).second.toStdString();
}

// A read-only database is not a refusal, so save() lets the exception out; the caller then reports
// it.
TEST_F(LogTradeTest, SaveIntoAReadOnlyDatabasePropagatesAndTheReportedFailureShowsUntilTheNextSave) {
  ledger->makePortfolio();
  auto vm = model();
  pick(*vm, "VOLV-B.ST");
  vm->setMarketPrice(false);
  const auto before = ledger->recordCount();
  ledger->refuseWrites();
  // Called with numbers directly, skipping the text parsing.
  const auto outcome = run(vm->save(QString(), 101.5, 3.0));
  ledger->refuseWrites(false);
  ASSERT_TRUE(outcome.error) << "a failure that is no refusal propagates";
  EXPECT_EQ(ledger->recordCount(), before);
  // saving() is reset even though the save threw.
  EXPECT_FALSE(vm->saving());
  try {
    std::rethrow_exception(outcome.error);
  } catch (const std::exception& e) {
    // reportFailure only sets the shown text: error() stays empty, as the next checks show.
    vm->reportFailure(e);
  }
  EXPECT_EQ(vm->errorText(), QStringLiteral("The trade wasn't saved: the database file is read-only."));
  EXPECT_FALSE(vm->error().has_value());
  // A validation failure replaces it; a saved trade clears everything.
  EXPECT_FALSE(save(*vm, QString(), "101,5", "0"));
  EXPECT_EQ(vm->errorText(), QStringLiteral("Enter a number of shares above 0."));
  try {
    throw std::runtime_error("x");
  } catch (const std::exception& e) {
    vm->reportFailure(e);
  }
  // A successful save clears both the refusal and the newer reported failure.
  EXPECT_TRUE(save(*vm, QString(), "101,5", "3"));
  EXPECT_TRUE(vm->errorText().isEmpty());
  EXPECT_EQ(ledger->recordCount(), before + 1);
}

// ---- The quote service out of reach ----

class OfflineTradeTest : public ::testing::Test {
 protected:
  // The ledger's market service points at a closed port, so every quote and search request fails.
  void SetUp() override { ledger = std::make_unique<TradeLedger>(testing::closedPort()); }

  std::unique_ptr<LogTradeViewModel> model() {
    return std::make_unique<LogTradeViewModel>(ledger->services());
  }

  std::unique_ptr<TradeLedger> ledger;
};

// Offline, a search reports the service unreachable but still lists matches from the built-in
// lists and the instrument cache, and the market price goes off because no quote can arrive.
TEST_F(OfflineTradeTest, SearchSaysSoAndOffersTheBuiltInListsAndKnownInstruments) {
  Instrument known = LogTradeViewModel::substituteInstrument("KNOWN.ST", "SEK");
  known.name = "Volvo Known Holding AB";
  ledger->instruments->put(known);
  auto vm = model();
  EXPECT_TRUE(vm->marketPrice());
  get(vm->search(QStringLiteral("volvo")));
  EXPECT_TRUE(vm->searchUnreachable());
  EXPECT_FALSE(vm->searchPending());
  std::vector<std::string> tickers;
  for (const Instrument& i : vm->searchResults()) tickers.push_back(i.ticker);
  EXPECT_NE(std::find(tickers.begin(), tickers.end(), "VOLV-B.ST"), tickers.end());
  EXPECT_NE(std::find(tickers.begin(), tickers.end(), "KNOWN.ST"), tickers.end());
  // No quote can come: the price is typed.
  EXPECT_FALSE(vm->marketPrice());
}

// Offline, text that reads as an exact ticker is traded as typed. Plain words, names, unknown
// suffixes and a ticker quoted in pence are not accepted.
TEST_F(OfflineTradeTest, AnExactTickerIsTradedAsTypedWithATypedPrice) {
  Instrument known = LogTradeViewModel::substituteInstrument("FUND.XX", "EUR");
  ledger->instruments->put(known);
  struct Case {
    const char* typed;
    const char* price;
    std::optional<std::string> ticker;  // none: not accepted
    std::string currency;
    std::optional<TradeError> error;
  };
  const Case cases[] = {
      {"SAAB-B.ST", "123,5", "SAAB-B.ST", "SEK", std::nullopt},
      {" aapl ", "170.25", "AAPL", "USD", std::nullopt},         // in a built-in list
      {"SINCH", "30", "SINCH", "USD", std::nullopt},             // capitals: a US listing
      {"sinch", "30", std::nullopt, "", TradeError::pickStock},  // a word: a name
      {"VOLVO", "30", std::nullopt, "", TradeError::pickStock},  // a known name
      {"novo-b.co", "900", "NOVO-B.CO", "DKK", std::nullopt},
      {"FUND.XX", "12", "FUND.XX", "EUR", std::nullopt},  // known, though its suffix is not
      {"XYZ.ZZ", "10", std::nullopt, "", TradeError::pickStock},
      {"BARC.L", "10", std::nullopt, "", TradeError::pickStock},  // quoted in pence
      {"Volvo B", "10", std::nullopt, "", TradeError::pickStock},
      {"SAAB-B.ST", "", std::nullopt, "", TradeError::price},
  };
  for (const Case& c : cases) {
    auto vm = model();
    get(vm->search(QString::fromUtf8(c.typed)));
    // Every case must take the offline path, or the typed-ticker rules would not apply.
    ASSERT_TRUE(vm->searchUnreachable()) << c.typed;
    const auto before = ledger->recordCount();
    // Ten shares each time. A blank price parses to nothing and is refused as price.
    const bool saved = run(vm->save(QString(), parseDecimal(QString::fromUtf8(c.price)), 10.0)).get();
    EXPECT_EQ(saved, c.ticker.has_value()) << c.typed;
    if (c.ticker) {
      const Trade trade = ledger->lastTrade().second;
      EXPECT_EQ(trade.ticker, *c.ticker) << c.typed;
      EXPECT_EQ(trade.nativeCurrency, c.currency) << c.typed;
      EXPECT_EQ(trade.priceSource, "typed") << c.typed;
      EXPECT_DOUBLE_EQ(trade.shares, 10) << c.typed;
      EXPECT_DOUBLE_EQ(trade.priceNative, *parseDecimal(QString::fromUtf8(c.price))) << c.typed;
    } else {
      EXPECT_EQ(vm->error(), c.error) << c.typed;
      EXPECT_EQ(ledger->recordCount(), before) << c.typed;
    }
  }
  // The first trade made the portfolio.
  ASSERT_TRUE(ledger->portfolio->selectedId());
}

// A ticker traded as typed is still limited to its holding of 10, and the sell is stored negative.
TEST_F(OfflineTradeTest, SellingATypedTickerIsLimitedToTheHolding) {
  const std::string main = ledger->makePortfolio();
  ledger->addTrade(main, "SAAB-B.ST", 10, 100, "2024-03-04T09:00:00.000Z");
  auto vm = model();
  // The side is set before the search, so the typed ticker is taken on the sell side.
  vm->setBuy(false);
  get(vm->search(QStringLiteral("SAAB-B.ST")));
  EXPECT_DOUBLE_EQ(vm->sellable(), 10);
  EXPECT_EQ(vm->tradeCurrency(), "SEK");
  EXPECT_FALSE(run(vm->save(QString(), 120.0, 12.0)).get());
  EXPECT_EQ(vm->errorText(), QStringLiteral("You own 10. You can't sell more than that."));
  EXPECT_TRUE(run(vm->save(QString(), 120.0, 4.0)).get());
  EXPECT_DOUBLE_EQ(ledger->lastTrade().second.shares, -4);
}

// While the service answers, a ticker it does not know is not taken as typed.
TEST_F(LogTradeTest, ATickerTheServiceDoesNotKnowIsNotTakenAsTyped) {
  auto vm = model();
  get(vm->search(QStringLiteral("ZZZZQ.ST")));
  EXPECT_FALSE(vm->searchUnreachable());
  EXPECT_FALSE(vm->typedInstrument());
  EXPECT_FALSE(run(vm->save(QString(), 10.0, 1.0)).get());
  EXPECT_EQ(vm->error(), TradeError::pickStock);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
