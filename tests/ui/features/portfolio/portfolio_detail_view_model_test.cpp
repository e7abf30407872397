// The portfolio detail window's logic over a real database and a quote-standin: the tab a route
// opens, the overview's figures, the pools and the tax as the editors change them, and the
// portfolio operations with their refusals.

#include "ui/features/portfolio/view_models/portfolio_detail_view_model.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <chrono>

#include "tests/ui/features/home/home_fixture.h"
#include "ui/core/format.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::run;

// Passed to the view model as its timer period; at one hour the timer does not fire during a test,
// so figures change only when a refresh is awaited.
constexpr std::chrono::milliseconds kNoTimer = std::chrono::hours(1);
// Locale used to build the expected formatMoney strings.
const QString kEn = QStringLiteral("en");

// Fixture with a real PortfolioViewModel over the device's market, prefs, records and clock, and a
// detail model on top of it that opens on the overview tab.
class PortfolioDetailViewModelTest : public testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    vm_ = std::make_unique<PortfolioViewModel>(device_->market, *device_->prefs, *device_->records,
                                               device_->clock, nullptr, kNoTimer);
    detail_ = std::make_unique<PortfolioDetailViewModel>(*vm_, DetailTab::overview);
  }
  void TearDown() override {
    // The detail model holds a reference to *vm_, so it is destroyed first.
    detail_.reset();
    vm_.reset();
    HomeTest::TearDown();
  }
  std::int64_t appended() { return device_->records->pendingCount(); }
  // The kinds of the last `n` records, oldest first.
  std::vector<std::string> lastKinds(int n) {
    // Reads newest first and inserts each kind at the front, so the result is oldest first.
    // Example: kinds A, B, C with n = 2 are read as C, B and returned as B, C.
    SQLite::Statement q(device_->db->db(), "SELECT kind FROM records ORDER BY pos DESC LIMIT ?");
    q.bind(1, n);
    std::vector<std::string> out;
    while (q.executeStep()) out.insert(out.begin(), q.getColumn(0).getString());
    return out;
  }

  std::unique_ptr<PortfolioViewModel> vm_;
  std::unique_ptr<PortfolioDetailViewModel> detail_;
};

// Only the exact lowercase "portfolios" opens that tab; a different case or a trailing space falls
// back to the overview.
TEST(PortfolioDetailTab, TheRouteOpensThePortfoliosTabOnlyWhenAskedExactly) {
  const std::vector<std::pair<QString, DetailTab>> cases = {
      {QStringLiteral("portfolios"), DetailTab::portfolios},
      {QString(), DetailTab::overview},
      {QStringLiteral("fees"), DetailTab::overview},
      {QStringLiteral("Portfolios"), DetailTab::overview},
      {QStringLiteral("portfolios "), DetailTab::overview},
  };
  for (const auto& [value, tab] : cases) {
    EXPECT_EQ(PortfolioDetailViewModel::tabFromQuery(value), tab) << value.toStdString();
  }
}

TEST_F(PortfolioDetailViewModelTest, TheOverviewSplitsValueAndCostByHoldingAndListsCurrencies) {
  // False both with no portfolio and with a portfolio that has no trades.
  EXPECT_FALSE(detail_->hasHoldings()) << "no portfolio yet";
  const std::string id = device_->portfolio("Main");
  EXPECT_FALSE(detail_->hasHoldings()) << "a portfolio without trades";
  device_->trade(id, "VOLV-B.ST", 10, 250, "SEK", "2024-03-01T09:30:00Z");
  // Selling 4 of the 10 leaves 6 shares; the realized gain is 4 × (300 − 250) = 200.
  device_->trade(id, "VOLV-B.ST", -4, 300, "SEK", "2024-03-04T09:30:00Z");
  device_->trade(id, "AAPL", 5, 170, "USD", "2024-03-02T15:30:00Z");
  get(vm_->refresh());
  ASSERT_TRUE(detail_->hasHoldings());
  const PortfolioFigures& f = *vm_->figures();

  const DetailRing value = detail_->valueRing();
  const DetailRing cost = detail_->costRing();
  // The rings follow the holdings' order, one slice per holding, and their totals equal the
  // portfolio's value and cost.
  ASSERT_EQ(value.values.size(), f.holdings.size());
  for (std::size_t i = 0; i < f.holdings.size(); ++i) {
    EXPECT_DOUBLE_EQ(value.values[i], f.holdings[i].valueRef());
    EXPECT_DOUBLE_EQ(cost.values[i], f.holdings[i].costRef());
  }
  EXPECT_DOUBLE_EQ(value.total, f.value());
  EXPECT_DOUBLE_EQ(cost.total, f.cost());
  EXPECT_TRUE(value.labels.contains(QStringLiteral("VOLV-B")));

  DetailKeyFigures key = detail_->keyFigures();
  EXPECT_EQ(key.currencies, QStringLiteral("SEK · USD"));
  EXPECT_DOUBLE_EQ(key.unrealized, f.value() - f.cost());
  EXPECT_DOUBLE_EQ(key.realized, 200) << "4 sold at 300 over an average of 250";
  EXPECT_FALSE(key.gainAfterTax) << "no tax set: no after-tax figures";
  EXPECT_FALSE(key.taxes);

  const auto rows = detail_->positions();
  ASSERT_EQ(rows.size(), 2u);
  double shares = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Holding& h = f.holdings[i];
    EXPECT_EQ(rows[i].ticker, h.ticker) << "holding order";
    // Each row's colour index is its position, matching the ring slice of the same holding.
    EXPECT_EQ(rows[i].colorIndex, static_cast<int>(i));
    const QString currency = QString::fromStdString(h.nativeCurrency);
    ASSERT_TRUE(h.price);
    EXPECT_EQ(rows[i].detail,
              QStringLiteral("avg %1 · last %2")
                  .arg(formatMoney(currency, kEn, h.avgCost()), formatMoney(currency, kEn, *h.price)));
    // The share is an unsigned percent; together the holdings' shares make 100 % of the value.
    EXPECT_FALSE(rows[i].share.startsWith(QLatin1Char('+')));
    EXPECT_TRUE(rows[i].share.endsWith(QLatin1Char('%')));
    shares += h.valueRef() / f.value() * 100;
  }
  EXPECT_NEAR(shares, 100, 1e-9);

  // With a tax the after-tax figures appear: the open gain less the tax on it.
  vm_->setTaxPct(30);
  key = detail_->keyFigures();
  ASSERT_TRUE(key.gainAfterTax && key.taxes);
  EXPECT_DOUBLE_EQ(*key.taxes, vm_->figures()->tax());
  EXPECT_DOUBLE_EQ(*key.gainAfterTax, vm_->figures()->openGain() - vm_->figures()->tax());
}

TEST_F(PortfolioDetailViewModelTest, APositionWithoutAPriceShowsADash) {
  const std::string id = device_->portfolio("Main");
  device_->trade(id, "VOLV-B.ST", 10, 250, "SEK");
  // No fetch has run: the holding has no price yet.
  const auto rows = detail_->positions();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].detail, QStringLiteral("avg kr\u00a0250.00 · last —"));
  // As the only holding it is 100.0 %. With no price, the value shown is 10 × 250 = 2,500, which
  // is its cost.
  EXPECT_EQ(rows[0].share, QStringLiteral("100.0%"));
  EXPECT_EQ(rows[0].value, QStringLiteral("kr\u00a02,500"));
}

