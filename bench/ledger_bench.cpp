// The ledger math on a heavy user's log: 100,000 records, about 80,000 trades over 200 tickers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <set>

#include "domain/fold.h"
#include "domain/ledger_math.h"
#include "domain/portfolio.h"
#include "domain/state_snapshot.h"
#include "ledger_generator.h"

namespace vantory {
namespace {

// The records as a program holds them after reading them from their stored text: parsed one after
// another, so that each envelope's parts sit together in memory as they would after loading.
const GeneratedLedger& ledger() {
  static const GeneratedLedger l = [] {
    GeneratedLedger g = generateLedger({.records = 100'000, .seed = 1, .tickers = 200});
    std::vector<std::string> texts;
    texts.reserve(g.records.size());
    for (const Json& r : g.records) texts.push_back(r.dump());
    g.records.clear();
    g.records.shrink_to_fit();
    g.records.reserve(texts.size());
    for (const std::string& t : texts) g.records.push_back(Json::parse(t));
    return g;
  }();
  return l;
}

const std::vector<Rec>& recs() {
  static const std::vector<Rec> r = [] {
    std::vector<Rec> out;
    for (const Json& j : ledger().records) out.push_back(Rec::fromJson(j));
    return out;
  }();
  return r;
}

const AccountState& folded() {
  static const AccountState s = fold(std::span<const Json>(ledger().records));
  return s;
}

void BM_FoldEnvelopes(benchmark::State& st) {
  const auto& records = ledger().records;
  for (auto _ : st) benchmark::DoNotOptimize(fold(std::span<const Json>(records)));
  st.counters["records"] = static_cast<double>(records.size());
  st.counters["trades"] = static_cast<double>(folded().trades().size());
}
BENCHMARK(BM_FoldEnvelopes)->Unit(benchmark::kMillisecond);

void BM_FoldRecs(benchmark::State& st) {
  const auto& records = recs();
  for (auto _ : st) benchmark::DoNotOptimize(fold(std::span<const Rec>(records)));
}
BENCHMARK(BM_FoldRecs)->Unit(benchmark::kMillisecond);

// The floor under both folds: every record's kind, entity id and payload members read as a fold
// must read them (each key, each value's type, the bytes of every text) with nothing applied.
// A text is read at both ends so that its bytes are loaded, as interning or storing it would.
std::size_t touch(std::string_view text) {
  return text.empty() ? 0
                      : text.size() + static_cast<unsigned char>(text.front()) +
                            static_cast<unsigned char>(text.back());
}

std::size_t walkPayload(const Json& payload) {
  std::size_t n = 0;
  for (const auto& [key, value] : payload.get_ref<const Json::object_t&>()) {
    n += touch(key) + static_cast<std::size_t>(value.type());
    if (value.is_string()) {
      n += touch(value.get_ref<const std::string&>());
    } else if (value.is_number()) {
      n += static_cast<std::size_t>(value.get<double>());
    }
  }
  return n;
}

void BM_WalkEnvelopes(benchmark::State& st) {
  const auto& records = ledger().records;
  for (auto _ : st) {
    std::size_t n = 0;
    for (const Json& r : records) {
      for (const auto& [key, value] : r.get_ref<const Json::object_t&>()) {
        if (key == "kind" || key == "entity_id") {
          n += touch(value.get_ref<const std::string&>());
        } else if (key == "payload") {
          n += walkPayload(value);
        }
      }
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_WalkEnvelopes)->Unit(benchmark::kMillisecond);

void BM_WalkRecs(benchmark::State& st) {
  const auto& records = recs();
  for (auto _ : st) {
    std::size_t n = 0;
    for (const Rec& r : records) n += touch(r.kind) + touch(r.entityId) + walkPayload(r.payload);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_WalkRecs)->Unit(benchmark::kMillisecond);

void BM_Positions(benchmark::State& st) {
  const AccountState& s = folded();
  for (auto _ : st) benchmark::DoNotOptimize(positions(s));
}
BENCHMARK(BM_Positions)->Unit(benchmark::kMillisecond);

// The portfolio with the most live trades, quotes for its tickers and rates against kronor.
struct Heaviest {
  std::string id;
  Quotes quotes;  // one per ticker of the portfolio
  FxRate fx;
  std::size_t trades = 0;
};

Heaviest heaviest() {
  const AccountState& s = folded();
  std::map<std::string, std::size_t> counts;
  std::map<std::string, std::set<std::string>> tickers;
  for (const auto& e : s.trades()) {
    if (e.value.voided || e.value.hidden) continue;
    ++counts[std::string(e.value.portfolioId)];
    tickers[std::string(e.value.portfolioId)].emplace(e.value.ticker);
  }
  const auto top = std::max_element(counts.begin(), counts.end(),
                                    [](const auto& a, const auto& b) { return a.second < b.second; });
  Heaviest h{top->first, {}, {}, top->second};
  double price = 10;
  for (const auto& t : tickers[top->first]) {
    h.quotes[t] = {price, price * 0.99};
    price += 1.5;
  }
  static const std::map<std::string, double, std::less<>> toSek = {{"SEK", 1}, {"USD", 10.5}, {"EUR", 11.4},
                                                                   {"NOK", 1}, {"DKK", 1.5},  {"GBP", 13.2}};
  h.fx = [](std::string_view from, std::string_view to) {
    const auto f = toSek.find(from);
    const auto t = toSek.find(to);
    return f == toSek.end() || t == toSek.end() ? 1.0 : f->second / t->second;
  };
  return h;
}

void BM_ComputePortfolio(benchmark::State& st) {
  const AccountState& s = folded();
  const Heaviest h = heaviest();
  for (auto _ : st) benchmark::DoNotOptimize(computePortfolio(s, h.id, h.fx, h.quotes, "SEK"));
  st.counters["trades"] = static_cast<double>(h.trades);
  st.counters["tickers"] = static_cast<double>(h.quotes.size());
}
BENCHMARK(BM_ComputePortfolio)->Unit(benchmark::kMillisecond);

// The same with nothing walked before: every group of the portfolio is walked (the first figures
// after a load).
void BM_ComputePortfolioCold(benchmark::State& st) {
  const Heaviest h = heaviest();
  for (auto _ : st) {
    st.PauseTiming();
    AccountState s = folded();  // a copy starts without walks
    st.ResumeTiming();
    benchmark::DoNotOptimize(computePortfolio(s, h.id, h.fx, h.quotes, "SEK"));
    st.PauseTiming();
    s = AccountState();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_ComputePortfolioCold)->Unit(benchmark::kMillisecond);

// One trade of the portfolio amended, then its figures: one group walked again.
void BM_ComputePortfolioAfterAmend(benchmark::State& st) {
  const Heaviest h = heaviest();
  AccountState s = folded();
  std::string tradeId;
  for (const auto& e : s.trades()) {
    if (e.value.portfolioId == h.id && !e.value.voided && !e.value.hidden && e.value.shares > 0)
      tradeId = e.key();
  }
  const Trade original = *s.trades().find(tradeId);
  benchmark::DoNotOptimize(computePortfolio(s, h.id, h.fx, h.quotes, "SEK"));
  int round = 0;
  for (auto _ : st) {
    const Json payload = {{"price_native", original.priceNative + (++round % 2)}};
    s.apply("trade.amend", tradeId, payload);
    benchmark::DoNotOptimize(computePortfolio(s, h.id, h.fx, h.quotes, "SEK"));
  }
}
BENCHMARK(BM_ComputePortfolioAfterAmend)->Unit(benchmark::kMillisecond);

// New quotes applied to figures already computed.
void BM_Revalue(benchmark::State& st) {
  const Heaviest h = heaviest();
  const AccountState& s = folded();
  PortfolioFigures f = computePortfolio(s, h.id, h.fx, h.quotes, "SEK");
  Quotes moved = h.quotes;
  int round = 0;
  for (auto _ : st) {
    for (auto& [ticker, q] : moved) q.price = *q.price * (++round % 2 ? 1.01 : 1 / 1.01);
    revalue(f, s, h.id, h.fx, moved);
    benchmark::DoNotOptimize(f.value());
  }
}
BENCHMARK(BM_Revalue)->Unit(benchmark::kMicrosecond);

// The state snapshot: made after a load that folded (on the event thread), read at start.
void BM_SnapshotEncode(benchmark::State& st) {
  const AccountState& s = folded();
  std::size_t size = 0;
  for (auto _ : st) {
    const std::string bytes = StateSnapshot::encode(s, "key");
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  st.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_SnapshotEncode)->Unit(benchmark::kMillisecond);

void BM_SnapshotDecode(benchmark::State& st) {
  const std::string bytes = StateSnapshot::encode(folded(), "key");
  for (auto _ : st) benchmark::DoNotOptimize(StateSnapshot::decode(bytes, "key"));
}
BENCHMARK(BM_SnapshotDecode)->Unit(benchmark::kMillisecond);

std::vector<std::string> tradeTimes() {
  std::vector<std::string> times;
  for (const auto& e : folded().trades()) {
    times.emplace_back(e.value.tradeTime);
    if (times.size() == 4096) break;
  }
  return times;
}

void BM_InstantMicros(benchmark::State& st) {
  const auto times = tradeTimes();
  for (auto _ : st) {
    for (const std::string& t : times) benchmark::DoNotOptimize(instantMicros(t));
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * times.size()));
}
BENCHMARK(BM_InstantMicros);

// The general reader on the same texts, for comparison.
void BM_ParseIsoInstant(benchmark::State& st) {
  const auto times = tradeTimes();
  for (auto _ : st) {
    for (const std::string& t : times) benchmark::DoNotOptimize(parseIsoInstant(t));
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * times.size()));
}
BENCHMARK(BM_ParseIsoInstant);

void BM_StateToJson(benchmark::State& st) {
  const AccountState& s = folded();
  for (auto _ : st) benchmark::DoNotOptimize(s.toJson());
}
BENCHMARK(BM_StateToJson)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantory
