// The watchlist inside the real program over a real database and a quote-standin: the tracked
// panel's rows, the star, the quick look and the way to a stock; the market tab; the add sheet
// from the panel and from the rail, with its search and the pick sheet of a built-in list; and the
// rows when the quote service cannot be reached.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/vantory_app.h"
#include "l10n/language.h"
#include "tests/ui/features/home/home_fixture.h"
#include "tests/ui/features/log_trade/trade_fixture.h"
#include "ui/core/kit/badge.h"
#include "ui/core/kit/chip.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/sparkline.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/router.h"
#include "ui/desktop/desktop_rail.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"
#include "ui/features/watchlist/views/add_stock_sheet.h"
#include "ui/features/watchlist/views/market_tab.h"
#include "ui/features/watchlist/views/pc_tracked_panel.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;

const QString kDash = QStringLiteral("\u2013");

// The real window over `device`.
class Window {
 public:
  explicit Window(testing::TestDevice& device, const Clock& clock) {
    device.prefs->set("welcomed", "true");
    AppServices services{*device.db, *device.records, *device.prefs, *device.instruments,
                         clock,      false,           device.market};
    app = std::make_unique<VantoryApp>(services);
    root = app->rootView();
    root->resize(1440, 900);
    root->show();
    static_cast<void>(QTest::qWaitForWindowExposed(root));
    panel = root->findChild<PcTrackedPanel*>();
  }
  ~Window() { app.reset(); }

  template <class W>
  W* waitForChild(const QString& name = {}) {
    W* found = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          const QList<W*> all = root->window()->findChildren<W*>(name);
          found = nullptr;
          for (W* w : all) {
            if (w->isVisible()) found = w;
          }
          return found != nullptr;
        },
        3000));
    return found;
  }
  // The visible notice's text once one shows.
  QString notice() {
    auto* label = waitForChild<QLabel>(QStringLiteral("notice"));
    return label == nullptr ? QString() : label->text();
  }

  std::unique_ptr<VantoryApp> app;
  RootView* root = nullptr;
  PcTrackedPanel* panel = nullptr;
};

class WatchlistViewsTest : public testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    Language::instance().setPreference(QStringLiteral("en"));
    window_ = std::make_unique<Window>(*device_, device_->clock);
    ASSERT_NE(window_->panel, nullptr);
    main_ = get(window_->app->portfolio()->ensurePortfolio());
  }
  void TearDown() override {
    window_.reset();
    HomeTest::TearDown();
  }
  WatchlistViewModel& watch() { return *window_->app->watchlist(); }
  PcTrackedPanel& panel() { return *window_->panel; }
  bool waitForPrice(const std::string& ticker) {
    return QTest::qWaitFor(
        [&] {
          WatchRowItem* row = panel().rowFor(ticker);
          return row != nullptr && !row->text(QStringLiteral("change")).isEmpty();
        },
        5000);
  }

  std::unique_ptr<Window> window_;
  std::string main_;
};

TEST_F(WatchlistViewsTest, PanelListsTrackedTickersWithPricesAndTheirCount) {
  EXPECT_EQ(panel().rowCount(), 0);
  EXPECT_FALSE(panel().emptyText().isEmpty());
  // A buy tracks its ticker by itself; the other is tracked by hand.
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK");
  get(watch().track("ERIC-B.ST"));
  ASSERT_EQ(panel().rowCount(), 2);
  EXPECT_EQ(panel().row(0)->ticker(), "VOLV-B.ST");
  EXPECT_EQ(panel().row(1)->ticker(), "ERIC-B.ST");
  EXPECT_EQ(panel().badge()->text(), QStringLiteral("2 tickers"));
  EXPECT_TRUE(panel().emptyText().isEmpty());
  ASSERT_TRUE(waitForPrice("VOLV-B.ST"));
  WatchRowItem* volvo = panel().rowFor("VOLV-B.ST");
  EXPECT_EQ(volvo->text(QStringLiteral("symbol")), QStringLiteral("VOLV-B"));
  EXPECT_TRUE(volvo->text(QStringLiteral("price")).contains(QStringLiteral("kr")))
      << volvo->text(QStringLiteral("price")).toStdString();
  EXPECT_TRUE(panel().unavailableText().isEmpty());

  // The search narrows the rows by ticker or name.
  QTest::keyClicks(panel().searchField(), QStringLiteral("volvo"));
  ASSERT_EQ(panel().rowCount(), 1);
  EXPECT_EQ(panel().row(0)->ticker(), "VOLV-B.ST");
}

