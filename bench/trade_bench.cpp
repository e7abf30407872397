// Trade entry over a 100,000-record ledger: the time from a click on "Add trade" in the trade panel
// to the positions panel showing the new holding (the checks, the record appended and synced to
// disk, the figures computed again, both panels rewritten, laid out and painted). The market answers
// in-process, so the figure is the program's own work, not the network's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <sstream>

#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "ledger_generator.h"
#include "tests/ui/features/home/fake_market.h"
#include "ui/core/fonts.h"
#include "ui/core/theme.h"
#include "ui/features/home/views/pc_positions_panel.h"
#include "ui/features/log_trade/views/pc_trade_panel.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

using namespace vantory;

namespace {

struct Desk {
  explicit Desk(std::size_t records)
      : clock(QDateTime(QDate(2025, 6, 2), QTime(10, 20))),
        store(dir.filePath(QStringLiteral("vantory.sqlite")).toStdString(), clock) {
    LedgerOptions options;
    options.records = records;
    options.seed = 5;
    std::ostringstream file;
    writeExportFile(file, generateLedger(options));
    recordLog->importJson(file.str());
    market = std::make_unique<testing::FakeMarket>(recordLog->state(), clock);
    vm = std::make_unique<PortfolioViewModel>(market.get(), *prefs, *recordLog, clock, nullptr,
                                              std::chrono::hours(24));
    // The positions panel and the trade panel of the main window at 1440 × 900.
    window.resize(1376, 860);
    auto* column = new QVBoxLayout(&window);
    positionsPanel = new PcPositionsPanel(vm.get(), nullptr);
    tradePanel = new PcTradePanel(TradeServices{*market, *vm, *prefs, *recordLog, clock});
    column->addWidget(positionsPanel, 1);
    column->addWidget(tradePanel, 1);
    window.show();
    settle();
  }

  void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  QTemporaryDir dir;
  FixedClock clock;
  LocalStore store;
  RecordRepository* recordLog = &store.records();
  PrefsRepository* prefs = &store.prefs();
  std::unique_ptr<testing::FakeMarket> market;
  std::unique_ptr<PortfolioViewModel> vm;
  QWidget window;
  PcPositionsPanel* positionsPanel;
  PcTradePanel* tradePanel;
};

void BM_AddTradeToPositionsShown(benchmark::State& state) {
  // Kept to the end of the process: its widgets must not outlive the application object.
  static Desk& desk = *new Desk(static_cast<std::size_t>(state.range(0)));
  // A stock the ledger has never held: its card appears with the first trade and grows after.
  const Instrument instrument = LogTradeViewModel::substituteInstrument("BENCH.ST", "SEK");
  for (auto _ : state) {
    state.PauseTiming();
    const auto held = desk.vm->holding("BENCH.ST");
    const double expected = (held ? held->shares() : 0) + 3;
    auto picked = desk.tradePanel->viewModel()->pick(instrument);
    desk.tradePanel->sharesInput()->setText(QStringLiteral("3"));
    desk.tradePanel->priceInput()->setText(QStringLiteral("101.25"));
    state.ResumeTiming();

    desk.tradePanel->addButton()->click();
    const bool waiting = desk.tradePanel->adding();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    desk.positionsPanel->repaint();
    desk.tradePanel->repaint();

    state.PauseTiming();
    PositionCard* card = desk.positionsPanel->cardFor("BENCH.ST");
    const auto holding = desk.vm->holding("BENCH.ST");
    // The replaced view model goes at the next turn of the loop, as in the program.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (waiting) {
      state.SkipWithError("the save should finish without waiting");
      break;
    }
    if (card == nullptr || !holding || std::abs(holding->shares() - expected) > 1e-9) {
      state.SkipWithError("the positions panel does not show the trade");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["trades"] = static_cast<double>(desk.recordLog->state().trades().size());
  state.counters["holdings"] = static_cast<double>(desk.vm->figures()->holdings.size());
}
BENCHMARK(BM_AddTradeToPositionsShown)->Arg(100'000)->Unit(benchmark::kMillisecond);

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
  return 0;
}
