#include "domain/portfolio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace vantory {
namespace {

double pctOf(const Deduction* d) {
  return d && d->pct ? *d->pct : 0.0;
}
double fixedOf(const Deduction* d) {
  return d && d->fixed ? *d->fixed : 0.0;
}

// A trade as the figures need it, taken while scanning the state: ordering by instant and id, then
// walking, never go back to the trade.
struct FigureKey {
  std::int64_t micros;
  std::string_view id;
  double shares;
  double price;
  std::string_view broker;

  bool operator<(const FigureKey& o) const { return micros != o.micros ? micros < o.micros : id < o.id; }
};

FigureKey figureKeyOf(std::string_view id, const Trade& t) {
  return {t.timeMicros, id, t.shares, t.priceNative, t.broker};
}

// Everything of a row but its id and broker.
void fillRow(TradeRow& row, const FigureKey& k, const WalkRow& step) {
  const double avg = step.avgAfterBuy ? *step.avgAfterBuy : step.avgAtSell.value_or(0.0);
  row.tradeTime = Instant{std::chrono::microseconds{k.micros}};
  row.shares = k.shares;
  row.price = k.price;
  row.heldAfter = step.shares;
  row.costAfter = step.shares * avg;
  row.avgAfterBuy = step.avgAfterBuy;
  row.avgAtSell = step.avgAtSell;
  row.realized = step.realized;
}

// Buffers kept from one computation to the next on the same thread. The figures are recomputed on
// every quote refresh, and buffers this large, made afresh, come as new pages from the system each
// time. Taken out while in use, so that a nested call (from an `fx` callback) gets its own.
struct Scratch {
  std::vector<FigureKey> keys;
  std::vector<FigureKey> sorted;
  std::vector<std::uint32_t> keyGroup;
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> next;
  std::vector<std::uint32_t> groupOfTicker;
};

Scratch& scratchSlot() {
  thread_local Scratch slot;
  return slot;
}

}  // namespace

std::vector<PortfolioRef> livePortfolios(const AccountState& state) {
  std::vector<PortfolioRef> refs;
  for (const auto& e : state.portfolios()) {
    if (!e.value.deleted) refs.push_back({e.key(), e.value.name});
  }
  return refs;
}

// ---- trade rows ----

double TradeRow::total() const {
  return std::abs(shares) * price;
}

std::optional<double> TradeRow::returnPct() const {
  if (!avgAtSell || *avgAtSell == 0) return std::nullopt;
  return (price / *avgAtSell - 1) * 100;
}

double TradeRow::sinceTradePct(double currentPrice) const {
  const double pct = (currentPrice / price - 1) * 100;
  return shares < 0 ? -pct : pct;
}

std::vector<TradeRow> tradeRows(std::span<const TradeEntry> entries) {
  std::vector<TradeRow> rows(entries.size());
  CostWalk w;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const FigureKey k = figureKeyOf(entries[i].id, *entries[i].trade);
    rows[i].id = k.id;
    rows[i].broker = k.broker;
    fillRow(rows[i], k, w.step(k.shares, k.price));
  }
  return rows;
}

// ---- holdings ----

double Holding::shares() const {
  return rows.empty() ? 0.0 : rows.back().heldAfter;
}

double Holding::avgCost() const {
  if (rows.empty()) return 0.0;
  const TradeRow& last = rows.back();
  return last.avgAfterBuy ? *last.avgAfterBuy : last.avgAtSell.value_or(0.0);
}

double Holding::cost() const {
  return shares() * avgCost();
}

double Holding::value() const {
  return price ? shares() * *price : cost();
}

double Holding::realized() const {
  double sum = 0;
  for (const TradeRow& r : rows) sum += r.realized.value_or(0.0);
  return sum;
}

double Holding::gain() const {
  return value() - shares() * avgCost() + realized();
}

double Holding::returnPct() const {
  const double avg = avgCost();
  if (!price || avg == 0) return 0.0;
  return (*price / avg - 1) * 100;
}

double Holding::day() const {
  return price && previousClose ? shares() * (*price - *previousClose) : 0.0;
}

