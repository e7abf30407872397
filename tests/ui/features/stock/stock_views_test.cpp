// The stock window inside the real program over a real database and a quote-standin: reached from
// a position card and from the tracked panel, the position, the watchlist button and the star, the
// range switch, an unknown symbol, news links; and the chart, the 52-week bar and the report grids
// through their geometry.

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include "app/vantory_app.h"
#include "data/repositories/record_repository.h"
#include "l10n/language.h"
#include "tests/ui/features/app_window_fixture.h"
#include "ui/core/colors.h"
#include "ui/core/format.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/star_button.h"
#include "ui/core/kit/status_pill.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/features/alerts/views/alert_sheets.h"
#include "ui/features/home/views/pc_positions_panel.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"
#include "ui/features/stock/views/price_chart.h"
#include "ui/features/stock/views/range52_bar.h"
#include "ui/features/stock/views/report_sections.h"
#include "ui/features/stock/views/stock_screen.h"
#include "ui/features/watchlist/views/pc_tracked_panel.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;

// Tests the stock window inside the app window fixture, which runs over a real database and a
// quote standin. Each TEST_F reaches a StockScreen either through the router or by clicking a
// panel. It waits for the screen with screen(), then checks its texts, buttons and chart against
// the quote the view model holds and the trades recorded through device_. The plain TEST cases
// build PriceChartGeometry, PriceChart, Range52Bar, ReportSections and FactGrid directly, without
// the app, and check their computed numbers. Every expected string is English, so each test sets
// that language first.
class StockViewsTest : public testing::AppWindowTest {
 protected:
  void SetUp() override {
    // Set before the fixture's SetUp so the app is built in English; literals such as "Today" and
    // "In watchlist" depend on it.
    Language::instance().setPreference(QStringLiteral("en"));
    AppWindowTest::SetUp();
    // A fatal failure in the fixture leaves app_ unusable, so nothing more is touched.
    if (HasFatalFailure()) return;
    // main_ receives the portfolio id, which the position tests pass to device_->trade.
    main_ = get(app_->portfolio()->ensurePortfolio());
  }

  // The stock window on top once it shows, with its first quote attempt over.
  StockScreen* screen() {
    // qWaitFor's result is dropped on purpose. On timeout, found keeps whatever the last poll saw:
    // nullptr if no screen exists, or a screen not yet visible or loaded.
    StockScreen* found = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          const QList<StockScreen*> all = root_->findChildren<StockScreen*>();
          // The last match is taken as the most recently created screen.
          found = all.isEmpty() ? nullptr : all.back();
          return found != nullptr && found->isVisible() && found->viewModel()->loaded();
        },
        5000));
    return found;
  }
  static bool waitForChart(StockScreen* s) {
    // Returns false after 5 s, so callers wrap it in ASSERT_TRUE.
    return QTest::qWaitFor([&] { return s->chartShown(); }, 5000);
  }

  // Portfolio id from SetUp, used as the target of device_->trade.
  std::string main_;
};

TEST_F(StockViewsTest, OpenedFromAPositionCardShowsThePosition) {
  // A buy of 10 at 200 and then a sale of 4 at 220 leave one position of 6 shares. Both trades are
  // in one symbol, so they form a single card.
  device_->trade(main_, "VOLV-B.ST", 10, 200, "SEK", "2024-03-01T09:30:00Z");
  device_->trade(main_, "VOLV-B.ST", -4, 220, "SEK", "2024-03-05T09:30:00Z");
  auto* positions = root_->findChild<PcPositionsPanel*>();
  ASSERT_NE(positions, nullptr);
  ASSERT_EQ(positions->cardCount(), 1);
  QTest::mouseClick(positions->card(0), Qt::LeftButton);
  // The route changes synchronously on the click, before the screen has loaded.
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home/stock/VOLV-B.ST"));
  StockScreen* s = screen();
  ASSERT_NE(s, nullptr);
  // The title shows the symbol without its ".ST" suffix.
  EXPECT_EQ(s->titleLine()->text(), QStringLiteral("VOLV-B"));
  ASSERT_TRUE(waitForChart(s));

  // Expectations are derived from the quote the view model got, so they follow whatever price the
  // standin serves.
  const Quote quote = *s->viewModel()->quote();
  EXPECT_EQ(s->text(QStringLiteral("price")), money(quote.price, QStringLiteral("SEK")));
  EXPECT_TRUE(s->text(QStringLiteral("name")).startsWith(qs(s->viewModel()->instrument()->name)));
  // A Tuesday morning in Stockholm: the market is open.
  EXPECT_TRUE(s->text(QStringLiteral("dayChange")).endsWith(QStringLiteral(") today")));
  EXPECT_EQ(s->text(QStringLiteral("session")), QStringLiteral("Today"));
  EXPECT_EQ(s->statusPill()->text().left(4), QStringLiteral("Open"));
  EXPECT_TRUE(s->text(QStringLiteral("stale")).isEmpty());

  EXPECT_EQ(s->text(QStringLiteral("position")), QStringLiteral("6 sh"));
  // The average cost stays 200: the sale at 220 does not move it.
  EXPECT_EQ(s->text(QStringLiteral("avgCost")), money(200, QStringLiteral("SEK")));
  // Example: a price of 230 gives (230 - 200) * 6 = 180, shown signed as a gain.
  const double ifSold = (quote.price - 200) * 6;
  EXPECT_EQ(s->text(QStringLiteral("ifSold")),
            formatSignedMoney(ifSold, QStringLiteral("SEK"), QStringLiteral("en")));
  // The text colour follows the sign of the amount.
  EXPECT_EQ(s->textColor(QStringLiteral("ifSold")), changeColor(vantoryColors(), ifSold));
  // The value is checked with zero decimals, taken from the holding's valueRef.
  EXPECT_EQ(s->text(QStringLiteral("value")),
            money(s->viewModel()->holding()->valueRef(), QStringLiteral("SEK"), 0));
  // Held: no watchlist button; the trades are marked and explained.
  EXPECT_EQ(s->watchlistButton(), nullptr);
  EXPECT_TRUE(s->legendShown());
  // There is one marker per trade, in trade order: the buy first, then the sale.
  EXPECT_EQ(s->chart()->markers().size(), 2U);
  EXPECT_TRUE(s->chart()->markers()[0].buy);
  EXPECT_FALSE(s->chart()->markers()[1].buy);
  // Logging a trade and an alert or reminder are offered; the latter opens the chooser for this stock.
  EXPECT_TRUE(s->logTradeButton()->isVisibleTo(s));
  ASSERT_TRUE(s->alertButton()->isVisibleTo(s));
  QTest::mouseClick(s->alertButton(), Qt::LeftButton);
  // The chooser opens as a separate dialog, so QTRY_VERIFY polls until it exists.
  QTRY_VERIFY(!root_->window()->findChildren<AlertChoiceSheet*>().isEmpty());
  // Each chooser is closed so no modal dialog stays open for the check below or for teardown.
  for (auto* chooser : root_->window()->findChildren<AlertChoiceSheet*>()) {
    if (auto* frame = qobject_cast<QDialog*>(chooser->window())) frame->reject();
  }
  // The accessible name joins the instrument name with the range label; 1M is the range a newly
  // opened screen shows.
  EXPECT_EQ(s->chart()->accessibleName(),
            qs(s->viewModel()->instrument()->name) + QStringLiteral(" price, 1M"));
}

TEST_F(StockViewsTest, OpenedFromTheTrackedPanelOffersTheWatchlistAndStar) {
  WatchlistViewModel* watch = app_->watchlist();
  get(watch->track("ERIC-B.ST"));
  auto* panel = root_->findChild<PcTrackedPanel*>();
  ASSERT_NE(panel, nullptr);
  // The panel adds the row asynchronously, so the test waits up to 3 s for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->rowFor("ERIC-B.ST") != nullptr; }, 3000));
  WatchRowItem* row = panel->rowFor("ERIC-B.ST");
  // A double click in the row's centre opens the stock window.
  QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home/stock/ERIC-B.ST"));
  StockScreen* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->viewModel()->ticker(), "ERIC-B.ST");
  // Tracked and not held: the button says so and does nothing more.
  ASSERT_NE(s->watchlistButton(), nullptr);
  EXPECT_EQ(s->watchlistButton()->text(), QStringLiteral("In watchlist"));
  EXPECT_FALSE(s->watchlistButton()->isEnabled());
  // Nothing is held, so the position text is empty.
  EXPECT_TRUE(s->text(QStringLiteral("position")).isEmpty());

  ASSERT_TRUE(s->starButton()->isEnabled());
  EXPECT_FALSE(s->starButton()->isChecked());
  // The click pins the tracked entry in the stored records state and checks the star at once, with
  // no wait.
  QTest::mouseClick(s->starButton(), Qt::LeftButton);
  EXPECT_TRUE(device_->records->state().tracked().find("ERIC-B.ST")->pinned);
  EXPECT_TRUE(s->starButton()->isChecked());
}

TEST_F(StockViewsTest, AnUntrackedSymbolIsAddedToTheWatchlist) {
  // The symbol is neither tracked nor held, so the add button is offered.
  app_->router()->push(QStringLiteral("/home/stock/SAND.ST"));
  StockScreen* s = screen();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->watchlistButton(), nullptr);
  EXPECT_EQ(s->watchlistButton()->text(), QStringLiteral("Add to watchlist"));
  ASSERT_TRUE(s->watchlistButton()->isEnabled());
  // The click tracks the symbol immediately. The button then reads and behaves like the one in the
  // tracked case.
  QTest::mouseClick(s->watchlistButton(), Qt::LeftButton);
  EXPECT_NE(device_->records->state().tracked().find("SAND.ST"), nullptr);
  ASSERT_NE(s->watchlistButton(), nullptr);
  EXPECT_EQ(s->watchlistButton()->text(), QStringLiteral("In watchlist"));
  EXPECT_FALSE(s->watchlistButton()->isEnabled());
  EXPECT_FALSE(s->legendShown()) << "no trades, no legend";
}

TEST_F(StockViewsTest, RangeButtonHighlightsAtOnceAndTheChartFollows) {
  app_->router()->push(QStringLiteral("/home/stock/VOLV-B.ST"));
  StockScreen* s = screen();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(waitForChart(s));
  EXPECT_TRUE(s->text(QStringLiteral("rangeChange")).endsWith(QStringLiteral(" over 1M")));
  const std::size_t monthPoints = s->chart()->series().points.size();
  // Delays the next chart request for this symbol by 400 ms, once, so the state before the new
  // series arrives can be observed.
  standin_->fault({{"path", "/v8/finance/chart/VOLV-B.ST"}, {"delay_ms", 400}, {"times", 1}});
  QTest::mouseClick(s->rangeSwitch()->segment(4), Qt::LeftButton);
  // Segment 4 maps to y1, and it is selected before any data comes back.
  EXPECT_EQ(s->rangeSwitch()->selected(), QStringLiteral("y1"));
  EXPECT_EQ(s->chart()->series().points.size(), monthPoints) << "the old chart stays meanwhile";
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->chart()->range() == PriceRange::y1; }, 5000));
  // A year of closes holds more points than a month.
  EXPECT_GT(s->chart()->series().points.size(), monthPoints);
  EXPECT_TRUE(s->text(QStringLiteral("rangeChange")).endsWith(QStringLiteral(" over 1Y")));
  QTest::mouseClick(s->rangeSwitch()->segment(6), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->chart()->range() == PriceRange::max; }, 5000));
  EXPECT_TRUE(s->text(QStringLiteral("rangeChange")).endsWith(QStringLiteral(" over all time")));

  // The history cannot be fetched: the last chart stays and the window says so.
  standin_->fault({{"path", "/v8/finance/chart/"}, {"status", 500}, {"times", -1}});
  // Every chart request now fails with status 500, so this range never loads.
  QTest::mouseClick(s->rangeSwitch()->segment(5), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s->text(QStringLiteral("seriesFailed")).isEmpty(); }, 5000));
  EXPECT_EQ(s->text(QStringLiteral("seriesFailed")), QStringLiteral("Couldn't load the price history."));
  // The chart keeps the all-time series and range that were shown before the failure.
  EXPECT_EQ(s->chart()->range(), PriceRange::max);
  EXPECT_TRUE(s->chartShown());
}

TEST_F(StockViewsTest, AnUnknownSymbolIsNotAvailable) {
  // The standin has no data for this symbol.
  app_->router()->push(QStringLiteral("/home/stock/ZZZQ"));
  StockScreen* s = screen();
  ASSERT_NE(s, nullptr);
  // Loading has ended, and the window shows the unavailable message instead.
  EXPECT_FALSE(s->showsLoading());
  EXPECT_EQ(s->text(QStringLiteral("unavailable")), QStringLiteral("This stock isn't available."));
  EXPECT_TRUE(s->text(QStringLiteral("price")).isEmpty());
  EXPECT_FALSE(s->chartShown());
  // The star is disabled when there is no instrument.
  EXPECT_FALSE(s->starButton()->isEnabled());
  // The title falls back to the raw symbol as given in the route.
  EXPECT_EQ(s->titleLine()->text(), QStringLiteral("ZZZQ"));
}

TEST_F(StockViewsTest, SectionsAndNewsLinks) {
  std::vector<QUrl> opened;
  StockActions actions;
  // Links are recorded instead of opened, so the click below can be checked.
  actions.openLink = [&](const QUrl& link) { opened.push_back(link); };
  // The screen is built directly rather than through the router, so the test can supply its own
  // actions. It has no parent and is deleted at the end.
  auto* s = new StockScreen(*device_->records, *app_->portfolio(), *device_->market, device_->clock,
                            std::move(actions), "VOLV-B.ST");
  s->resize(900, 800);
  s->show();
  get(std::move(s->loading()));
  const QStringList titles = s->sectionTitles();
  ASSERT_FALSE(titles.isEmpty());
  EXPECT_EQ(titles.front(), QStringLiteral("Today"));
  EXPECT_EQ(titles.back(), QStringLiteral("News"));
  ASSERT_NE(s->reportSections(), nullptr);
  // A report with valuation figures replaces the snapshot.
  if (s->viewModel()->report() && s->viewModel()->report()->hasValuation()) {
    EXPECT_EQ(s->snapshotGrid(), nullptr);
    EXPECT_TRUE(titles.contains(QStringLiteral("Valuation & fundamentals")));
  }
  ASSERT_NE(s->range52(), nullptr);
  EXPECT_TRUE(s->range52()->fromHighText().endsWith(QStringLiteral(" from the high")));
  // The session grid is expected to show a previous close.
  EXPECT_FALSE(s->sessionGrid()->valueOf(QStringLiteral("Prev close")).isEmpty());

  ASSERT_FALSE(s->newsRows().empty());
  NewsRow* linked = nullptr;
  for (NewsRow* row : s->newsRows()) {
    // After the loop, linked holds the last row that has a link.
    if (row->hasLink()) linked = row;
    // Every byline gives a relative time ending in " ago".
    EXPECT_TRUE(row->byline().endsWith(QStringLiteral(" ago"))) << row->byline().toStdString();
  }
  ASSERT_NE(linked, nullptr);
  QTest::mouseClick(linked, Qt::LeftButton);
  // The click must reach openLink exactly once.
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
  delete s;
}

// ---- The parts, through their geometry ----

Series seriesOf(const std::vector<double>& closes) {
  Series s;
  // Points start at a fixed UTC time and step one day apart, so index 1 falls on Mar 2, which the
  // reading text below relies on.
  QDateTime t = QDateTime::fromString(QStringLiteral("2024-03-01T16:30:00Z"), Qt::ISODate);
  for (const double c : closes) {
    s.points.push_back({t, c});
    t = t.addDays(1);
  }
  return s;
}

TEST(PriceChartGeometry, ScaleGridAndPointsFollowTheCloses) {
  // Of 658 x 210 pixels, the plot gets 600 x 188; the remaining 58 pixels on the right and 22 at
  // the bottom stay outside it.
  const auto g = PriceChartGeometry::compute(QSizeF(658, 210), {100, 110, 105, 120});
  EXPECT_EQ(g.plot, QRectF(0, 0, 600, 188));
  // The spread is 120 - 100 = 20, and 8% of it pads each side: low 98.4, high 121.6.
  EXPECT_DOUBLE_EQ(g.low, 100 - 20 * 0.08);
  EXPECT_DOUBLE_EQ(g.high, 120 + 20 * 0.08);
  ASSERT_EQ(g.points.size(), 4U);
  EXPECT_DOUBLE_EQ(g.points[0].x(), 0);
  EXPECT_DOUBLE_EQ(g.points[3].x(), 600);
  // The x positions are spaced evenly by index: 600 / 3 = 200 per step.
  EXPECT_DOUBLE_EQ(g.points[1].x(), 200) << "evenly by index";
  // The lowest grid price sits at 7/8 of the plot height and the fourth at 1/8, i.e. y 164.5 and
  // 23.5.
  EXPECT_NEAR(g.yOf(g.gridPrices[0]), 188 * 7.0 / 8, 1e-9);
  EXPECT_NEAR(g.yOf(g.gridPrices[3]), 188 * 1.0 / 8, 1e-9);
  EXPECT_TRUE(g.rising);
  EXPECT_EQ(g.dateIndices, (std::array<int, 3>{0, 1, 2}));
  EXPECT_EQ(g.indexAt(-50), 0);
  // indexAt picks the nearest point: 290 is 90 from 200 and 110 from 400, so it gives 1. Offsets
  // beyond either end clamp to 0 or 3.
  EXPECT_EQ(g.indexAt(290), 1);
  EXPECT_EQ(g.indexAt(310), 2);
  EXPECT_EQ(g.indexAt(900), 3);
  // A single close yields no points.
  EXPECT_TRUE(PriceChartGeometry::compute(QSizeF(658, 210), {100}).points.empty());
}

TEST(PriceChartGeometry, TheLastCloseTagHidesOnlyTheGridPriceItWouldCover) {
  // Rising to the top: the tag sits by the highest grid line; falling to the bottom: by the lowest.
  const struct {
    std::vector<double> closes;
    std::array<bool, 4> shown;
  } cases[] = {
      {{100, 110, 105, 120}, {true, true, true, false}},
      {{120, 110, 105, 100}, {false, true, true, true}},
      {{100, 120, 100, 110}, {true, true, true, true}},
  };
  // A series ending at the top hides the top grid label, and one ending at the bottom hides label
  // 0. A series ending mid-range hides none.
  for (const auto& c : cases) {
    const auto g = PriceChartGeometry::compute(QSizeF(658, 210), c.closes);
    EXPECT_EQ(g.gridLabelShown, c.shown) << c.closes.back();
    // The tag spans the last point's y and stays within the 658-pixel width.
    EXPECT_TRUE(g.lastTag.contains(QPointF(g.lastTag.center().x(), g.points.back().y())));
    EXPECT_LE(g.lastTag.right(), 658);
  }
}

TEST(PriceChartGeometry, FlatSeriesRunsThroughTheMiddleInTheGainColour) {
  Language::instance().setPreference(QStringLiteral("en"));
  PriceChart chart;
  chart.resize(658, PriceChart::kHeight);
  chart.setData(seriesOf({50, 50, 50, 50, 50}), PriceRange::m1, {}, QStringLiteral("SEK"),
                QStringLiteral("X"));
  const auto g = chart.chartGeometry();
  // A flat series is drawn through the plot's centre.
  for (const QPointF& p : g.points) EXPECT_DOUBLE_EQ(p.y(), g.plot.center().y());
  // With a spread of 0 treated as 1, the padding is 0.08 on each side.
  EXPECT_NEAR(g.high - g.low, 0.16, 1e-9) << "a spread of 0 counts as 1";
  // An unchanged series is drawn in the gain colour, and a fall of 0.01 switches it to loss.
  EXPECT_EQ(chart.lineColor(), vantoryColors().gain);
  chart.setData(seriesOf({50, 49.99}), PriceRange::m1, {}, QStringLiteral("SEK"), QStringLiteral("X"));
  EXPECT_EQ(chart.lineColor(), vantoryColors().loss);
}

TEST(PriceChartGeometry, PressAndDragReadTheNearestPoint) {
  Language::instance().setPreference(QStringLiteral("en"));
  PriceChart chart;
  chart.resize(658, PriceChart::kHeight);
  chart.setData(seriesOf({10, 11, 12, 13, 14}), PriceRange::m1, {}, QStringLiteral("USD"),
                QStringLiteral("X"));
  chart.show();
  // With five points, the x spacing is 600 / 4 = 150, so x 160 is nearest index 1.
  QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(160, 100));
  ASSERT_TRUE(chart.selected());
  EXPECT_EQ(*chart.selected(), 1);
  // The reading shows index 1's date and its close of 11, formatted in USD.
  EXPECT_EQ(chart.readingText(), QStringLiteral("Mar 2 \u00b7 $11.00"));
  QTest::mouseMove(&chart, QPoint(600, 100));
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(600, 100));
  // Releasing the button clears the selection and the reading.
  EXPECT_FALSE(chart.selected());
  EXPECT_TRUE(chart.readingText().isEmpty());
  // Labels: two decimals below 1000, none from 1000.
  EXPECT_EQ(PriceChart::priceLabel(999.5), QStringLiteral("999.50"));
  // From 1000 up, the label is rounded to a whole number with a thousands separator.
  EXPECT_EQ(PriceChart::priceLabel(1234.56), QStringLiteral("1,235"));
  EXPECT_EQ(PriceChart::markerLetter(true), QStringLiteral("B"));
  EXPECT_EQ(PriceChart::markerLetter(false), QStringLiteral("S"));
  Language::instance().setPreference(QStringLiteral("sv"));
  EXPECT_EQ(PriceChart::markerLetter(true), QStringLiteral("K"));
  // The language is reset so later tests in the same process see English.
  Language::instance().setPreference(QStringLiteral("en"));
}