TEST_F(WatchlistViewsTest, SearchOfTwoCharactersOffersUntrackedStocksToTrack) {
  get(watch().track("VOLV-B.ST"));
  // One character: no untracked results, even once the search has answered.
  QTest::keyClicks(panel().searchField(), QStringLiteral("s"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watch().searchResults().empty(); }, 5000));
  EXPECT_TRUE(panel().results().empty());
  QTest::keyClicks(panel().searchField(), QStringLiteral("a"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel().results().empty(); }, 5000));
  EXPECT_EQ(panel().rowCount(), 0);  // no tracked ticker matches "sa"
  for (UntrackedResultItem* r : panel().results()) EXPECT_FALSE(watch().isTracked(r->ticker()));
  const std::string ticker = panel().results().front()->ticker();
  QTest::mouseClick(panel().results().front()->trackButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return watch().isTracked(ticker); }, 5000));
  // It leaves the untracked results and, with the search cleared, is listed.
  for (UntrackedResultItem* r : panel().results()) EXPECT_NE(r->ticker(), ticker);
  panel().searchField()->clear();
  EXPECT_NE(panel().rowFor(ticker), nullptr);
  EXPECT_NE(panel().rowFor("VOLV-B.ST"), nullptr);
}

// A long tracked list makes the rows in view and a little below; the others are made as they are
// scrolled to. The list is as tall from the start as with every row in it, each row lands under the
// one before in the order of the view model, and a change rewrites the kept rows in place.
TEST_F(WatchlistViewsTest, LongTrackedListMakesRowsAsTheyAreScrolledTo) {
  constexpr int kTickers = 60;
  std::vector<std::string> tickers;
  for (int i = 0; i < kTickers; ++i) tickers.push_back("T" + std::to_string(100 + i) + ".ST");
  ASSERT_EQ(get(watch().trackAll(tickers)), kTickers);
  ASSERT_EQ(panel().rowCount(), kTickers);
  QCoreApplication::processEvents();
  EXPECT_GT(panel().placedRowCount(), 0);
  EXPECT_LT(panel().placedRowCount(), kTickers);

  QScrollBar* bar = panel().listScroll()->verticalScrollBar();
  const int range = bar->maximum();
  ASSERT_GT(range, 0);
  while (bar->value() < bar->maximum()) {
    bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(panel().placedRowCount(), kTickers);
  EXPECT_EQ(bar->maximum(), range);
  std::vector<std::string> order;
  for (const WatchRow& r : watch().rows()) order.push_back(r.ticker);
  int previousTop = -1;
  for (int i = 0; i < kTickers; ++i) {
    WatchRowItem* row = panel().row(i);
    EXPECT_EQ(row->ticker(), order[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(row->isVisible()) << row->ticker();
    EXPECT_GT(row->geometry().top(), previousTop) << row->ticker();
    previousTop = row->geometry().top();
  }

  // Starring the last row rewrites it where it is, and the search still narrows to one row.
  WatchRowItem* last = panel().rowFor(order.back());
  QTest::mouseClick(last, Qt::LeftButton, {}, last->starRect().center());
  EXPECT_TRUE(device_->records->state().tracked().find(order.back())->pinned);
  EXPECT_TRUE(panel().rowFor(order.back())->pinned());
  QTest::keyClicks(panel().searchField(), QString::fromStdString(order[7]));
  ASSERT_EQ(panel().rowCount(), 1);
  EXPECT_EQ(panel().row(0)->ticker(), order[7]);
  EXPECT_TRUE(panel().row(0)->isVisible());
  int shown = 0;
  for (WatchRowItem* r : panel().findChildren<WatchRowItem*>()) shown += r->isVisible() ? 1 : 0;
  EXPECT_EQ(shown, 1);
}

TEST_F(WatchlistViewsTest, ClickShowsTheQuickLookAndDoubleClickOpensTheStock) {
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK");
  ASSERT_TRUE(waitForPrice("VOLV-B.ST"));
  WatchRowItem* row = panel().rowFor("VOLV-B.ST");
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
  ASSERT_NE(panel().quickLook(), nullptr);
  EXPECT_TRUE(panel().rowFor("VOLV-B.ST")->selected());
  QuickLook* look = panel().quickLook();
  ASSERT_TRUE(QTest::qWaitFor([&] { return look->loaded(); }, 5000));
  EXPECT_NE(look->text(QStringLiteral("price")), kDash);
  EXPECT_NE(look->text(QStringLiteral("today")), kDash);
  // Ten shares are held in the selected portfolio.
  EXPECT_TRUE(look->text(QStringLiteral("holding")).startsWith(QStringLiteral("10 \u00b7 ")))
      << look->text(QStringLiteral("holding")).toStdString();
  EXPECT_GE(look->sparkline()->values().size(), 2U);
  QTest::mouseClick(look->findChild<QPushButton*>(QStringLiteral("openReport")), Qt::LeftButton);
  EXPECT_EQ(window_->app->router()->location(), QStringLiteral("/home/stock/VOLV-B.ST"));
  ASSERT_TRUE(window_->app->router()->pop());

  row = panel().rowFor("VOLV-B.ST");
  QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
  EXPECT_EQ(window_->app->router()->location(), QStringLiteral("/home/stock/VOLV-B.ST"));
}

TEST_F(WatchlistViewsTest, StarPinsAndUnpins) {
  get(watch().track("VOLV-B.ST"));
  for (const bool expected : {true, false}) {
    WatchRowItem* row = panel().rowFor("VOLV-B.ST");
    QTest::mouseClick(row, Qt::LeftButton, {}, row->starRect().center());
    EXPECT_EQ(device_->records->state().tracked().find("VOLV-B.ST")->pinned, expected);
    EXPECT_EQ(panel().rowFor("VOLV-B.ST")->pinned(), expected);
  }
  EXPECT_EQ(panel().quickLook(), nullptr);  // the star does not select
}

TEST_F(WatchlistViewsTest, FilterBoxSwitchesKindAndTab) {
  get(watch().track("VOLV-B.ST"));
  get(watch().track("^OMX"));
  EXPECT_FALSE(panel().filterButton()->active());
  QTest::mouseClick(panel().filterButton(), Qt::LeftButton);
  EXPECT_TRUE(panel().filterOpen());
  EXPECT_TRUE(panel().filterButton()->active());
  QTest::mouseClick(panel().kindChip(AssetKind::marketIndex), Qt::LeftButton);
  ASSERT_EQ(panel().rowCount(), 1);
  EXPECT_EQ(panel().row(0)->ticker(), "^OMX");
  EXPECT_TRUE(panel().kindChip(AssetKind::marketIndex)->selected());
  EXPECT_TRUE(panel().emptyText().isEmpty());
  // A kind nothing tracked is of: the list says the filter left nothing, not that nothing is tracked.
  QTest::mouseClick(panel().kindChip(AssetKind::currency), Qt::LeftButton);
  EXPECT_EQ(panel().rowCount(), 0);
  EXPECT_EQ(panel().emptyText(), QStringLiteral("No tracked stock matches."));
  QTest::mouseClick(panel().kindChip(std::nullopt), Qt::LeftButton);
  EXPECT_EQ(panel().rowCount(), 2);
  EXPECT_TRUE(panel().emptyText().isEmpty());

  // The market tab: tiles priced as whole numbers, and a tile opens its symbol.
  QTest::mouseClick(panel().tabChip(WatchTab::market), Qt::LeftButton);
  MarketTab* market = panel().marketTab();
  ASSERT_TRUE(market->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return market->tilePrice("^OMX") != QStringLiteral("\u2014"); }, 5000));
  EXPECT_FALSE(market->tilePrice("^OMX").contains(QLatin1Char('.')));
  QTest::mouseClick(market->tile("GC=F"), Qt::LeftButton);
  EXPECT_EQ(window_->app->router()->location(), QStringLiteral("/home/stock/GC%3DF"));
}

TEST_F(WatchlistViewsTest, PickSheetOfAListTracksTheTickedSymbols) {
  QTest::mouseClick(panel().addButton(), Qt::LeftButton);
  auto* add = window_->waitForChild<AddStockSheet>();
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(add->showsLists());
  const auto& lists = device_->market->lists();
  ASSERT_EQ(add->entries().size(), lists.size());
  std::size_t commodities = lists.size();
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (lists[i].name == "Commodities") commodities = i;
  }
  ASSERT_LT(commodities, lists.size());
  SheetEntry* entry = add->entries()[commodities];
  EXPECT_EQ(entry->title(), QStringLiteral("Commodities"));
  QTest::mouseClick(entry, Qt::LeftButton);

  auto* pick = window_->waitForChild<PickSheet>();
  ASSERT_NE(pick, nullptr);
  const std::size_t total = lists[commodities].symbols.size();
  ASSERT_GE(total, 2U);
  EXPECT_EQ(pick->countText(), QStringLiteral("%1 of %1 selected").arg(total));
  EXPECT_EQ(pick->toggleButton()->text(), QStringLiteral("Unselect all"));
  QTest::mouseClick(pick->toggleButton(), Qt::LeftButton);
  EXPECT_FALSE(pick->addButton()->isEnabled());
  EXPECT_EQ(pick->addButton()->text(), QStringLiteral("Add"));
  EXPECT_EQ(pick->toggleButton()->text(), QStringLiteral("Select all"));

  // Tick the first two and add them.
  pick->boxes()[0]->setChecked(true);
  pick->boxes()[1]->setChecked(true);
  EXPECT_EQ(pick->addButton()->text(), QStringLiteral("Add 2"));
  QTest::mouseClick(pick->addButton(), Qt::LeftButton);
  EXPECT_EQ(window_->notice(), QStringLiteral("Added 2 to your watchlist"));
  const std::vector<std::string>& symbols = lists[commodities].symbols;
  EXPECT_TRUE(watch().isTracked(symbols[0]));
  EXPECT_TRUE(watch().isTracked(symbols[1]));
  EXPECT_EQ(panel().rowCount(), 2);
}

TEST_F(WatchlistViewsTest, RailOpensTheAddSheetWhoseSearchTracksAndReportsTheCount) {
  DesktopRail* rail = window_->root->findChild<DesktopRail*>();
  ASSERT_NE(rail, nullptr);
  QToolButton* browse = rail->buttons().at(1);
  ASSERT_TRUE(browse->isEnabled());
  get(watch().track("ERIC-B.ST"));

  for (const auto& [text, ticker, expected] :
       {std::tuple{"ericsson", "ERIC-B.ST", 0}, std::tuple{"volvo", "VOLV-B.ST", 1}}) {
    QTest::mouseClick(browse, Qt::LeftButton);
    auto* add = window_->waitForChild<AddStockSheet>();
    ASSERT_NE(add, nullptr);
    QTest::keyClicks(add->searchField(), QString::fromLatin1(text));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !add->showsLists() && !add->entries().empty(); }, 5000)) << text;
    EXPECT_EQ(add->entries()[0]->trailing(), expected == 0 ? IconName::check : IconName::plus) << text;
    QTest::mouseClick(add->entries()[0], Qt::LeftButton);
    EXPECT_EQ(window_->notice(), QStringLiteral("Added %1 to your watchlist").arg(expected));
    EXPECT_TRUE(watch().isTracked(ticker));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window_->root->window()->findChildren<AddStockSheet*>().isEmpty(); }, 3000));
    // Let the notice go before the next round reads one.
    for (QLabel* n : window_->root->findChildren<QLabel*>(QStringLiteral("notice"))) delete n;
  }
}

// The quote service out of reach: rows say so instead of showing zeros.
class OutOfReachDevice : public testing::TradeClock, public testing::TestDevice {
 public:
  OutOfReachDevice() : TestDevice(clock, {.market = testing::marketAt(testing::closedPort())}) {}
};

TEST(WatchlistOutOfReachView, RowsSayPricesAreUnavailable) {
  Language::instance().setPreference(QStringLiteral("en"));
  OutOfReachDevice device;
  Window window(device, device.clock);
  ASSERT_NE(window.panel, nullptr);
  get(window.app->watchlist()->track("VOLV-B.ST"));
  get(window.app->watchlist()->refresh());
  ASSERT_EQ(window.panel->rowCount(), 1);
  WatchRowItem* row = window.panel->row(0);
  EXPECT_EQ(row->text(QStringLiteral("price")), QStringLiteral("Price unavailable"));
  EXPECT_TRUE(row->text(QStringLiteral("change")).isEmpty());
  EXPECT_FALSE(window.panel->unavailableText().isEmpty());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