std::optional<double> Holding::dayPct() const {
  if (!price || !previousClose || *previousClose == 0) return std::nullopt;
  return (*price / *previousClose - 1) * 100;
}

// ---- portfolio totals ----

double PortfolioFigures::value() const {
  double sum = 0;
  for (const Holding& h : holdings) sum += h.valueRef();
  return sum;
}

double PortfolioFigures::cost() const {
  double sum = 0;
  for (const Holding& h : holdings) sum += h.costRef();
  return sum;
}

double PortfolioFigures::openGain() const {
  return value() - cost();
}

double PortfolioFigures::realized() const {
  double sum = closedRealized;
  for (const Holding& h : holdings) sum += h.realizedRef();
  return sum;
}

double PortfolioFigures::gain() const {
  return value() - cost() + realized();
}

double PortfolioFigures::tax() const {
  const double open = openGain();
  return open > 0 ? open * taxPct / 100 : 0.0;
}

double PortfolioFigures::openGainAfterTax() const {
  return openGain() - tax();
}

double PortfolioFigures::deductions() const {
  if (global) return globalBefore + globalAfter;
  double sum = 0;
  for (const Holding& h : holdings) sum += (h.before + h.after) * h.fx;
  return sum;
}

double PortfolioFigures::effectiveValue() const {
  return value() - deductions() - tax();
}

double PortfolioFigures::day() const {
  double sum = 0;
  for (const Holding& h : holdings) sum += h.dayRef();
  return sum;
}

double PortfolioFigures::dayPct() const {
  const double d = day();
  const double base = value() - d;
  return base > 0 ? d / base * 100 : 0.0;
}

std::vector<std::string> PortfolioFigures::currencies() const {
  std::vector<std::string> out;
  for (const Holding& h : holdings) {
    if (std::find(out.begin(), out.end(), h.nativeCurrency) == out.end()) out.push_back(h.nativeCurrency);
  }
  return out;
}

// ---- computing ----

const Deduction* pool(const AccountState& state, std::string_view portfolioId,
                      std::optional<std::string_view> ticker, std::string_view poolName) {
  if (state.deductions().empty()) return nullptr;
  return state.deductions().find(deductionEntity(portfolioId, ticker, poolName));
}

