// Opening the stock window for a ticker with 2,000 trades whose month and five-year histories are
// already in the market data's cache: the time from creating the window to its price chart painted
// (view model made, quote and series taken from the cache, trades walked into rows and markers,
// every section built, layouts settled, the chart painted), off-screen. A second figure switches
// the open window to five years. The market answers in-process, so the figures are the program's
// own work, not the network's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "domain/ids.h"
#include "tests/ui/features/home/fake_market.h"
#include "tests/ui/features/typed_trade.h"
#include "ui/core/fonts.h"
#include "ui/core/theme.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"
#include "ui/features/stock/views/price_chart.h"
#include "ui/features/stock/views/stock_screen.h"

using namespace vantory;

namespace {

constexpr const char* kTicker = "VOLV-B.ST";

// The fake market with its answers for the ticker worked out once, as the service's caches hold
// them: a description, a full quote, the histories and a company report.
class CachedMarket : public testing::FakeMarket {
 public:
  CachedMarket(const AccountState& state, const Clock& clock) : FakeMarket(state, clock) {
    for (const PriceRange range : {PriceRange::m1, PriceRange::y5}) {
      series_[range] = QCoro::waitFor(FakeMarket::series(kTicker, range));
    }
    QCoro::waitFor(FakeMarket::quote(kTicker));
  }
  QCoro::Task<Series> series(std::string symbol, PriceRange range) override {
    const auto it = series_.find(range);
    if (symbol != kTicker || it == series_.end()) co_return co_await FakeMarket::series(symbol, range);
    // A copy: co_return of an lvalue moves from it, and the cache must stay.
    Series copy = it->second;
    co_return copy;
  }
  [[nodiscard]] std::optional<Instrument> instrument(const std::string& ticker) const override {
    if (ticker != kTicker) return FakeMarket::instrument(ticker);
    Instrument i;
    i.ticker = kTicker;
    i.symbol = "VOLV-B";
    i.name = "AB Volvo (publ)";
    i.exchange = "STO";
    i.currency = "SEK";
    i.about = "Trucks, buses and construction equipment.";
    i.facts = {{"Sector", "Industrials"}, {"Industry", "Machinery"}};
    return i;
  }
  QCoro::Task<std::optional<CompanyReport>> report(std::string) override {
    CompanyReport r;
    r.marketCap = 512e9;
    r.trailingPE = 11.8;
    r.totalRevenue = 552e9;
    r.sector = "Industrials";
    r.officers = {{"Anna Lindqvist", "CEO"}};
    co_return r;
  }
  [[nodiscard]] std::size_t points(PriceRange range) const { return series_.at(range).points.size(); }

 private:
  std::map<PriceRange, Series> series_;
};

struct Ledger {
  Ledger()
      : clock(QDateTime(QDate(2025, 6, 2), QTime(10, 20))),
        store(QString(dir.path() + QStringLiteral("/vantory.sqlite")).toStdString(), clock) {
    const std::string portfolio = newId(clock.instant());
    std::vector<RecordDraft> drafts{portfolioCreate(portfolio, "Main")};
    // 2,000 trades over five years: mostly buys, every fifth a smaller sale.
    const QDateTime first = clock.now().addYears(-5);
    for (int i = 0; i < 2000; ++i) {
      const bool sale = i % 5 == 4;
      const QDateTime at = first.addSecs(static_cast<qint64>(i) * 5 * 365 * 86400 / 2000).toUTC();
      drafts.push_back(testing::typedTrade(newId(clock.instant()), portfolio, kTicker, sale ? -2.0 : 3.0,
                                           180.0 + (i % 97), "SEK",
                                           at.toString(Qt::ISODateWithMs).toStdString()));
    }
    store.records().appendAll(drafts);
    market = std::make_unique<CachedMarket>(store.records().state(), clock);
    portfolio_ = std::make_unique<PortfolioViewModel>(market.get(), store.prefs(), store.records(), clock,
                                                      nullptr, std::chrono::hours(24));
    QCoro::waitFor(portfolio_->refresh());
  }

  QTemporaryDir dir;
  FixedClock clock;
  LocalStore store;
  std::unique_ptr<CachedMarket> market;
  std::unique_ptr<PortfolioViewModel> portfolio_;
};

std::unique_ptr<Ledger> ledger_;

StockScreen* openWindow(Ledger& l) {
  auto* screen = new StockScreen(l.store.records(), *l.portfolio_, *l.market, l.clock, {}, kTicker);
  screen->resize(900, 860);
  screen->show();
  return screen;
}

void paintChart(StockScreen* screen) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  screen->chart()->repaint();
}

void close(StockScreen* screen) {
  delete screen;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_OpenStockWindowToChart(benchmark::State& state) {
  if (!ledger_) ledger_ = std::make_unique<Ledger>();
  Ledger& l = *ledger_;
  for (auto _ : state) {
    StockScreen* screen = openWindow(l);
    // The cache answers at once: the chart is filled before the constructor returns.
    if (!screen->chartShown()) {
      state.SkipWithError("the chart should be filled from the cache");
      break;
    }
    paintChart(screen);
    state.PauseTiming();
    close(screen);
    state.ResumeTiming();
  }
  state.counters["trades"] = static_cast<double>(ledger_->portfolio_->tradeRowsFor(kTicker).size());
  state.counters["points"] = static_cast<double>(l.market->points(PriceRange::m1));
}
BENCHMARK(BM_OpenStockWindowToChart)->Unit(benchmark::kMillisecond);

void BM_OpenStockWindowThenFiveYears(benchmark::State& state) {
  if (!ledger_) ledger_ = std::make_unique<Ledger>();
  Ledger& l = *ledger_;
  for (auto _ : state) {
    StockScreen* screen = openWindow(l);
    paintChart(screen);
    auto switched = screen->viewModel()->setRange(PriceRange::y5);
    if (!switched.isReady() || screen->chart()->range() != PriceRange::y5) {
      state.SkipWithError("the five-year history should come from the cache");
      break;
    }
    paintChart(screen);
    state.PauseTiming();
    close(screen);
    state.ResumeTiming();
  }
  state.counters["points"] = static_cast<double>(l.market->points(PriceRange::y5));
}
BENCHMARK(BM_OpenStockWindowThenFiveYears)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Fonts::load();
  Theme::instance().setMode(ThemeMode::dark);
  Theme::instance().apply();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ledger_.reset();
  return 0;
}
