// The Stats panel as the main window shows it, over a real database and a quote-standin: the
// placeholder without trades, the figures after some, switching ranges with the chips, reading a
// point of the value line and a month by pointing, a history that cannot be fetched, and Swedish.

#include "ui/features/performance/views/pc_stats_panel.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

#include "app/vantory_app.h"
#include "l10n/language.h"
#include "tests/ui/features/app_window_fixture.h"
#include "ui/core/colors.h"
#include "ui/core/format.h"
#include "ui/core/kit/bar_chart.h"
#include "ui/core/kit/chip.h"
#include "ui/core/kit/line_chart.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::run;
using Figure = PcStatsPanel::Figure;

// Formatted texts are checked against the format helpers called with this language and reference
// currency, so the expectations follow the formatting rules rather than fixed strings.
const QString kEn = QStringLiteral("en");
const QString kSek = QStringLiteral("SEK");

// The move carries no pressed button and goes through sendEvent, so the widget handles it as a
// hover at once, without a turn of the event loop; the global position is mapped from the
// widget-local point.
void pointAt(QWidget* widget, QPointF pos) {
  QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

class StatsPanelTest : public testing::AppWindowTest {
 protected:
  // English is set before the base setup builds the window, so every text starts in English.
  void SetUp() override {
    Language::instance().setPreference(kEn);
    AppWindowTest::SetUp();
    // A failed base setup leaves no window to search, so the panel lookup is skipped.
    if (HasFatalFailure()) return;
    panel_ = root_->findChild<PcStatsPanel*>();
    ASSERT_NE(panel_, nullptr);
  }
  // Reloads are waited out before the app goes away, and the language is put back to English
  // because it lives in a singleton that outlasts this fixture; processEvents lets that change
  // reach the widgets first.
  void TearDown() override {
    settle();
    if (app_) get(app_->portfolio()->refresh());
    Language::instance().setPreference(kEn);
    QApplication::processEvents();
    AppWindowTest::TearDown();
  }

  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel_->viewModel()->reloadsRunning() == 0; }, 20000));
  }

  // One sale at a gain this February, one at a loss this March.
  std::string logTrades() {
    // Worked numbers: 4 VOLV-B sold at 130 against a cost of 100 gains 120, and 5 ERIC-B sold at
    // 90 against 100 loses 50, so this year's realised total is 70 and one of the two sales wins.
    PortfolioViewModel* vm = app_->portfolio();
    const std::string id = run(vm->ensurePortfolio()).get();
    device_->trade(id, "VOLV-B.ST", 10, 100, "SEK", "2023-06-01T09:00:00Z");
    device_->trade(id, "ERIC-B.ST", 10, 100, "SEK", "2023-06-01T09:00:00Z");
    device_->trade(id, "VOLV-B.ST", -4, 130, "SEK", "2024-02-20T09:00:00Z");  // +120
    device_->trade(id, "ERIC-B.ST", -5, 90, "SEK", "2024-03-01T09:00:00Z");   // −50
    get(vm->refresh());
    settle();
    return id;
  }

  PcStatsPanel* panel_ = nullptr;
};

TEST_F(StatsPanelTest, PlaceholderUntilTradesThenTheFigures) {
  EXPECT_TRUE(panel_->showsPlaceholder());
  EXPECT_EQ(panel_->placeholderText(),
            QStringLiteral("Your returns, realized gains and best and worst trades show here once you've "
                           "logged some trades."));
  EXPECT_EQ(panel_->title(), QStringLiteral("Stats"));
  logTrades();
  ASSERT_FALSE(panel_->showsPlaceholder());

  // One winning sale out of the two logged ones.
  EXPECT_EQ(panel_->figureText(Figure::winRate), QStringLiteral("1 of 2"));
  // 120 − 50 = 70, a positive total, hence the gain colour.
  EXPECT_EQ(panel_->figureText(Figure::realizedThisYear), formatSignedMoney(70, kSek, kEn, 0));
  EXPECT_EQ(panel_->figureColor(Figure::realizedThisYear), vantoryColors().gain);
  EXPECT_EQ(panel_->figureLabel(Figure::totalReturn), QStringLiteral("TOTAL RETURN"));
  EXPECT_EQ(panel_->figureLabel(Figure::feesTax), QStringLiteral("FEES & TAX"));
  const PerformanceViewModel* vm = panel_->viewModel();
  EXPECT_EQ(panel_->figureText(Figure::totalReturn), formatPct(vm->totalReturnPct(), kEn));
  ASSERT_TRUE(vm->best());
  EXPECT_EQ(panel_->figureText(Figure::best), qs(app_->portfolio()->displaySymbol(vm->best()->ticker)) +
                                                  QLatin1Char(' ') + formatPct(vm->best()->returnPct(), kEn));
  EXPECT_EQ(panel_->infoTooltip(),
            QStringLiteral("Gain excludes money you put in or took out during the period."));

  // The last twelve months, oldest first: February's gain fills half the track, March's loss a
  // fraction of that to the left, a month without sales shows a dash and no bar.
  BarChart* months = panel_->monthChart();
  ASSERT_EQ(months->bars().size(), 12u);
  EXPECT_EQ(months->columns(), 3);
  EXPECT_EQ(months->bars()[11].label,
            formatSkeleton(QDateTime(QDate(2024, 3, 1), QTime(12, 0)), QStringLiteral("MMM"), kEn));
  // The largest month by size, February's 120, fills half its track and grows right from the
  // centre.
  const QRectF feb = months->trackRect(10);
  EXPECT_NEAR(months->fillRect(10).width(), feb.width() / 2, 1e-9);
  EXPECT_NEAR(months->fillRect(10).left(), feb.center().x(), 1e-9);
  // March's −50 is scaled against that same 120 and grows left, so it ends at its track's centre.
  EXPECT_NEAR(months->fillRect(11).width(), feb.width() / 2 * 50 / 120, 1e-9);
  EXPECT_NEAR(months->fillRect(11).right(), months->trackRect(11).center().x(), 1e-9);
  EXPECT_EQ(months->valueText(11), formatSignedMoney(-50, kSek, kEn, 0));
  // Index 9 is January, which has no sales: a dash and an empty fill, not a zero bar.
  EXPECT_EQ(months->valueText(9), QStringLiteral("—"));
  EXPECT_TRUE(months->fillRect(9).isEmpty());
}

TEST_F(StatsPanelTest, ChipsSwitchTheRangeAndTheFiguresFollow) {
  logTrades();
  PerformanceViewModel* vm = panel_->viewModel();
  // The year is the range selected at start; the text keeps its two leading spaces.
  EXPECT_EQ(panel_->periodText(), QStringLiteral("  over 1Y"));
  EXPECT_EQ(panel_->periodGainText(), formatSignedMoney(vm->periodGain(), kSek, kEn, 0));
  EXPECT_EQ(panel_->periodGainColor(), vm->periodGain() < 0 ? vantoryColors().loss : vantoryColors().gain);
  const auto yearPoints = panel_->valueChart()->points().size();
  EXPECT_EQ(yearPoints, vm->history().size());
  // More than 200 points means daily points over a year.
  EXPECT_GT(yearPoints, 200u);
  auto* yearChip = static_cast<PcChip*>(panel_->rangeChip(PerfRange::y1));
  EXPECT_TRUE(yearChip->selected());

  // The range changes on the click, before its history arrives, and the gain text waits with a
  // loading word.
  QTest::mouseClick(panel_->rangeChip(PerfRange::m1), Qt::LeftButton);
  EXPECT_EQ(vm->range(), PerfRange::m1);
  EXPECT_EQ(panel_->periodGainText(), QStringLiteral("Loading…")) << "no zero while the month loads";
  settle();
  EXPECT_EQ(panel_->periodText(), QStringLiteral("  over 1M"));
  EXPECT_EQ(panel_->periodGainText(), formatSignedMoney(vm->periodGain(), kSek, kEn, 0));
  const auto monthPoints = panel_->valueChart()->points().size();
  EXPECT_LT(monthPoints, 40u);
  EXPECT_GE(monthPoints, 2u);
  EXPECT_TRUE(static_cast<PcChip*>(panel_->rangeChip(PerfRange::m1))->selected());
  EXPECT_FALSE(yearChip->selected());

  // Everything since the first trade: monthly points from June last year.
  QTest::mouseClick(panel_->rangeChip(PerfRange::all), Qt::LeftButton);
  settle();
  EXPECT_EQ(panel_->periodText(), QStringLiteral("  over All"));
  ASSERT_GE(vm->history().size(), 2u);
  EXPECT_NE(panel_->valueChart()->points().size(), monthPoints);
  // The all-time line starts no earlier than the first buy on 1 June 2023.
  EXPECT_GE(vm->history().front().at, Clock::toInstant(QDateTime(QDate(2023, 6, 1), QTime(11, 0))));
}

TEST_F(StatsPanelTest, PointingReadsAPointOfTheLineAndAMonth) {
  logTrades();
  LineChart* chart = panel_->valueChart();
  ASSERT_GT(chart->points().size(), 10u);
  const int i = 7;
  pointAt(chart, chart->pointPosition(i));
  ASSERT_EQ(chart->hoveredIndex(), i);
  const ValuePoint& p = panel_->viewModel()->history()[static_cast<std::size_t>(i)];
  // The instant's count is divided by 1000 to get the milliseconds QDateTime expects.
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(p.at.time_since_epoch().count() / 1000);
  EXPECT_EQ(chart->hoverText(), formatSkeleton(when, QStringLiteral("yMMMd"), kEn) + QStringLiteral(" · ") +
                                    formatMoney(kSek, kEn, p.value, 0));
  // The chart still renders while a point is hovered.
  EXPECT_FALSE(chart->grab().isNull());

  BarChart* months = panel_->monthChart();
  // Row 10 is February; its hover text names the full month and shows two decimals, where the
  // bar's value text shows none.
  pointAt(months, months->rowRect(10).center());
  EXPECT_EQ(months->hoveredIndex(), 10);
  EXPECT_EQ(months->hoverText(), QStringLiteral("February 2024 · ") + formatSignedMoney(120, kSek, kEn, 2));
}

TEST_F(StatsPanelTest, AHistoryThatCannotBeFetchedIsSaid) {
  // The fault answers 500 to every ERIC-B.ST history request until it is cleared.
  standin_->fault({{"path", "/v8/finance/chart/ERIC-B.ST"}, {"status", 500}, {"times", -1}});
  logTrades();
  const QString expected = QStringLiteral("No price history for %1 could be fetched.")
                               .arg(qs(app_->portfolio()->displaySymbol("ERIC-B.ST")));
  // With no earlier history, the failure takes the chart's placeholder and is not repeated in the
  // status line.
  EXPECT_EQ(panel_->valueChart()->placeholder(), expected) << "no history yet: the chart says it";
  EXPECT_TRUE(panel_->statusText().isEmpty()) << "said once, not again under the chart";
  EXPECT_TRUE(panel_->valueChart()->points().empty());
  EXPECT_EQ(panel_->periodGainText(), QStringLiteral("—")) << "no gain made up from a missing history";

  standin_->clearFaults();
  // Clicking the year chip, though already selected, starts a fresh reload, now without the fault.
  QTest::mouseClick(panel_->rangeChip(PerfRange::y1), Qt::LeftButton);
  settle();
  EXPECT_TRUE(panel_->statusText().isEmpty());
  const std::size_t drawn = panel_->valueChart()->points().size();
  EXPECT_GT(drawn, 200u);

  // A later failure keeps the line drawn and says so under it.
  standin_->fault({{"path", "/v8/finance/chart/ERIC-B.ST"}, {"status", 500}, {"times", -1}});
  // The all-time reload fails, so the year's line stays drawn with the failure stated under it.
  QTest::mouseClick(panel_->rangeChip(PerfRange::all), Qt::LeftButton);
  settle();
  EXPECT_EQ(panel_->statusText(), expected);
  EXPECT_EQ(panel_->valueChart()->points().size(), drawn);
}

TEST_F(StatsPanelTest, SwedishTextsAndTheContentScrollsInALowPanel) {
  logTrades();
  // processEvents lets the language change reach the panel's texts before they are read.
  Language::instance().setPreference(QStringLiteral("sv"));
  QApplication::processEvents();
  EXPECT_EQ(panel_->title(), QStringLiteral("Statistik"));
  const std::pair<PerfRange, const char*> chips[] = {{PerfRange::m1, "1M"},
                                                     {PerfRange::m6, "6M"},
                                                     {PerfRange::ytd, "I år"},
                                                     {PerfRange::y1, "1Å"},
                                                     {PerfRange::all, "Allt"}};
  for (const auto& [range, label] : chips)
    EXPECT_EQ(panel_->rangeChip(range)->text(), QString::fromUtf8(label));
  EXPECT_EQ(panel_->figureText(Figure::winRate), QStringLiteral("1 av 2"));
  EXPECT_EQ(panel_->figureLabel(Figure::winRate), QStringLiteral("VINSTANDEL"));
  EXPECT_EQ(panel_->periodText(), QStringLiteral("  under 1Å"));
  EXPECT_EQ(panel_->figureText(Figure::realizedThisYear),
            formatSignedMoney(70, kSek, QStringLiteral("sv"), 0));

  // At a height of 200 the content keeps its minimum height and the viewport is smaller, so the
  // content scrolls.
  panel_->resize(panel_->width(), 200);
  QApplication::processEvents();
  QScrollArea* scroll = panel_->scrollArea();
  EXPECT_GE(scroll->widget()->height(), PcStatsPanel::kMinContentHeight);
  EXPECT_LT(scroll->viewport()->height(), PcStatsPanel::kMinContentHeight);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