PortfolioFigures computePortfolio(const AccountState& state, std::string_view portfolioId, const FxRate& fx,
                                  const Quotes& quotes, std::string_view refCurrency) {
  PortfolioFigures figures;
  figures.refCurrency = std::string(refCurrency);
  const Portfolio* portfolio = state.portfolios().find(portfolioId);
  figures.global = portfolio != nullptr && portfolio->deductionMode == "global";

  // Group this portfolio's live trades by ticker, in order of first appearance; the first trade of
  // each group in state order gives the holding's quote currency.
  struct Group {
    const Trade* first;
    std::uint32_t size;
  };
  std::vector<Group> groups;
  Scratch scratch = std::move(scratchSlot());
  auto& keys = scratch.keys;
  auto& keyGroup = scratch.keyGroup;
  keys.clear();
  keyGroup.clear();
  if (const auto portfolioKey = state.portfolioKey(portfolioId)) {
    constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();
    auto& groupOfTicker = scratch.groupOfTicker;
    groupOfTicker.assign(state.tickerKeyCount(), kNoGroup);
    for (const auto& e : state.trades()) {
      const Trade& t = e.value;
      if (t.portfolioKey != *portfolioKey || t.voided || t.hidden) continue;
      std::uint32_t& g = groupOfTicker[t.tickerKey];
      if (g == kNoGroup) {
        g = static_cast<std::uint32_t>(groups.size());
        groups.push_back({&t, 0});
      }
      ++groups[g].size;
      keys.push_back(figureKeyOf(e.key(), t));
      keyGroup.push_back(g);
    }
  }
  auto& start = scratch.start;
  start.assign(groups.size() + 1, 0);
  for (std::size_t g = 0; g < groups.size(); ++g) start[g + 1] = start[g] + groups[g].size;
  auto& sorted = scratch.sorted;
  sorted.resize(keys.size());
  auto& next = scratch.next;
  next.assign(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < keys.size(); ++i) sorted[next[keyGroup[i]]++] = keys[i];

  for (std::uint32_t g = 0; g < groups.size(); ++g) {
    const auto first = sorted.begin() + start[g];
    const auto last = sorted.begin() + start[g + 1];
    std::sort(first, last);
    const std::string& currency = groups[g].first->nativeCurrency;
    const double rate = fx(currency, refCurrency);

    // A walk without rows first: a holding sold out only adds its realised gain.
    CostWalk w;
    double realized = 0;
    for (auto k = first; k != last; ++k) {
      realized += w.step(k->shares, k->price).realized.value_or(0.0);
    }
    if (w.held() <= kShareEpsilon) {
      figures.closedRealized += realized * rate;
      continue;
    }

    Holding& h = figures.holdings.emplace_back();
    h.ticker = groups[g].first->ticker;
    h.nativeCurrency = currency;
    h.rows.reserve(static_cast<std::size_t>(last - first));
    CostWalk rowWalk;
    for (auto k = first; k != last; ++k) {
      TradeRow& row = h.rows.emplace_back();
      row.id = k->id;
      row.broker = k->broker;
      fillRow(row, *k, rowWalk.step(k->shares, k->price));
    }
    h.fx = rate;
    if (const auto q = quotes.find(h.ticker); q != quotes.end()) {
      h.price = q->second.price;
      h.previousClose = q->second.previousClose;
    }
    if (!figures.global) {
      const Deduction* before = pool(state, portfolioId, h.ticker, "before");
      const Deduction* after = pool(state, portfolioId, h.ticker, "after");
      if (before || after) {
        const double value = h.value();
        const double back = fx(refCurrency, currency);
        h.before = before ? value * pctOf(before) / 100 + fixedOf(before) * back : 0.0;
        h.after = after ? value * pctOf(after) / 100 + fixedOf(after) * back : 0.0;
      }
    }
  }

  scratchSlot() = std::move(scratch);

  // Sorting by a derived value: work it out once per holding.
  std::vector<std::pair<double, std::size_t>> order;
  order.reserve(figures.holdings.size());
  for (std::size_t i = 0; i < figures.holdings.size(); ++i)
    order.emplace_back(figures.holdings[i].valueRef(), i);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Holding> sortedHoldings;
  sortedHoldings.reserve(order.size());
  for (const auto& [value, i] : order) sortedHoldings.push_back(std::move(figures.holdings[i]));
  figures.holdings = std::move(sortedHoldings);

  if (figures.global) {
    const double total = figures.value();
    const Deduction* before = pool(state, portfolioId, std::nullopt, "before");
    const Deduction* after = pool(state, portfolioId, std::nullopt, "after");
    figures.globalBefore = before ? total * pctOf(before) / 100 + fixedOf(before) : 0.0;
    figures.globalAfter = after ? total * pctOf(after) / 100 + fixedOf(after) : 0.0;
  }
  figures.taxPct = pctOf(pool(state, portfolioId, std::nullopt, "tax"));
  return figures;
}

std::string referenceIndex(const PortfolioFigures& figures) {
  std::vector<std::pair<std::string, double>> byCurrency;
  for (const Holding& h : figures.holdings) {
    auto it = std::find_if(byCurrency.begin(), byCurrency.end(),
                           [&](const auto& c) { return c.first == h.nativeCurrency; });
    if (it == byCurrency.end()) {
      byCurrency.emplace_back(h.nativeCurrency, h.value() * h.fx);
    } else {
      it->second += h.value() * h.fx;
    }
  }
  if (byCurrency.empty()) return "^OMX";
  const auto* top = &byCurrency.front();
  for (const auto& c : byCurrency) {
    if (c.second > top->second) top = &c;
  }
  if (top->first == "USD") return "^GSPC";
  if (top->first == "EUR") return "^STOXX50E";
  return "^OMX";
}

std::string referenceIndexName(std::string_view symbol) {
  if (symbol == "^OMX") return "OMXS30";
  if (symbol == "^GSPC") return "S&P 500";
  if (symbol == "^STOXX50E") return "STOXX 50";
  return std::string(symbol);
}

}  // namespace vantory
