// The tray's figures from the shared portfolio view model, with prices from a quote-standin.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/features/home/home_fixture.h"
#include "ui/core/format.h"
#include "ui/desktop/tray_summary.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

class TraySummaryTest : public testing::HomeTest {
 protected:
  // The view model is built over the fixture's device, after the base set-up has made that device.
  void SetUp() override {
    HomeTest::SetUp();
    vm_ = std::make_unique<PortfolioViewModel>(device_->market, *device_->prefs, *device_->records,
                                               device_->clock);
  }
  void TearDown() override {
    // Reset before the base tear-down, so the view model is gone before the device parts it was
    // built over.
    vm_.reset();
    HomeTest::TearDown();
  }
  std::unique_ptr<PortfolioViewModel> vm_;
};

TEST_F(TraySummaryTest, NoneWithoutAPortfolioAndZeroWithoutHoldings) {
  // With no portfolio yet there is no summary at all.
  EXPECT_FALSE(traySummary(*vm_, QStringLiteral("en")).has_value());
  testing::run(vm_->ensurePortfolio()).get();
  const std::optional<TraySummary> empty = traySummary(*vm_, QStringLiteral("en"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->name, QStringLiteral("Main"));
  EXPECT_EQ(empty->value, formatMoney(QStringLiteral("SEK"), QStringLiteral("en"), 0, 0));
  // An empty portfolio still gives a summary with a zero value, but none of the optional figures.
  EXPECT_FALSE(empty->day || empty->best || empty->worst || empty->market);
}

// One holding is the best of the day and there is no worst; with two, the higher change is the best.
TEST_F(TraySummaryTest, BestAndWorstByTodaysChange) {
  const std::string id = testing::run(vm_->ensurePortfolio()).get();
  device_->trade(id, "VOLV-B.ST", 10, 250.5, "SEK");
  testing::run(vm_->refresh()).get();
  const Holding volvo = *vm_->holding("VOLV-B.ST");
  // The checks below need a day change for this holding.
  ASSERT_TRUE(volvo.dayPct().has_value()) << "the stand-in gave no previous close";

  std::optional<TraySummary> one = traySummary(*vm_, QStringLiteral("en"));
  ASSERT_TRUE(one.has_value());
  ASSERT_TRUE(one->best.has_value());
  EXPECT_EQ(one->best->first, QString::fromStdString(vm_->displaySymbol("VOLV-B.ST")));
  EXPECT_EQ(one->best->second, formatPct(*volvo.dayPct(), QStringLiteral("en"), 1));
  EXPECT_FALSE(one->worst.has_value());
  // The day figure comes from the view model's figures with one decimal, and the value with none,
  // both formatted for the given locale.
  EXPECT_EQ(one->day, formatPct(vm_->figures()->dayPct(), QStringLiteral("en"), 1));
  EXPECT_EQ(one->value,
            formatMoney(QStringLiteral("SEK"), QStringLiteral("en"), vm_->figures()->effectiveValue(), 0));
  // A Swedish portfolio is measured against OMXS30.
  const std::optional<Quote> index = vm_->marketQuote();
  ASSERT_TRUE(index.has_value());
  ASSERT_TRUE(one->market.has_value());
  EXPECT_EQ(one->market->first, QStringLiteral("OMXS30"));
  EXPECT_EQ(one->market->second,
            formatPct((index->price / index->previousClose - 1) * 100, QStringLiteral("en"), 1));

  device_->trade(id, "ERIC-B.ST", 100, 60, "SEK");
  testing::run(vm_->refresh()).get();
  const Holding eric = *vm_->holding("ERIC-B.ST");
  ASSERT_TRUE(eric.dayPct().has_value());
  // Equal changes would leave best and worst undecided, so the two changes must differ.
  ASSERT_NE(*eric.dayPct(), *volvo.dayPct()) << "the stand-in moved both the same; pick other tickers";
  const bool volvoBest = *volvo.dayPct() > *eric.dayPct();
  // Asked in Swedish, so all figures follow that locale's formatting.
  const std::optional<TraySummary> two = traySummary(*vm_, QStringLiteral("sv"));
  ASSERT_TRUE(two && two->best && two->worst);
  EXPECT_EQ(two->best->first,
            QString::fromStdString(vm_->displaySymbol(volvoBest ? "VOLV-B.ST" : "ERIC-B.ST")));
  EXPECT_EQ(two->worst->first,
            QString::fromStdString(vm_->displaySymbol(volvoBest ? "ERIC-B.ST" : "VOLV-B.ST")));
  EXPECT_EQ(two->worst->second,
            formatPct(std::min(*volvo.dayPct(), *eric.dayPct()), QStringLiteral("sv"), 1));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
