// The performance view model over a 100,000-record ledger: the work on the event thread when the
// portfolio view model notifies (trade rows, months, win rate, then every ticker's price history
// folded into the value history and the period gain), and a switch of range alone. The market
// answers in-process at once, so the figure is the program's own work, not the network's.
//   build/release/bench/bench_performance

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>
#include <sstream>

#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "ledger_generator.h"
#include "tests/ui/features/home/fake_market.h"
#include "ui/features/performance/view_models/performance_view_model.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

using namespace vantory;

namespace {

struct Ledger {
  explicit Ledger(std::size_t records)
      : clock(QDateTime(QDate(2025, 6, 2), QTime(10, 20))),
        store(QString(dir.path() + QStringLiteral("/vantory.sqlite")).toStdString(), clock) {
    LedgerOptions options;
    options.records = records;
    options.seed = 5;
    std::ostringstream file;
    writeExportFile(file, generateLedger(options));
    recordLog->importJson(file.str());
    market = std::make_unique<testing::FakeMarket>(recordLog->state(), clock);
    portfolio = std::make_unique<PortfolioViewModel>(market.get(), *prefs, *recordLog, clock, nullptr,
                                                     std::chrono::hours(24));
    QCoro::waitFor(portfolio->refresh());
    performance = std::make_unique<PerformanceViewModel>(portfolio.get(), market.get());
  }

  QTemporaryDir dir;
  FixedClock clock;
  LocalStore store;
  RecordRepository* recordLog = &store.records();
  PrefsRepository* prefs = &store.prefs();
  std::unique_ptr<testing::FakeMarket> market;
  std::unique_ptr<PortfolioViewModel> portfolio;
  std::unique_ptr<PerformanceViewModel> performance;
};

// Made on first use and gone before the application object.
std::unique_ptr<Ledger> ledger_;

Ledger& ledgerOf(benchmark::State& state) {
  if (!ledger_) ledger_ = std::make_unique<Ledger>(static_cast<std::size_t>(state.range(0)));
  return *ledger_;
}

void counters(benchmark::State& state, const PerformanceViewModel& vm) {
  std::size_t rows = 0;
  for (const auto& e : vm.trades()) rows += e.value.size();
  state.counters["tickers"] = static_cast<double>(vm.trades().size());
  state.counters["trades"] = static_cast<double>(rows);
  state.counters["points"] = static_cast<double>(vm.history().size());
}

// What a notification of the portfolio view model costs: figures, then the reload of the year.
void BM_PerformanceAfterPortfolioChange(benchmark::State& state) {
  Ledger& ledger = ledgerOf(state);
  PerformanceViewModel& vm = *ledger.performance;
  static_cast<void>(vm.setRange(PerfRange::y1));
  for (auto _ : state) {
    Q_EMIT ledger.portfolio->changed();
    if (vm.reloadsRunning() != 0 || vm.loading())
      state.SkipWithError("the in-process market should answer at once");
  }
  counters(state, vm);
}
BENCHMARK(BM_PerformanceAfterPortfolioChange)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A tap on a range chip: the reload alone, between the year and everything since the first trade.
void BM_PerformanceRangeSwitch(benchmark::State& state) {
  Ledger& ledger = ledgerOf(state);
  PerformanceViewModel& vm = *ledger.performance;
  int turn = 0;
  for (auto _ : state) {
    auto reload = vm.setRange((++turn % 2 == 0) ? PerfRange::y1 : PerfRange::all);
    if (!reload.isReady()) state.SkipWithError("the in-process market should answer at once");
  }
  counters(state, vm);
}
BENCHMARK(BM_PerformanceRangeSwitch)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ledger_.reset();
  return 0;
}
