// The local database with a heavy user's ledger: load, import, export and one durable append.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <limits>

#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "data/storage/fast_json.h"
#include "ledger_generator.h"

namespace vantory {
namespace {

namespace fs = std::filesystem;

// The size of the generated ledger; BM_Load reports it as its records counter rather than counting
// what was loaded.
constexpr std::size_t kRecords = 100'000;

std::string exportText() {
  // Built once, on the first call, then shared: the filled database and BM_ImportIntoEmpty start
  // from the same export bytes (seed 7, 200 tickers).
  static const std::string text = [] {
    const GeneratedLedger ledger = generateLedger({.records = kRecords, .seed = 7, .tickers = 200});
    Json file = {{"format", "vantory-records"}, {"version", 1}, {"exported_at", isoUtc(ledger.now)}};
    file["records"] = ledger.records;
    return file.dump();
  }();
  return text;
}

// A folder under the system temp directory, named with the process id plus a suffix (for example
// "vantory-bench-4242-import"), so separate runs and benchmarks do not share files; it is deleted
// with its contents when the object goes.
struct ScratchDir {
  fs::path path;
  explicit ScratchDir(const std::string& name = "")
      : path(fs::temp_directory_path() / ("vantory-bench-" + std::to_string(::getpid()) + name)) {
    fs::create_directories(path);
  }
  ~ScratchDir() { fs::remove_all(path); }
};

// A database file holding the generated ledger, made once per run.
const std::string& filledDatabase() {
  // Declared before the path so the folder exists when the lambda writes into it; it lives to
  // process exit, taking the filled file with it.
  static ScratchDir dir;
  static const std::string path = [] {
    const std::string p = (dir.path / "filled.sqlite").string();
    SystemClock clock;
    // The store closes at the end of the lambda, so benchmarks open the finished file with their
    // own stores.
    LocalStore store(p, clock);
    store.records().importJson(exportText());
    return p;
  }();
  return path;
}

// Reading and folding every record: the first start, or one after the log changed other than by
// appending.
void BM_Load(benchmark::State& state) {
  SystemClock clock;
  LocalStore store(filledDatabase(), clock);
  RecordRepository& repo = store.records();
  // Raises the snapshot threshold to the largest int64 so no ledger reaches it, and each round
  // reads and folds every record.
  repo.setSnapshotMinRows(std::numeric_limits<std::int64_t>::max());
  for (auto _ : state) {
    repo.load();
    benchmark::DoNotOptimize(repo.state().trades().size());
  }
  state.counters["records"] = static_cast<double>(kRecords);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// A start through the state snapshot beside the database; with an argument, that many records
// appended since the snapshot was written (applied on top of it).
void BM_LoadSnapshot(benchmark::State& state) {
  ScratchDir dir("-snapshot");
  const std::string path = (dir.path / "copy.sqlite").string();
  // A copy, so the snapshot and the appended records stay out of the shared filled database.
  std::filesystem::copy_file(filledDatabase(), path);
  SystemClock clock;
  LocalStore store(path, clock);  // folds in full and writes the snapshot
  RecordRepository& repo = store.records();
  // The snapshot must be written before the appends, or they would be part of it instead of
  // applied on top.
  repo.waitForSnapshot();
  const auto appended = static_cast<std::size_t>(state.range(0));
  if (appended > 0) {
    // One draft reused with a fresh entity id each time: with an argument of 100, 100 distinct
    // portfolio creations follow the snapshot.
    RecordDraft r = portfolioCreate({}, "Later");
    for (std::size_t i = 0; i < appended; ++i) {
      r.entityId = newId(clock.instant());
      repo.append(r);
    }
  }
  // The snapshot is not rewritten while measuring, so every round applies the same appended records.
  const std::string snapshot = repo.snapshotPath();
  // The snapshot's bytes as written, to put back after each round.
  const std::string bytes = [&] {
    std::ifstream in(snapshot, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  // As at a start: a repository without a state to replace.
  for (auto _ : state) {
    auto started = std::make_unique<RecordRepository>(store.database(), clock);
    started->load();
    // The error is recorded, but the loop keeps running.
    if (!started->loadedFromSnapshot()) state.SkipWithError("the snapshot was not used");
    benchmark::DoNotOptimize(started->state().trades().size());
    state.PauseTiming();
    // Any snapshot write started by this load finishes and the repository goes before the file is
    // restored, so nothing rewrites it afterwards.
    started->waitForSnapshot();
    started.reset();
    std::ofstream(snapshot, std::ios::binary | std::ios::trunc) << bytes;
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_LoadSnapshot)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

// The floors under load: reading the bodies, then parsing them, then building their payloads.
void BM_LoadStages(benchmark::State& state) {
  // The database alone, without a repository, so only the stages below are measured.
  auto db = AppDatabase::open(filledDatabase());
  const int stage = static_cast<int>(state.range(0));
  FastJsonReader reader;
  simdjson::dom::parser parser;
  for (auto _ : state) {
    std::size_t n = 0;
    // Prepared inside the loop, so preparing the statement counts in every round.
    SQLite::Statement select(db->db(), "SELECT body FROM records ORDER BY pos");
    while (select.executeStep()) {
      const SQLite::Column body = select.getColumn(0);
      const std::string_view text(body.getText(), static_cast<std::size_t>(body.getBytes()));
      if (stage == 0) {
        n += text.size();
      } else if (stage == 1) {
        simdjson::dom::element e;
        // With true, simdjson copies the text into a padded buffer, since SQLite's text has no
        // padding; n counts the bodies that parsed without error.
        n += parser.parse(text.data(), text.size(), true).get(e) ? 0 : 1;
      } else {
        n += reader.parseEnvelope(text).payload.size();
      }
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetLabel(stage == 0 ? "read" : stage == 1 ? "read+parse" : "read+parse+payload");
}
BENCHMARK(BM_LoadStages)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
  SystemClock clock;
  LocalStore store(filledDatabase(), clock);
  RecordRepository& repo = store.records();
  for (auto _ : state) {
    const std::string text = repo.exportJson().json;
    benchmark::DoNotOptimize(text.data());
    // Set in every round; the last value is the one reported.
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  }
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_ImportIntoEmpty(benchmark::State& state) {
  const std::string text = exportText();
  ScratchDir dir("-import");
  SystemClock clock;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new file per round, so every import goes into an empty database; opening it is untimed,
    // but the store is destroyed at the end of the body while timing runs.
    LocalStore store((dir.path / ("import" + std::to_string(round++) + ".sqlite")).string(), clock);
    state.ResumeTiming();
    const ImportResult r = store.records().importJson(text);
    benchmark::DoNotOptimize(r.added);
  }
}
// Three rounds, each a full import of the export.
BENCHMARK(BM_ImportIntoEmpty)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AppendDurable(benchmark::State& state) {
  SystemClock clock;
  LocalStore store(filledDatabase(), clock);
  RecordRepository& repo = store.records();
  // The first portfolio in the state; the filled ledger must hold at least one.
  const std::string portfolio = repo.state().portfolios().begin()->key();
  RecordDraft trade = tradeAdd({}, {.portfolioId = portfolio,
                                    .ticker = "VOLV-B.ST",
                                    .shares = 10,
                                    .priceNative = 251.5,
                                    .nativeCurrency = "SEK",
                                    .enteredPrice = 251.5,
                                    .enteredCurrency = "SEK",
                                    .tradeTime = isoUtc(clock.instant()),
                                    .priceSource = "typed"});
  for (auto _ : state) {
    // A fresh id each round makes every append a new trade.
    trade.entityId = newId(clock.instant());
    const Rec r = repo.append(trade);
    benchmark::DoNotOptimize(r.recordId.data());
  }
}
BENCHMARK(BM_AppendDurable)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantory
