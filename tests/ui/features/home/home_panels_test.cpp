// The portfolio and positions panels as the main window shows them, over a real database and a
// quote-standin: what they show before and after trades and prices, and where their clicks lead.

#include <gtest/gtest.h>

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidgetAction>
#include <cmath>

#include "app/vantory_app.h"
#include "tests/ui/features/app_window_fixture.h"
#include "ui/core/colors.h"
#include "ui/core/format.h"
#include "ui/core/kit/fit_text.h"
#include "ui/core/router.h"
#include "ui/features/home/views/pc_portfolio_panel.h"
#include "ui/features/home/views/pc_positions_panel.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::run;

// Expected texts are built with the same format helpers in this language, so tests compare
// formatting results rather than hand-typed amounts.
const QString kEn = QStringLiteral("en");

class HomePanelsTest : public testing::AppWindowTest {
 protected:
  // Builds on the window fixture and keeps the two panels it finds in that window, so each test
  // drives them directly.
  void SetUp() override {
    AppWindowTest::SetUp();
    // A fatal failure in the base setup leaves no window to search, so the lookups below are
    // skipped.
    if (HasFatalFailure()) return;
    portfolioPanel_ = root_->findChild<PcPortfolioPanel*>();
    positionsPanel_ = root_->findChild<PcPositionsPanel*>();
    ASSERT_NE(portfolioPanel_, nullptr);
    ASSERT_NE(positionsPanel_, nullptr);
  }
  void TearDown() override { AppWindowTest::TearDown(); }

  PcPortfolioPanel* portfolioPanel_ = nullptr;
  PcPositionsPanel* positionsPanel_ = nullptr;
};

TEST_F(HomePanelsTest, ABuyShowsItsCardAndTheAllocation) {
  // With no portfolio yet, both panels show their empty states and the switcher a generic label,
  // which becomes the portfolio's name once one exists.
  EXPECT_TRUE(positionsPanel_->showsEmpty());
  EXPECT_TRUE(portfolioPanel_->showsInvitation());
  EXPECT_EQ(portfolioPanel_->switcherText(), QStringLiteral("Portfolio"));

  PortfolioViewModel* vm = app_->portfolio();
  // run(...).get() waits for the task, so the portfolio exists before the trade below refers to
  // it.
  const std::string id = run(vm->ensurePortfolio()).get();
  EXPECT_EQ(portfolioPanel_->switcherText(), QStringLiteral("Main"));
  // The trade goes straight into the records, not through the view model; the card count checked
  // next shows the panels follow the records without a refresh.
  device_->trade(id, "VOLV-B.ST", 10, 250.5, "SEK", "2024-03-01T09:30:00Z");

  // Before its price arrives the holding is valued at what it cost.
  ASSERT_FALSE(positionsPanel_->showsEmpty());
  ASSERT_EQ(positionsPanel_->cardCount(), 1);
  PositionCard* card = positionsPanel_->card(0);
  // The price may already have come back by now; only without a quote is the card expected to
  // value the holding at its cost, with a zero gain drawn in the gain colour.
  if (!vm->quote("VOLV-B.ST")) {
    EXPECT_EQ(card->text(QStringLiteral("current")), card->text(QStringLiteral("avgBuy")));
    EXPECT_EQ(card->text(QStringLiteral("gain")), QStringLiteral("kr\u00a00.00 (0.00%)"));
    EXPECT_EQ(card->color(QStringLiteral("gain")), vantoryColors().gain);
  }

  // Worked figures: buys of 10 at 250.5 and 5 at 262 cost 3815 for 15 shares, an average of
  // 254.33; the sale of 3 at 270 leaves 12 held and moves neither the average nor the latest buy.
  device_->trade(id, "VOLV-B.ST", 5, 262, "SEK", "2024-03-04T09:30:00Z");
  device_->trade(id, "VOLV-B.ST", -3, 270, "SEK", "2024-03-05T09:30:00Z");
  get(vm->refresh());
  ASSERT_EQ(positionsPanel_->cardCount(), 1);
  card = positionsPanel_->card(0);
  const auto quote = vm->quote("VOLV-B.ST");
  ASSERT_TRUE(quote);
  EXPECT_EQ(card->text(QStringLiteral("symbol")), QStringLiteral("VOLV-B"));
  EXPECT_EQ(card->text(QStringLiteral("latestBuy")), QStringLiteral("kr\u00a0262.00"))
      << "the sale is not a buy";
  EXPECT_EQ(card->text(QStringLiteral("avgBuy")), QStringLiteral("kr\u00a0254.33"));
  EXPECT_EQ(card->text(QStringLiteral("current")), formatMoney(QStringLiteral("SEK"), kEn, quote->price));
  // The gain is the quoted price less the average buy, over the 12 shares still held.
  const double gain = (quote->price - (10 * 250.5 + 5 * 262) / 15) * 12;
  const QString expectedGain = formatSignedMoney(gain, QStringLiteral("SEK"), kEn) + QStringLiteral(" (") +
                               formatPct(vm->holding("VOLV-B.ST")->returnPct(), kEn) + QStringLiteral(")");
  EXPECT_EQ(card->text(QStringLiteral("gain")), expectedGain);

  const PortfolioFigures& f = *vm->figures();
  EXPECT_FALSE(portfolioPanel_->showsInvitation());
  // The centre shows the effective value with no decimals.
  EXPECT_EQ(portfolioPanel_->centreText(), formatMoney(QStringLiteral("SEK"), kEn, f.effectiveValue(), 0));
  ASSERT_EQ(portfolioPanel_->slices().size(), 1u);
  // One holding fills the whole ring, so its single legend row ends in 100%.
  EXPECT_DOUBLE_EQ(portfolioPanel_->slices()[0].share, 1.0);
  ASSERT_EQ(portfolioPanel_->legendTexts().size(), 1);
  EXPECT_TRUE(portfolioPanel_->legendTexts()[0].endsWith(QStringLiteral(" 100%")));
  const double g = f.effectiveValue() - f.cost();
  EXPECT_EQ(portfolioPanel_->totalGainText(), formatSignedMoney(g, QStringLiteral("SEK"), kEn) +
                                                  QStringLiteral(" (") + formatPct(g / f.cost() * 100, kEn) +
                                                  QStringLiteral(")"));
  // A gain of exactly zero is drawn in the gain colour.
  EXPECT_EQ(portfolioPanel_->totalGainColor(), g >= 0 ? vantoryColors().gain : vantoryColors().loss);
}

// A list far longer than the panel makes the cards in view and a little below, the others as they
// are scrolled to; it scrolls as far from the start as with every card made, and each card lands
// under the one before, in the order of the holdings.
TEST_F(HomePanelsTest, LongListMakesCardsAsTheyAreScrolledTo) {
  PortfolioViewModel* vm = app_->portfolio();
  const std::string id = run(vm->ensurePortfolio()).get();
  // Share counts of 1 to 24 at one price give each holding a different cost.
  constexpr int kHoldings = 24;
  std::vector<RecordDraft> buys;
  for (int i = 0; i < kHoldings; ++i) {
    buys.push_back(testing::typedTrade(newId(device_->clock.instant()), id, "T" + std::to_string(i) + ".ST",
                                       1 + i, 100, "SEK", "2024-03-01T09:30:00Z"));
  }
  // All buys go in as one append; processing events lets the panels rebuild before they are
  // counted.
  device_->records->appendAll(buys);
  QCoreApplication::processEvents();
  ASSERT_EQ(positionsPanel_->cardCount(), kHoldings);
  // Cards exist for every holding, but only some have been placed, since the rest lie far below
  // the view.
  EXPECT_GT(positionsPanel_->placedCardCount(), 0);
  EXPECT_LT(positionsPanel_->placedCardCount(), kHoldings);
  auto* scroll = positionsPanel_->findChild<QScrollArea*>(QStringLiteral("positionsScroll"));
  ASSERT_NE(scroll, nullptr);
  QScrollBar* bar = scroll->verticalScrollBar();
  // Taken before any scrolling, so the check below can show that placing more cards leaves the
  // range unchanged.
  const int range = bar->maximum();
  ASSERT_GT(range, 0);
  // Pages down until the bar sits at its maximum, processing events each step so cards coming into
  // reach are placed; a growing maximum would keep the loop going.
  while (bar->value() < bar->maximum()) {
    bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(positionsPanel_->placedCardCount(), kHoldings);
  EXPECT_EQ(bar->maximum(), range);
  const std::vector<Holding>& holdings = vm->figures()->holdings;
  int previousTop = -1;
  for (int i = 0; i < kHoldings; ++i) {
    PositionCard* card = positionsPanel_->card(i);
    EXPECT_EQ(card->ticker(), holdings[static_cast<std::size_t>(i)].ticker) << i;
    EXPECT_TRUE(card->isVisible()) << i;
    // Strictly rising tops mean each card sits below the one before, in the order of the holdings.
    EXPECT_GT(card->geometry().top(), previousTop) << i;
    previousTop = card->geometry().top();
  }
  // The last card is in view at the bottom, written with its holding's figures.
  EXPECT_FALSE(positionsPanel_->card(kHoldings - 1)->visibleRegion().isEmpty());
  // Every buy was at 100, so the last card's average must read as the average worked out for the
  // last holding.
  EXPECT_EQ(positionsPanel_->card(kHoldings - 1)->text(QStringLiteral("avgBuy")),
            formatMoney(QStringLiteral("SEK"), kEn, positionFigures(holdings.back()).avgBuy));

  // The legend beside the ring likewise: its rows as far as seen, the others when scrolled to or
  // read, and the same scroll range either way.
  EXPECT_GT(portfolioPanel_->placedLegendRows(), 0);
  EXPECT_LT(portfolioPanel_->placedLegendRows(), kHoldings);
  QScrollBar* legendBar = portfolioPanel_->legendScroll()->verticalScrollBar();
  const int legendRange = legendBar->maximum();
  ASSERT_GT(legendRange, 0);
  // One page down brings some more rows into reach; reading legendTexts below then places the
  // rest, as placedLegendRows shows.
  legendBar->setValue(legendBar->pageStep());
  QCoreApplication::processEvents();
  const QStringList legend = portfolioPanel_->legendTexts();
  EXPECT_EQ(portfolioPanel_->placedLegendRows(), kHoldings);
  // Another pass of events lets any relayout from the newly placed rows settle before the range is
  // compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(legendBar->maximum(), legendRange);
  ASSERT_EQ(legend.size(), kHoldings);
  const std::vector<PortfolioSlice>& slices = portfolioPanel_->slices();
  for (int i = 0; i < kHoldings; ++i) {
    const PortfolioSlice& slice = slices[static_cast<std::size_t>(i)];
    // Each row reads the slice name, a space and the share as a whole percent: a share of 0.0667
    // gives round(6.67) = 7, so "7%".
    EXPECT_EQ(legend[i], slice.name + QStringLiteral(" ") +
                             formatNumber(kEn, std::round(slice.share * 100), 0) + QStringLiteral("%"))
        << i;
  }
}

// A list longer than the panel: each card stays with its holding when the order changes, and a card
// out of view shows its holding's new figures once it is scrolled into view and painted.
TEST_F(HomePanelsTest, CardsFollowTheirHoldingsThroughALongList) {
  PortfolioViewModel* vm = app_->portfolio();
  const std::string id = run(vm->ensurePortfolio()).get();
  const char* tickers[] = {"VOLV-B.ST", "ERIC-B.ST", "HM-B.ST",   "SAND.ST",     "ABB.ST",   "ATCO-A.ST",
                           "INVE-B.ST", "SEB-A.ST",  "SWED-A.ST", "ESSITY-B.ST", "TELIA.ST", "NDA-SE.ST"};
  // Shares of 10 to 21 at one price; shares++ gives each ticker one more than the one before.
  double shares = 10;
  for (const char* t : tickers) device_->trade(id, t, shares++, 100, "SEK");
  get(vm->refresh());
  QCoreApplication::processEvents();
  ASSERT_EQ(positionsPanel_->cardCount(), 12);
  auto* scroll = positionsPanel_->findChild<QScrollArea*>(QStringLiteral("positionsScroll"));
  ASSERT_NE(scroll, nullptr);
  // The card that is meant to move starts off screen.
  ASSERT_TRUE(positionsPanel_->card(11)->visibleRegion().isEmpty()) << "the last card starts out of view";

  // The smallest holding grows to the largest: its card moves to the top.
  PositionCard* smallest = positionsPanel_->card(11);
  const std::string grown = smallest->ticker();
  // 100000 more shares make this holding far the largest.
  device_->trade(id, grown, 100000, 100, "SEK", "2024-03-02T09:30:00Z");
  get(vm->refresh());
  ASSERT_EQ(positionsPanel_->cardCount(), 12);
  // Pointer equality: the same card object moved to the top rather than a new card being made for
  // it.
  EXPECT_EQ(positionsPanel_->card(0), smallest);
  EXPECT_EQ(positionsPanel_->card(0)->ticker(), grown);

  // Every average moves; each card, scrolled into view and painted, shows its holding's.
  for (const char* t : tickers) device_->trade(id, t, 1, 900, "SEK", "2024-03-03T09:30:00Z");
  get(vm->refresh());
  // One more share at 900 moves every average: a holding of 11 at 100 goes to (1100 + 900) / 12 =
  // 166.67; processing events lets the cards take the new figures.
  QCoreApplication::processEvents();
  const std::vector<Holding>& holdings = vm->figures()->holdings;
  ASSERT_EQ(holdings.size(), 12u);
  for (int i = 0; i < positionsPanel_->cardCount(); ++i) {
    PositionCard* card = positionsPanel_->card(i);
    const Holding& h = holdings[static_cast<std::size_t>(i)];
    ASSERT_EQ(card->ticker(), h.ticker) << i;
    // Scrolls the card into view; only then, and after the repaint below, are its FitText values
    // expected to carry the new average.
    scroll->ensureWidgetVisible(card);
    QCoreApplication::processEvents();
    ASSERT_FALSE(card->visibleRegion().isEmpty()) << h.ticker;
    // Paints at once, so the texts read next are the ones a paint produced.
    card->repaint();
    QStringList painted;
    for (const FitText* value : card->findChildren<FitText*>()) painted << value->text();
    EXPECT_TRUE(painted.contains(formatMoney(QStringLiteral("SEK"), kEn, positionFigures(h).avgBuy)))
        << h.ticker << ": " << painted.join(QStringLiteral(" | ")).toStdString();
  }
}

TEST_F(HomePanelsTest, ClicksOpenTheStockTheDetailAndThePortfolios) {
  PortfolioViewModel* vm = app_->portfolio();
  const std::string id = run(vm->ensurePortfolio()).get();
  device_->trade(id, "VOLV-B.ST", 10, 250, "SEK");
  ASSERT_EQ(positionsPanel_->cardCount(), 1);
  Router* router = app_->router();

  // Each click is checked against the router's location, and going back to /home between clicks
  // makes each one start from the home page.
  QTest::mouseClick(positionsPanel_->card(0), Qt::LeftButton);
  EXPECT_EQ(router->location(), QStringLiteral("/home/stock/VOLV-B.ST"));
  router->go(QStringLiteral("/home"));
  QTest::mouseClick(portfolioPanel_->detailButton(), Qt::LeftButton);
  EXPECT_EQ(router->location(), QStringLiteral("/home/portfolio"));
  router->go(QStringLiteral("/home"));
  QTest::mouseClick(portfolioPanel_->manageButton(), Qt::LeftButton);
  EXPECT_EQ(router->location(), QStringLiteral("/home/portfolio?tab=portfolios"));
}

TEST_F(HomePanelsTest, TheSwitcherSelectsAnotherPortfolio) {
  PortfolioViewModel* vm = app_->portfolio();
  const std::string main = run(vm->ensurePortfolio()).get();
  device_->trade(main, "VOLV-B.ST", 10, 250, "SEK");
  // Made through the records, so the view model keeps Main selected.
  const std::string trading = device_->portfolio("Trading");
  EXPECT_EQ(vm->selectedId(), main);

  QTest::mouseClick(portfolioPanel_->switcherButton(), Qt::LeftButton);
  QMenu* menu = portfolioPanel_->menu();
  ASSERT_NE(menu, nullptr);
  // The menu is a popup window; it must be shown before its rows can take a click.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Main"));
  EXPECT_EQ(actions[1]->text(), QStringLiteral("Trading"));
  EXPECT_GE(menu->width(), 190);
  EXPECT_LE(menu->width(), 280);
  // Each entry is a QWidgetAction whose row widget takes the click; the cast relies on that.
  QWidget* row = static_cast<QWidgetAction*>(actions[1])->defaultWidget();
  QTest::mouseClick(row, Qt::LeftButton);

  EXPECT_EQ(vm->selectedId(), trading);
  // The choice is also stored in prefs under selected_portfolio.
  EXPECT_EQ(device_->prefs->get("selected_portfolio"), trading);
  EXPECT_EQ(portfolioPanel_->switcherText(), QStringLiteral("Trading"));
  // Trading has no trades, so both panels fall back to their empty states.
  EXPECT_TRUE(portfolioPanel_->showsInvitation());
  EXPECT_TRUE(positionsPanel_->showsEmpty());
}

// ---------------------------------------------------------------------------------------------
// The ring's wedges, from hand-made figures.

Holding holdingWorth(const std::string& ticker, double value) {
  // One bought row of a single share at value, priced at value, so worth and cost both equal
  // value.
  Holding h;
  h.ticker = ticker;
  h.nativeCurrency = "SEK";
  TradeRow row;
  row.shares = 1;
  row.price = value;
  row.heldAfter = 1;
  row.costAfter = value;
  row.avgAfterBuy = value;
  h.rows.push_back(row);
  h.price = value;
  return h;
}

// globalBefore carries the deduction that the slices take off the holdings, as the cases below
// show.
PortfolioFigures figuresOf(const std::vector<double>& values, double deducted) {
  PortfolioFigures f;
  f.refCurrency = "SEK";
  f.global = true;
  f.globalBefore = deducted;
  for (std::size_t i = 0; i < values.size(); ++i)
    f.holdings.push_back(holdingWorth("T" + std::to_string(i), values[i]));
  return f;
}

// Slice names are the tickers themselves: T0, T1 and so on.
QString nameOf(const std::string& ticker) {
  return QString::fromStdString(ticker);
}

// While the service fails, the portfolio panel says since when its prices are.
TEST_F(HomePanelsTest, FailingQuotesShowHowOldThePricesAre) {
  // The portfolio comes from the records, and the refresh fetches a first quote while the standin
  // still answers.
  const std::string id = device_->portfolio("Main");
  device_->trade(id, "VOLV-B.ST", 10, 250, "SEK");
  PortfolioViewModel* vm = app_->portfolio();
  get(vm->refresh());
  const auto before = vm->quote("VOLV-B.ST");
  ASSERT_TRUE(before);
  EXPECT_TRUE(portfolioPanel_->staleText().isEmpty());

  // Ten minutes on, so a fresh quote would carry a later time than the one expected below.
  device_->clock.advance(10 * 60 * 1000);
  // Both quote paths answer 503 from here on, so the refresh keeps the earlier quote.
  standin_->fault({{"path", "/v7/"}, {"status", 503}, {"times", -1}});
  standin_->fault({{"path", "/v8/"}, {"status", 503}, {"times", -1}});
  get(vm->refresh());
  // The stale line shows the time of the last good fetch, in local time as hours and minutes.
  const QString time = formatSkeleton(before->fetchedAt.toLocalTime(), QStringLiteral("Hm"), kEn);
  EXPECT_EQ(portfolioPanel_->staleText(), QStringLiteral("Prices as of %1; couldn't update").arg(time));
}

TEST(PortfolioSlices, DeductionsShrinkTheHoldingsAndShowAsTheirOwnWedge) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double deducted;
    std::vector<double> shares;  // the last is "After deduction" when there is one more than values
  };
  // Worked shares: 600 and 400 give 0.6 and 0.4. A deduction of 6 from 10000 leaves 0.9994 plus a
  // 0.0006 wedge, while 4 leaves 0.9996 and no wedge, so the cut-off lies between. 900 taken from
  // a value of 400 leaves the holdings at 0 and the wedge at the whole ring.
  const std::vector<Case> cases = {
      {"no deduction", {600, 400}, 0, {0.6, 0.4}},
      {"d = 0.0004: no wedge", {10000}, 4, {0.9996}},
      {"d = 0.0006: a wedge", {10000}, 6, {0.9994, 0.0006}},
      {"deductions above the value: d = 1", {300, 100}, 900, {0, 0, 1}},
      {"worth nothing: no wedges", {0}, 0, {}},
  };
  for (const Case& c : cases) {
    const auto slices = portfolioSlices(figuresOf(c.values, c.deducted), nameOf);
    ASSERT_EQ(slices.size(), c.shares.size()) << c.name;
    for (std::size_t i = 0; i < slices.size(); ++i)
      EXPECT_NEAR(slices[i].share, c.shares[i], 1e-12) << c.name;
    // One slice more than values means the deduction wedge is present: it carries colour index -1,
    // the loss colour and its own name.
    if (slices.size() > c.values.size()) {
      EXPECT_EQ(slices.back().colorIndex, -1) << c.name;
      EXPECT_EQ(slices.back().color(), vantoryColors().loss) << c.name;
      EXPECT_EQ(slices.back().name, QStringLiteral("After deduction")) << c.name;
    }
  }
}

TEST(PortfolioSlices, TheNinthHoldingTakesTheSecondColour) {
  // Nine equal holdings; the ninth slice, index 8, is expected to take chartColors()[1].
  const auto slices = portfolioSlices(figuresOf(std::vector<double>(9, 100), 0), nameOf);
  ASSERT_EQ(slices.size(), 9u);
  EXPECT_EQ(slices[8].color(), chartColors()[1]);
  EXPECT_EQ(slices[8].name, QStringLiteral("T8"));
}

TEST(PortfolioSlices, TotalGainAgainstCost) {
  PortfolioFigures f = figuresOf({1000}, 0);
  // Cost 1000 and worth 1100 give 100 and 10%.
  f.holdings[0].price = 1100;  // cost 1000, worth 1100
  EXPECT_DOUBLE_EQ(totalGain(f).amount, 100);
  EXPECT_DOUBLE_EQ(totalGain(f).pct, 10);
  // Taking 100 of deductions off the value leaves 1100 - 100 - 1000 = 0.
  f.globalBefore = 100;  // deductions come off the value
  EXPECT_DOUBLE_EQ(totalGain(f).amount, 0);
  EXPECT_EQ(formatSignedMoney(totalGain(f).amount, QStringLiteral("SEK"), kEn),
            QStringLiteral("kr\u00a00.00"))
      << "a gain of exactly 0 has no sign";
  // With no holdings the cost is zero, and the percentage is 0 rather than a division by zero.
  EXPECT_DOUBLE_EQ(totalGain(figuresOf({}, 0)).pct, 0) << "no cost: 0 %";
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