// The pool editors' steps, each after the one before: typed text, the row, add or remove, and what
// the pool holds afterwards. Text that is not a number above 0 changes nothing.
TEST_F(PortfolioDetailViewModelTest, PoolEditsAddAndRemoveWithinTheLimits) {
  const std::string id = device_->portfolio("Main");
  device_->trade(id, "VOLV-B.ST", 10, 250, "SEK");
  using Row = PortfolioDetailViewModel::PoolRow;
  struct Step {
    const char* text;
    Row row;
    bool add;
    bool writes;
    PoolAmounts after;
    const char* summary;
  };
  // Worked through: 95 % plus 10 is capped at 100; fixed 200 minus 500 stops at 0; "12,5" reads as
  // 12.5; removing 100 % leaves only the fixed part; removing 12.5 empties the pool, shown as "—";
  // 0, empty, −5 and "ten" write nothing.
  const std::vector<Step> steps = {
      {"95", Row::percent, true, true, {0, 95}, "95 %"},
      {"10", Row::percent, true, true, {0, 100}, "100 %"},
      {"200", Row::fixed, true, true, {200, 100}, "kr\u00a0200 · 100 %"},
      {"500", Row::fixed, false, true, {0, 100}, "100 %"},
      {"12,5", Row::fixed, true, true, {12.5, 100}, "kr\u00a012.50 · 100 %"},
      {"100", Row::percent, false, true, {12.5, 0}, "kr\u00a012.50"},
      {"12.5", Row::fixed, false, true, {0, 0}, "—"},
      {"0", Row::fixed, true, false, {0, 0}, "—"},
      {"", Row::percent, true, false, {0, 0}, "—"},
      {"-5", Row::percent, true, false, {0, 0}, "—"},
      {"ten", Row::fixed, true, false, {0, 0}, "—"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    const std::int64_t before = appended();
    const DetailOutcome outcome = detail_->adjustPool("before", s.row, s.add, QString::fromUtf8(s.text));
    EXPECT_EQ(outcome.ok, s.writes);
    // Every accepted edit appends exactly one record; a refused one appends none and reports
    // changedNothing.
    EXPECT_EQ(appended(), before + (s.writes ? 1 : 0));
    if (!s.writes) {
      EXPECT_TRUE(outcome.changedNothing());
    }
    // No ticker was chosen, so the edits go to the first holding, VOLV-B.ST.
    EXPECT_EQ(vm_->pool(std::string("VOLV-B.ST"), "before"), s.after) << "the chosen holding's pool";
    EXPECT_EQ(detail_->poolSummary("before"), QString::fromUtf8(s.summary));
  }
  // In per-stock mode the portfolio-wide pool (nullopt) stays empty, and the "after" pool is still
  // "—".
  EXPECT_EQ(vm_->pool(std::nullopt, "before"), PoolAmounts{})
      << "per stock: the portfolio's own pool is untouched";
  EXPECT_EQ(detail_->poolSummary("after"), QStringLiteral("—"));
}

TEST_F(PortfolioDetailViewModelTest, TheChosenHoldingFallsBackToTheFirstAndTheWholePortfolioHasOneSet) {
  const std::string id = device_->portfolio("Main");
  const std::string other = device_->portfolio("Other");
  device_->trade(id, "VOLV-B.ST", 10, 250, "SEK");
  device_->trade(id, "AAPL", 1, 10, "USD");
  EXPECT_TRUE(detail_->showsPools());
  const auto tickers = detail_->feeTickers();
  ASSERT_EQ(tickers.size(), 2u);
  // With nothing chosen, the first fee ticker is used.
  EXPECT_EQ(detail_->chosenTicker(), tickers[0]) << "none chosen: the first";
  detail_->chooseTicker(tickers[1]);
  EXPECT_EQ(detail_->chosenTicker(), tickers[1]);
  EXPECT_EQ(detail_->poolTitle(), detail_->shortName(tickers[1]));
  detail_->adjustPool("after", PortfolioDetailViewModel::PoolRow::percent, true, QStringLiteral("2"));
  EXPECT_DOUBLE_EQ(vm_->pool(tickers[1], "after").pct, 2);

  // Once the chosen holding has left the portfolio, the first one is edited again.
  ASSERT_EQ(run(vm_->moveHoldings({tickers[1]}, other)).get(), 1);
  EXPECT_EQ(detail_->chosenTicker(), tickers[0]);

  const DetailOutcome global = detail_->setGlobalDeductions(true);
  EXPECT_TRUE(global.ok);
  EXPECT_TRUE(vm_->globalDeductions());
  // In whole-portfolio mode no ticker is chosen, and pool edits go to the portfolio's own pool.
  EXPECT_FALSE(detail_->chosenTicker());
  EXPECT_EQ(detail_->poolTitle(), QStringLiteral("One set for the whole portfolio"));
  detail_->adjustPool("before", PortfolioDetailViewModel::PoolRow::fixed, true, QStringLiteral("49"));
  EXPECT_EQ(vm_->pool(std::nullopt, "before"), (PoolAmounts{49, 0}));
  const std::int64_t before = appended();
  // Switching to the mode already set changes nothing and appends no record.
  EXPECT_TRUE(detail_->setGlobalDeductions(true).changedNothing()) << "already whole-portfolio";
  EXPECT_EQ(appended(), before);

  // Per stock without holdings there is nothing to set pools for.
  get(vm_->select(other));
  ASSERT_TRUE(detail_->setGlobalDeductions(false).changedNothing());
  get(vm_->select(id));
  // Moving the last holding out of Main leaves it with no holdings, so after switching back to per
  // stock no pools are shown.
  ASSERT_TRUE(run(vm_->moveHoldings({tickers[0]}, other)).get() == 1);
  detail_->setGlobalDeductions(false);
  EXPECT_FALSE(detail_->showsPools());
}

// What the tax editor's Save does with typed text; each row starts from the value the row before
// left (the first from 0).
TEST_F(PortfolioDetailViewModelTest, SavingTheTaxAcceptsZeroToAHundredOnly) {
  device_->portfolio("Main");
  // A tax of 0 is shown as an empty field, not as "0".
  EXPECT_EQ(detail_->taxFieldText(), QString()) << "0 shows as an empty field";
  struct Case {
    const char* typed;
    bool ok;
    double stored;
    const char* message;
  };
  // Worked through: "120", "-1", "abc" and "100.001" are refused and keep the previous value;
  // empty text saves 0; " 12,5% " is trimmed, its comma read as a decimal point and its sign
  // dropped; 33.333 is stored exactly but shown rounded to 33.33.
  const std::vector<Case> cases = {
      {"25 %", true, 25, "Tax set to 25 %"},
      {"120", false, 25, "Enter a percent from 0 to 100"},
      {"", true, 0, "Tax set to 0 %"},
      {" 12,5% ", true, 12.5, "Tax set to 12.5 %"},
      {"-1", false, 12.5, "Enter a percent from 0 to 100"},
      {"abc", false, 12.5, "Enter a percent from 0 to 100"},
      {"100.001", false, 12.5, "Enter a percent from 0 to 100"},
      {"100%", true, 100, "Tax set to 100 %"},
      {"0", true, 0, "Tax set to 0 %"},
      {"33.333", true, 33.333, "Tax set to 33.33 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::int64_t before = appended();
    const DetailOutcome outcome = detail_->saveTax(QString::fromUtf8(c.typed));
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.message, QString::fromUtf8(c.message));
    // Each accepted save appends one record.
    EXPECT_EQ(appended(), before + (c.ok ? 1 : 0)) << "a refused value stores nothing";
    EXPECT_DOUBLE_EQ(vm_->taxPct(), c.stored);
  }
  EXPECT_EQ(detail_->taxFieldText(), QStringLiteral("33.33"));
}

TEST_F(PortfolioDetailViewModelTest, TheTaxLineNeedsATaxAndFigures) {
  const std::string id = device_->portfolio("Main");
  // The tax line stays empty until both a tax and figures from a refresh exist.
  EXPECT_EQ(detail_->taxLine(), QString());
  device_->trade(id, "VOLV-B.ST", 10, 100, "SEK");
  get(vm_->refresh());
  EXPECT_EQ(detail_->taxLine(), QString()) << "no tax set";
  detail_->saveTax(QStringLiteral("30"));
  // The tax is formatted in SEK with no decimals.
  EXPECT_EQ(detail_->taxLine(), QStringLiteral("Tax on today's gain: ") +
                                    formatMoney(QStringLiteral("SEK"), kEn, vm_->figures()->tax(), 0));
}

TEST_F(PortfolioDetailViewModelTest, PortfoliosAreCountedCreatedRenamedAndKeptAtLeastOne) {
  const std::string main = device_->portfolio("Main");
  device_->trade(main, "VOLV-B.ST", 10, 250, "SEK");
  device_->trade(main, "AAPL", 2, 170, "USD");
  device_->trade(main, "ERIC-B.ST", 5, 60, "SEK");
  device_->trade(main, "ERIC-B.ST", -5, 65, "SEK", "2024-03-02T09:30:00Z");
  auto rows = detail_->portfolioRows();
  ASSERT_EQ(rows.size(), 1u);
  // ERIC-B.ST was bought 5 and sold 5, so it is not counted; the two remaining holdings are.
  EXPECT_EQ(rows[0].holdingsText, QStringLiteral("2 holdings")) << "a sold-out position does not count";
  EXPECT_TRUE(rows[0].selected);
  // With a single portfolio it cannot be deleted, and holdings cannot be moved because there is no
  // target.
  EXPECT_FALSE(detail_->canDelete());
  EXPECT_FALSE(detail_->canMove()) << "nowhere to move to";

  std::int64_t before = appended();
  // The refusal explains itself and appends no record.
  EXPECT_EQ(detail_->remove(main).message, QStringLiteral("You need at least one portfolio."));
  EXPECT_EQ(appended(), before);

  EXPECT_TRUE(get(detail_->create(QStringLiteral("  Trading  "))).ok);
  rows = detail_->portfolioRows();
  ASSERT_EQ(rows.size(), 2u);
  // Surrounding spaces are trimmed, and the new portfolio is not selected.
  EXPECT_EQ(rows[1].name, QStringLiteral("Trading")) << "trimmed";
  EXPECT_FALSE(rows[1].selected) << "creating does not select";
  EXPECT_EQ(rows[1].holdingsText, QStringLiteral("0 holdings"));
  EXPECT_TRUE(detail_->canDelete());
  EXPECT_TRUE(detail_->canMove());

  device_->trade(rows[1].id, "SAND.ST", 3, 200, "SEK");
  // A single holding uses the singular "holding".
  EXPECT_EQ(detail_->portfolioRows()[1].holdingsText, QStringLiteral("1 holding"));

  // Names the dialog will not save, and a rename to the same name, append nothing.
  before = appended();
  // Refused: the current name, the same name with spaces, blanks, the empty string and 65
  // characters, one more than the 64 allowed.
  for (const QString& name : {QStringLiteral("Main"), QStringLiteral("  Main "), QStringLiteral("   "),
                              QString(), QString(65, QLatin1Char('x'))}) {
    EXPECT_TRUE(detail_->rename(main, name).changedNothing()) << name.toStdString();
  }
  EXPECT_TRUE(get(detail_->create(QStringLiteral(" "))).changedNothing());
  EXPECT_EQ(appended(), before);
  EXPECT_TRUE(detail_->rename(main, QString(64, QLatin1Char('y'))).ok) << "64 characters are allowed";
  EXPECT_EQ(detail_->nameOf(main), QString(64, QLatin1Char('y')));

  // A name the record check refuses is reported, not lost.
  before = appended();
  // A control character gets past the dialog's checks but is refused when saving; the message
  // keeps the prefix and no record is appended.
  const DetailOutcome refused = detail_->rename(main, QStringLiteral("Bad\u0007name"));
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.message.startsWith(QStringLiteral("Couldn't save: "))) << refused.message.toStdString();
  EXPECT_EQ(appended(), before);

  EXPECT_TRUE(detail_->remove(main).ok);
  ASSERT_EQ(detail_->portfolioRows().size(), 1u);
  // After the delete, the remaining portfolio becomes the selected one and cannot be deleted.
  EXPECT_TRUE(detail_->portfolioRows()[0].selected) << "the one left is selected";
  EXPECT_FALSE(detail_->canDelete());
}

