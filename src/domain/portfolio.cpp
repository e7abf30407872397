/*
 * Builds a portfolio's figures from its trade groups and then values them at quotes and rates.
 * walkGroup runs the average-cost walk over one group's live trades in time order. walksOf keeps
 * each walk in a cache that lives with the state, guarded by a mutex, and walks a group again only
 * when the group's version differs. computePortfolio turns the walks into open holdings, whose
 * rows are shared with the cache through TradeRows, and into sold-out entries. It then calls
 * revalue, which sets prices, rates, deductions, the holding order and tax, and which can be
 * called again on its own while the state's trades stay unchanged.
 */
#include "domain/portfolio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <tuple>

namespace vantory {
namespace {

// A null deduction or an unset part counts as 0, so a missing pool adds nothing.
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

  // Trades at the same microsecond are ordered by id, so their walk order does not depend on their
  // place in the group.
  bool operator<(const FigureKey& o) const { return micros != o.micros ? micros < o.micros : id < o.id; }
};

FigureKey figureKeyOf(std::string_view id, const Trade& t) {
  return {t.timeMicros, id, t.shares, t.priceNative, t.broker};
}

// Everything of a row but its id and broker.
void fillRow(TradeRow& row, const FigureKey& k, const WalkRow& step) {
  // Buy rows carry avgAfterBuy and sale rows avgAtSell, and the cost uses whichever is set, or 0.
  // Example: heldAfter 10 after a buy at average 5 gives costAfter 50.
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

constexpr std::uint32_t kNoTrade = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// The walk of one trade group as of one version of it.
struct GroupWalk {
  // The group version this walk was made from; walksOf walks again when it differs.
  std::uint64_t version = 0;
  std::uint32_t firstLive = kNoTrade;  // place of the first live trade in the state; none: no live trade
  double held = 0;
  double realized = 0;
  std::shared_ptr<const std::vector<TradeRow>> rows;  // an open holding's rows; null when sold out
};

// Walks by group index (AccountState::tradeGroups).
struct WalkCache {
  std::vector<GroupWalk> groups;
  std::vector<FigureKey> keys;  // scratch for one group's walk
};

namespace {

void walkGroup(const AccountState& state, const TradeGroup& group, GroupWalk& out,
               std::vector<FigureKey>& keys) {
  // Resets every field, so realised gains and rows of an earlier version do not survive.
  out = GroupWalk{};
  out.version = group.version;
  keys.clear();
  for (const std::uint32_t place : group.trades) {
    const auto& e = state.trades().at(place);
    if (e.value.voided || e.value.hidden) continue;
    // firstLive is the first live trade in the group's own order, which is what walksOf sorts
    // groups by.
    if (out.firstLive == kNoTrade) out.firstLive = place;
    keys.push_back(figureKeyOf(e.key(), e.value));
  }
  // With no live trade, firstLive stays kNoTrade and walksOf leaves the group out.
  if (keys.empty()) return;
  std::sort(keys.begin(), keys.end());
  // A walk without rows first: a holding sold out only adds its realised gain.
  CostWalk w;
  for (const FigureKey& k : keys) out.realized += w.step(k.shares, k.price).realized.value_or(0.0);
  out.held = w.held();
  // A sold-out group keeps null rows and skips the second walk; computePortfolio records it as
  // closed.
  if (out.held <= kShareEpsilon) return;
  auto rows = std::make_shared<std::vector<TradeRow>>(keys.size());
  // A fresh walk is needed because the first one has already consumed every trade.
  CostWalk rowWalk;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    TradeRow& row = (*rows)[i];
    row.id = keys[i].id;
    row.broker = keys[i].broker;
    fillRow(row, keys[i], rowWalk.step(keys[i].shares, keys[i].price));
  }
  out.rows = std::move(rows);
}

// The current walks of a portfolio's groups that have live trades, in the order of their first live
// trade in the state. Copies (the rows are shared), so that no lock is held while rates are asked for.
std::vector<GroupWalk> walksOf(const AccountState& state, std::uint32_t portfolioKey) {
  std::vector<GroupWalk> out;
  {
    WalkCacheSlot& slot = state.walkCache();
    const std::lock_guard lock(slot.mutex);
    if (!slot.cache) slot.cache = std::make_shared<WalkCache>();
    WalkCache& cache = *slot.cache;
    const auto& groups = state.tradeGroups();
    // The cache only grows, so group indices kept in it stay valid as groups are added.
    if (cache.groups.size() < groups.size()) cache.groups.resize(groups.size());
    for (const std::uint32_t g : state.groupsOfPortfolio(portfolioKey)) {
      GroupWalk& walk = cache.groups[g];
      // Only groups whose version changed are walked again; the shared keys vector is reused as
      // scratch.
      if (walk.version != groups[g].version) walkGroup(state, groups[g], walk, cache.keys);
      if (walk.firstLive != kNoTrade) out.push_back(walk);
    }
  }
  // Sorting happens after the lock is released. The order by firstLive makes the holdings' default
  // order that of the state.
  std::sort(out.begin(), out.end(),
            [](const GroupWalk& a, const GroupWalk& b) { return a.firstLive < b.firstLive; });
  return out;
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
  // Uses absolute shares, so a sale's total is positive like a buy's.
  return std::abs(shares) * price;
}

std::optional<double> TradeRow::returnPct() const {
  if (!avgAtSell || *avgAtSell == 0) return std::nullopt;
  // Example: a sale at 12 from an average of 10 gives 20.
  return (price / *avgAtSell - 1) * 100;
}

double TradeRow::sinceTradePct(double currentPrice) const {
  const double pct = (currentPrice / price - 1) * 100;
  // Example: a buy at 10 with the price now 11 gives 10; the same move after a sale gives -10.
  return shares < 0 ? -pct : pct;
}

std::vector<TradeRow> tradeRows(std::span<const TradeEntry> entries) {
  // Walks the entries in the given order without sorting, so they must already be in time order.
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

const std::vector<TradeRow>& TradeRows::all() const {
  static const std::vector<TradeRow> none;
  // A static empty vector lets a default or cleared TradeRows read as empty without allocating.
  return rows_ ? *rows_ : none;
}

std::vector<TradeRow>& TradeRows::own() {
  // Copies when the rows were not made here or when another TradeRows, or the walk cache, still
  // holds them. Example: a holding from computePortfolio shares the cache's rows, so its first
  // push_back copies them.
  if (!owned_ || rows_.use_count() != 1) {
    rows_ = std::make_shared<std::vector<TradeRow>>(all());
    owned_ = true;
  }
  // Made here as a non-const vector, and no one else holds it.
  return const_cast<std::vector<TradeRow>&>(*rows_);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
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
  // Without a quote, value falls back to cost, so the open part of gain is 0.
  return price ? shares() * *price : cost();
}

double Holding::realized() const {
  double sum = 0;
  for (const TradeRow& r : rows) sum += r.realized.value_or(0.0);
  return sum;
}

double Holding::gain() const {
  // Value minus the open position's cost, plus the realised gains of every row.
  return value() - shares() * avgCost() + realized();
}

double Holding::returnPct() const {
  const double avg = avgCost();
  // No price or a zero average gives 0 rather than none.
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
  // Starts from the sold-out holdings' gains, already in the reference currency.
  double sum = closedRealized;
  for (const Holding& h : holdings) sum += h.realizedRef();
  return sum;
}

double PortfolioFigures::gain() const {
  return value() - cost() + realized();
}

double PortfolioFigures::tax() const {
  const double open = openGain();
  // Example: an open gain of 1000 at taxPct 30 gives 300, and an open loss gives 0.
  return open > 0 ? open * taxPct / 100 : 0.0;
}

double PortfolioFigures::openGainAfterTax() const {
  return openGain() - tax();
}

double PortfolioFigures::deductions() const {
  // Whole-portfolio pools are already in the reference currency; per-stock pools are in the quote
  // currency and are converted by each holding's rate.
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
  // The base is the value before today's move. Example: value 110 and day 10 give base 100 and
  // 10%.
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
  // An unknown portfolio id yields figures with no holdings, which are still valued for pools and
  // tax.
  if (const auto portfolioKey = state.portfolioKey(portfolioId)) {
    for (GroupWalk& walk : walksOf(state, *portfolioKey)) {
      const Trade& first = state.trades().at(walk.firstLive).value;
      // Sold-out groups keep their gain in the quote currency, so revalue can convert it at new
      // rates.
      if (walk.held <= kShareEpsilon) {
        figures.closed.push_back({std::string(first.nativeCurrency), walk.realized});
        continue;
      }
      Holding& h = figures.holdings.emplace_back();
      h.ticker = first.ticker;
      h.nativeCurrency = first.nativeCurrency;
      // Takes the walk copy's pointer, so the holding shares its rows with the cache until it
      // changes them.
      h.rows = TradeRows(std::move(walk.rows));
      h.stateOrder = walk.firstLive;
    }
  }
  revalue(figures, state, portfolioId, fx, quotes);
  return figures;
}

void revalue(PortfolioFigures& figures, const AccountState& state, std::string_view portfolioId,
             const FxRate& fx, const Quotes& quotes) {
  const std::string_view refCurrency = figures.refCurrency;
  const Portfolio* portfolio = state.portfolios().find(portfolioId);
  figures.global = portfolio != nullptr && portfolio->deductionMode == "global";

  // Reset before summing, so repeated revalue calls do not add up.
  figures.closedRealized = 0;
  for (const PortfolioFigures::Closed& c : figures.closed)
    figures.closedRealized += c.realized * fx(c.nativeCurrency, refCurrency);

  for (Holding& h : figures.holdings) {
    h.fx = fx(h.nativeCurrency, refCurrency);
    // Cleared first, so a ticker missing from the quotes falls back to cost instead of keeping an
    // old price.
    h.price.reset();
    h.previousClose.reset();
    if (const auto q = quotes.find(h.ticker); q != quotes.end()) {
      h.price = q->second.price;
      h.previousClose = q->second.previousClose;
    }
    h.before = 0;
    h.after = 0;
    if (!figures.global) {
      const Deduction* before = pool(state, portfolioId, h.ticker, "before");
      const Deduction* after = pool(state, portfolioId, h.ticker, "after");
      if (before || after) {
        // The value needs the price set just above. The fixed amount is in the reference currency
        // and is turned back into the quote currency. Example: value 1000, 1 percent, fixed 20 and
        // back rate 10 give 10 + 200 = 210.
        const double value = h.value();
        const double back = fx(refCurrency, h.nativeCurrency);
        h.before = before ? value * pctOf(before) / 100 + fixedOf(before) * back : 0.0;
        h.after = after ? value * pctOf(after) / 100 + fixedOf(after) * back : 0.0;
      }
    }
  }

  // By value, largest first; equal values in the order their first trades stand in the state.
  // Sorting by a derived value: work it out once per holding.
  std::vector<std::tuple<double, std::uint32_t, std::size_t>> order;
  order.reserve(figures.holdings.size());
  for (std::size_t i = 0; i < figures.holdings.size(); ++i)
    order.emplace_back(figures.holdings[i].valueRef(), figures.holdings[i].stateOrder, i);
  // Descending by reference value, with ties in ascending state order. Example: two holdings worth
  // 500 keep the one whose first trade stands earlier in the state first.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) > std::get<0>(b);
    return std::get<1>(a) < std::get<1>(b);
  });
  std::vector<Holding> sortedHoldings;
  sortedHoldings.reserve(order.size());
  // Holdings are moved, not copied, so shared rows stay shared.
  for (const auto& entry : order) sortedHoldings.push_back(std::move(figures.holdings[std::get<2>(entry)]));
  figures.holdings = std::move(sortedHoldings);

  figures.globalBefore = 0;
  figures.globalAfter = 0;
  if (figures.global) {
    // The total is taken after the prices are set. Whole-portfolio fixed amounts are already in
    // the reference currency, so they are added without conversion.
    const double total = figures.value();
    const Deduction* before = pool(state, portfolioId, std::nullopt, "before");
    const Deduction* after = pool(state, portfolioId, std::nullopt, "after");
    figures.globalBefore = before ? total * pctOf(before) / 100 + fixedOf(before) : 0.0;
    figures.globalAfter = after ? total * pctOf(after) / 100 + fixedOf(after) : 0.0;
  }
  // The tax rate comes from the portfolio-wide tax pool; with no pool it is 0, so tax is 0.
  figures.taxPct = pctOf(pool(state, portfolioId, std::nullopt, "tax"));
}

std::string referenceIndex(const PortfolioFigures& figures) {
  std::vector<std::pair<std::string, double>> byCurrency;
  for (const Holding& h : figures.holdings) {
    auto it = std::find_if(byCurrency.begin(), byCurrency.end(),
                           [&](const auto& c) { return c.first == h.nativeCurrency; });
    if (it == byCurrency.end()) {
      // Sums the reference values per quote currency, in the order each currency first appears.
      byCurrency.emplace_back(h.nativeCurrency, h.value() * h.fx);
    } else {
      it->second += h.value() * h.fx;
    }
  }
  // Without holdings this falls back to the same symbol used for currencies other than the two
  // named below.
  if (byCurrency.empty()) return "^OMX";
  const auto* top = &byCurrency.front();
  for (const auto& c : byCurrency) {
    // The comparison is strict, so on equal weight the currency seen first wins.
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
  // Symbols without a known name are returned as given.
  return std::string(symbol);
}

}  // namespace vantory
