// Market data against a local quote-standin: `quotes` for 200 symbols with a cold cache. Reports the
// requests sent and the longest gap between 1 ms timer ticks while they run (how long the event loop
// was kept from other work).
//
//   build/release/bench/bench_market

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include "data/stack/local_store.h"
#include "data/stack/market_stack.h"
#include "data/storage/clock.h"
#include "tests/data/market/standin.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vantory;

testing::Standin& standin() {
  static testing::Standin s;
  return s;
}

std::vector<std::string> symbols(int n) {
  static const char* suffixes[] = {".ST", ".OL", ".CO", ".HE", ".DE", ".L", ""};
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string symbol = "B";
    symbol += std::to_string(i);
    symbol += suffixes[i % 7];
    out.push_back(std::move(symbol));
  }
  return out;
}

// A 1 ms tick that records the longest time between two of its runs: how long the event loop was
// kept from turning.
class LoopGapMeter {
 public:
  LoopGapMeter() {
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(1);
    QObject::connect(&ticker_, &QTimer::timeout, &ticker_, [this] {
      worstNs_ = std::max(worstNs_, sinceTick_.nsecsElapsed());
      sinceTick_.restart();
    });
  }
  void start() {
    worstNs_ = 0;
    sinceTick_.start();
    ticker_.start();
  }
  // The longest gap in nanoseconds, the time since the last tick included.
  qint64 stop() {
    ticker_.stop();
    return std::max(worstNs_, sinceTick_.nsecsElapsed());
  }

 private:
  QElapsedTimer sinceTick_;
  qint64 worstNs_ = 0;
  QTimer ticker_;
};

void BM_QuotesColdCache200(benchmark::State& state) {
  const auto wanted = symbols(200);
  SystemClock clock;
  double requests = 0;
  double worstGapMs = 0;
  double quotesReturned = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempDir dir;
    LocalStore store(dir.file("vantory.sqlite"), clock);
    MarketOptions options;
    options.base = standin().base();
    MarketStack stack(store, options);
    MarketData& market = stack.data();
    QCoro::waitFor(market.init());
    standin().clearLog();

    LoopGapMeter meter;
    state.ResumeTiming();

    meter.start();
    const auto got = QCoro::waitFor(market.quotes(wanted));
    const qint64 worstNs = meter.stop();

    state.PauseTiming();
    quotesReturned = static_cast<double>(got.size());
    requests = static_cast<double>(standin().count());
    worstGapMs = std::max(worstGapMs, static_cast<double>(worstNs) / 1e6);
    state.ResumeTiming();
  }
  state.counters["requests"] = requests;
  state.counters["quotes"] = quotesReturned;
  state.counters["max_loop_gap_ms"] = worstGapMs;
}
BENCHMARK(BM_QuotesColdCache200)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same ticks with nothing else to do for 150 ms: the noise floor of the machine.
void BM_IdleLoopGap(benchmark::State& state) {
  double worstGapMs = 0;
  for (auto _ : state) {
    LoopGapMeter meter;
    meter.start();
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(150)));
    const qint64 worstNs = meter.stop();
    worstGapMs = std::max(worstGapMs, static_cast<double>(worstNs) / 1e6);
  }
  state.counters["max_loop_gap_ms"] = worstGapMs;
}
BENCHMARK(BM_IdleLoopGap)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