TEST_F(PortfolioDetailViewModelTest, MovingAHoldingMovesEveryTradeInTimeOrder) {
  const std::string from = device_->portfolio("From");
  const std::string to = device_->portfolio("Long term");
  // The trades are added out of time order (03-03, 03-01, 03-02) and come to 5 + 10 − 3 = 12
  // shares.
  device_->trade(from, "VOLV-B.ST", 5, 260, "SEK", "2024-03-03T09:30:00Z");
  device_->trade(from, "VOLV-B.ST", 10, 250, "SEK", "2024-03-01T09:30:00Z");
  device_->trade(from, "VOLV-B.ST", -3, 270, "SEK", "2024-03-02T09:30:00Z");
  device_->trade(from, "AAPL", 1, 170, "USD");
  const auto candidates = detail_->moveCandidates();
  ASSERT_EQ(candidates.size(), 2u);
  const auto targets = detail_->moveTargets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].id, to);
  for (const MoveCandidate& c : candidates) {
    if (c.ticker == "VOLV-B.ST") {
      EXPECT_EQ(c.sharesText, QStringLiteral("12 sh"));
    }
  }

  std::int64_t before = appended();
  // An empty choice and an unknown target both change nothing and append no record.
  EXPECT_TRUE(get(detail_->move({}, to)).changedNothing()) << "nothing chosen";
  EXPECT_TRUE(get(detail_->move({"VOLV-B.ST"}, "f0000000-0000-7000-8000-000000000000")).changedNothing())
      << "not a live portfolio";
  EXPECT_EQ(appended(), before);

  const DetailOutcome outcome = get(detail_->move({"VOLV-B.ST"}, to));
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.message, QStringLiteral("Moved 1 to Long term"));
  // Once the move has completed, moving() is false again.
  EXPECT_FALSE(detail_->moving());
  EXPECT_EQ(appended(), before + 6);
  // Each of the three trades is voided and then added again in the target, one pair at a time.
  EXPECT_EQ(lastKinds(6), (std::vector<std::string>{"trade.void", "trade.add", "trade.void", "trade.add",
                                                    "trade.void", "trade.add"}));
  EXPECT_FALSE(vm_->holding("VOLV-B.ST"));
  get(vm_->select(to));
  // In the target, the copies are listed in time order (10 on 03-01, −3 on 03-02, 5 on 03-03), not
  // in the order they were added.
  const auto rows = vm_->tradeRowsFor("VOLV-B.ST");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_DOUBLE_EQ(rows[0].shares, 10);
  EXPECT_DOUBLE_EQ(rows[1].shares, -3);
  EXPECT_DOUBLE_EQ(rows[2].shares, 5);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