TEST(Range52Bar, DistanceFromTheHighAndTheDayBand) {
  Language::instance().setPreference(QStringLiteral("en"));
  Quote q;
  q.currency = "USD";
  q.price = 90;
  q.low52 = 50;
  q.high52 = 100;
  q.dayLow = 89;
  q.dayHigh = 89.2;
  Range52Bar bar;
  bar.setQuote(q);
  // The distance is (90 - 100) / 100 = -10%, written with a minus sign.
  EXPECT_EQ(bar.fromHighText(), QString(QChar(kMinusSign)) + QStringLiteral("10.00% from the high"));
  EXPECT_EQ(bar.lowText(), QStringLiteral("$50.00"));
  EXPECT_EQ(bar.highText(), QStringLiteral("$100.00"));
  // A narrow day range is still 4 pixels wide; a span of 0 counts as 1; positions stay on the track.
  const auto [left, width] = bar.band(500);
  EXPECT_DOUBLE_EQ(width, Range52Bar::kMinBand);
  // The day low is at (89 - 50) / 50 = 0.78 of 500 = 390. The day width is 0.2 / 50 * 500 = 2,
  // which is raised to kMinBand.
  EXPECT_DOUBLE_EQ(left, 390);
  // A span of 0 counts as 1, so (10 - 10) / 1 = 0.
  EXPECT_DOUBLE_EQ(Range52Bar::share(10, 10, 10), 0);
  // A price above the 52-week high is clamped to 1.
  EXPECT_DOUBLE_EQ(Range52Bar::share(120, 50, 100), 1);
  q.dayHigh = 130;
  bar.setQuote(q);
  const auto [left2, width2] = bar.band(500);
  // A day high past the 52-week high is clamped, so the band ends exactly at the track's end.
  EXPECT_DOUBLE_EQ(left2 + width2, 500);
}

TEST(ReportSections, GridsTablesAndMissingCells) {
  Language::instance().setPreference(QStringLiteral("en"));
  CompanyReport r;
  r.marketCap = 2.5e9;
  r.trailingPE = 12.345;
  r.payoutRatio = 0.4;
  r.debtToEquity = 55;
  r.revenueGrowth = 0.052;
  r.officers = {{"Ann Berg", "CEO"}};
  r.institutions = {CompanyHolder{std::nullopt, "Fund A", 0.0312, std::nullopt}};
  r.insiderTrades = {InsiderTrade{std::nullopt, "Bo Ek", "Director", 12000, "Sale at price 10", std::nullopt},
                     InsiderTrade{std::nullopt, "Cy Lund", "", std::nullopt, "", std::nullopt}};
  ReportSections sections(r, QStringLiteral("USD"), {}, std::nullopt);
  // Sections follow a fixed order, and each appears only when the report fills it.
  EXPECT_EQ(sections.titles(),
            (QStringList{QStringLiteral("Valuation & fundamentals"), QStringLiteral("Financials"),
                         QStringLiteral("About the company"), QStringLiteral("Ownership"),
                         QStringLiteral("Insider activity")}));
  FactGrid* valuation = sections.grid(QStringLiteral("Valuation & fundamentals"));
  ASSERT_NE(valuation, nullptr);
  // 2.5e9 is shown in short form with the currency sign.
  EXPECT_EQ(valuation->valueOf(QStringLiteral("Market cap")), QStringLiteral("$2.5B"));
  EXPECT_EQ(valuation->valueOf(QStringLiteral("P/E (trailing)")), QStringLiteral("12.35"));
  // The ratio 0.4 is shown as a percentage with a space before the sign.
  EXPECT_EQ(valuation->valueOf(QStringLiteral("Payout ratio")), QStringLiteral("40.00 %"));
  // Labels are shown in upper case.
  EXPECT_EQ(valuation->label(0), QStringLiteral("MARKET CAP"));
  FactGrid* financials = sections.grid(QStringLiteral("Financials"));
  // The raw 55 is divided by 100.
  EXPECT_EQ(financials->valueOf(QStringLiteral("Debt/equity")), QStringLiteral("0.55"));
  // A growth of 0.052 is shown signed, with two decimals.
  EXPECT_EQ(financials->valueOf(QStringLiteral("Revenue growth")), QStringLiteral("+5.20%"));
  ReportTable* insiders = sections.table(QStringLiteral("Insider activity"));
  ASSERT_NE(insiders, nullptr);
  // Name and role are joined with a middle dot, and "Sale at price 10" becomes "Sold". 12000 is
  // shortened to 12K.
  EXPECT_EQ(insiders->cell(0, 0), QStringLiteral("Bo Ek \u00b7 Director"));
  EXPECT_EQ(insiders->cell(0, 1), QStringLiteral("Sold"));
  EXPECT_EQ(insiders->cell(0, 2), QStringLiteral("12K"));
  // An empty role drops the separator, and every missing cell shows an en dash.
  EXPECT_EQ(insiders->cell(1, 0), QStringLiteral("Cy Lund"));
  for (int c = 1; c < 4; ++c) EXPECT_EQ(insiders->cell(1, c), QStringLiteral("\u2013"));
  // The holders table is looked up by its own title, not by its section's title.
  ReportTable* holders = sections.table(QStringLiteral("Top institutions"));
  ASSERT_NE(holders, nullptr);
  EXPECT_EQ(holders->cell(0, 1), QStringLiteral("3.12%"));

  struct Word {
    const char* text;
    const char* shown;
  };
  // Purchase and buy words map to Bought, and sell and sale to Sold, whatever their case. Other
  // text passes through unchanged, and empty text becomes an en dash.
  for (const Word& w :
       {Word{"Purchase at price 5", "Bought"}, Word{"BUY", "Bought"}, Word{"sell", "Sold"},
        Word{"Sale", "Sold"}, Word{"Stock Award(Grant)", "Stock Award(Grant)"}, Word{"", "\u2013"}})
    EXPECT_EQ(insiderTradeWord(w.text), QString::fromUtf8(w.shown)) << w.text;

  // No report: the company section from the rows passed in, else nothing.
  ReportSections fallback(std::nullopt, QStringLiteral("SEK"),
                          {{QStringLiteral("Kind"), QStringLiteral("Fund")}}, QStringLiteral("A fund."));
  // Without a report, the given rows and description produce only the company section.
  EXPECT_EQ(fallback.titles(), QStringList{QStringLiteral("About the company")});
  ReportSections nothing(std::nullopt, QStringLiteral("SEK"), {}, std::nullopt);
  // With no report, rows or description, there are no sections at all.
  EXPECT_TRUE(nothing.empty());
}

TEST(FactGrid, TwoColumnsBelow520AndThreeFrom520) {
  FactRows rows;
  // Six cells fill 3 rows at 2 columns and 2 rows at 3 columns.
  for (int i = 0; i < 6; ++i) rows.emplace_back(QStringLiteral("L%1").arg(i), QStringLiteral("V%1").arg(i));
  FactGrid grid(rows);
  grid.show();
  struct Case {
    int width;
    int columns;
    int rows;
  };
  for (const Case& c : {Case{519, 2, 3}, Case{520, 3, 2}, Case{300, 2, 3}, Case{800, 3, 2}}) {
    grid.resize(c.width, grid.heightForWidth(c.width));
    EXPECT_EQ(grid.columns(), c.columns) << c.width;
    // Height is the rows times kRowHeight, plus one kRowGap between each pair of rows.
    EXPECT_EQ(grid.heightForWidth(c.width), c.rows * FactGrid::kRowHeight + (c.rows - 1) * FactGrid::kRowGap)
        << c.width;
    // The cell after the last of the first row starts the second row.
    EXPECT_EQ(grid.cellRect(c.columns).left(), 0) << c.width;
    EXPECT_GT(grid.cellRect(c.columns).top(), 0) << c.width;
    EXPECT_EQ(grid.cellRect(c.columns - 1).top(), 0) << c.width;
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
