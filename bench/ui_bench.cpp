// The home panels over a 100,000-record ledger: the time from a quote refresh arriving to the
// portfolio and positions panels repainted with the new prices (figures computed again, texts
// rewritten, layouts settled, both panels painted). The market answers in-process, so the figure is
// the program's own work, not the network's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <memory>
#include <sstream>

#include "data/repositories/instrument_repository.h"
#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "ledger_generator.h"
#include "tests/ui/features/home/fake_market.h"
#include "ui/core/fonts.h"
#include "ui/core/theme.h"
#include "ui/features/home/views/pc_portfolio_panel.h"
#include "ui/features/home/views/pc_positions_panel.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

using namespace vantory;

namespace {

struct Home {
  explicit Home(std::size_t records) : clock(QDateTime(QDate(2025, 6, 2), QTime(10, 20))) {
    database = AppDatabase::open(QString(dir.path() + QStringLiteral("/vantory.sqlite")).toStdString());
    recordLog = std::make_unique<RecordRepository>(*database, clock);
    prefs = std::make_unique<PrefsRepository>(*database);
    recordLog->load();
    prefs->load();
    LedgerOptions options;
    options.records = records;
    options.seed = 5;
    std::ostringstream file;
    writeExportFile(file, generateLedger(options));
    recordLog->importJson(file.str());
    market = std::make_unique<testing::FakeMarket>(recordLog->state(), clock);
    vm = std::make_unique<PortfolioViewModel>(market.get(), *prefs, *recordLog, clock, nullptr,
                                              std::chrono::hours(24));
    // The top band of the main window at 1440 × 900.
    window.resize(1376, 460);
    auto* row = new QHBoxLayout(&window);
    portfolioPanel = new PcPortfolioPanel(vm.get(), nullptr);
    positionsPanel = new PcPositionsPanel(vm.get(), nullptr);
    row->addWidget(portfolioPanel, 15);
    row->addWidget(positionsPanel, 10);
    window.show();
    settle();
  }

  void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  QTemporaryDir dir;
  FixedClock clock;
  std::unique_ptr<AppDatabase> database;
  std::unique_ptr<RecordRepository> recordLog;
  std::unique_ptr<PrefsRepository> prefs;
  std::unique_ptr<testing::FakeMarket> market;
  std::unique_ptr<PortfolioViewModel> vm;
  QWidget window;
  PcPortfolioPanel* portfolioPanel;
  PcPositionsPanel* positionsPanel;
};

// Made on first use and gone before the application object.
std::unique_ptr<Home> home_;

void BM_QuoteRefreshToRepaint(benchmark::State& state) {
  if (!home_) home_ = std::make_unique<Home>(static_cast<std::size_t>(state.range(0)));
  Home& home = *home_;
  int turn = 0;
  for (auto _ : state) {
    // Every answer moves every price, so every refresh changes the figures.
    home.market->setMove((++turn % 2 == 0) ? 0.01 : -0.01);
    auto refreshed = home.vm->refresh();
    if (!refreshed.isReady()) state.SkipWithError("the in-process market should answer at once");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    home.portfolioPanel->repaint();
    home.positionsPanel->repaint();
  }
  state.counters["holdings"] = static_cast<double>(home.vm->figures()->holdings.size());
  state.counters["trades"] = static_cast<double>(home.recordLog->state().trades().size());
}
BENCHMARK(BM_QuoteRefreshToRepaint)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The view model's share of the above: the same refresh with no view listening.
void BM_QuoteRefreshFiguresOnly(benchmark::State& state) {
  if (!home_) home_ = std::make_unique<Home>(static_cast<std::size_t>(state.range(0)));
  Home& home = *home_;
  PortfolioViewModel vm(home.market.get(), *home.prefs, *home.recordLog, home.clock, nullptr,
                        std::chrono::hours(24));
  int turn = 0;
  for (auto _ : state) {
    home.market->setMove((++turn % 2 == 0) ? 0.02 : -0.02);
    auto refreshed = vm.refresh();
    if (!refreshed.isReady()) state.SkipWithError("the in-process market should answer at once");
  }
}
BENCHMARK(BM_QuoteRefreshFiguresOnly)->Arg(100'000)->Unit(benchmark::kMillisecond);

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
  home_.reset();
  return 0;
}
