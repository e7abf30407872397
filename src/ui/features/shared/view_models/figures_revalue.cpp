/*
 * Puts fresh quotes into figures that were already computed, without walking the trades again.
 * holdingRanks records, once, the order in which each ticker's first live trade appears in the
 * selected portfolio. revalueFigures takes those ranks, sets each holding's price and previous
 * close, and works out the before and after deductions. It then sorts the holdings by value, using
 * the ranks to break ties. Deductions are worked out per holding, unless the figures are global,
 * in which case they are worked out once on the portfolio total.
 */
#include "ui/features/shared/view_models/figures_revalue.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace vantory {
namespace {

// A missing deduction, or a missing part of one, counts as zero.
double pctOf(const Deduction* d) {
  return d && d->pct ? *d->pct : 0.0;
}
double fixedOf(const Deduction* d) {
  return d && d->fixed ? *d->fixed : 0.0;
}

}  // namespace

// Returns an empty map when the portfolio is unknown. Each ticker's rank is the number of distinct
// tickers seen before its first trade that is neither voided nor hidden.
HoldingRanks holdingRanks(const AccountState& state, std::string_view portfolioId) {
  HoldingRanks ranks;
  const auto portfolioKey = state.portfolioKey(portfolioId);
  if (!portfolioKey) return ranks;
  std::vector<char> seen(state.tickerKeyCount(), 0);
  std::uint32_t next = 0;
  for (const auto& e : state.trades()) {
    const Trade& t = e.value;
    if (t.portfolioKey != *portfolioKey || t.voided || t.hidden || seen[t.tickerKey]) continue;
    seen[t.tickerKey] = 1;
    ranks.emplace(t.ticker, next++);
  }
  return ranks;
}

void revalueFigures(PortfolioFigures& figures, const AccountState& state, std::string_view portfolioId,
                    const FxRate& fx, const Quotes& quotes, const HoldingRanks& ranks) {
  const std::string_view refCurrency = figures.refCurrency;
  for (Holding& h : figures.holdings) {
    if (const auto q = quotes.find(h.ticker); q != quotes.end()) {
      h.price = q->second.price;
      h.previousClose = q->second.previousClose;
    } else {
      h.price.reset();
      h.previousClose.reset();
    }
    h.before = 0;
    h.after = 0;
    if (figures.global) continue;
    // Deductions are looked up per ticker only when the figures are not global; global ones are
    // computed after the sort.
    const Deduction* before = pool(state, portfolioId, h.ticker, "before");
    const Deduction* after = pool(state, portfolioId, h.ticker, "after");
    if (before || after) {
      const double value = h.value();
      const double back = fx(refCurrency, h.nativeCurrency);
      // The fixed part is scaled by the reference-to-native rate. For example, value 2000 with 1.5
      // percent gives 30, and fixed 20 at a rate of 10 gives 200, so the total is 230.
      h.before = before ? value * pctOf(before) / 100 + fixedOf(before) * back : 0.0;
      h.after = after ? value * pctOf(after) / 100 + fixedOf(after) * back : 0.0;
    }
  }

  // Largest value first; equal values in the order their trades first appear, as a stable sort of
  // that order would leave them.
  struct Place {
    double value;
    std::uint32_t rank;
    std::size_t index;
  };
  std::vector<Place> order;
  order.reserve(figures.holdings.size());
  for (std::size_t i = 0; i < figures.holdings.size(); ++i) {
    const auto rank = ranks.find(figures.holdings[i].ticker);
    // A holding with no rank gets the largest possible rank, so it sorts after every ranked
    // holding of the same value.
    order.push_back({figures.holdings[i].valueRef(),
                     rank == ranks.end() ? std::numeric_limits<std::uint32_t>::max() : rank->second, i});
  }
  std::sort(order.begin(), order.end(), [](const Place& a, const Place& b) {
    if (a.value > b.value) return true;
    if (b.value > a.value) return false;
    return a.rank < b.rank;
  });
  bool moved = false;
  // When the sort left every holding in place, the vector is not rebuilt.
  for (std::size_t i = 0; i < order.size() && !moved; ++i) moved = order[i].index != i;
  if (moved) {
    std::vector<Holding> sorted;
    sorted.reserve(order.size());
    for (const Place& p : order) sorted.push_back(std::move(figures.holdings[p.index]));
    figures.holdings = std::move(sorted);
  }

  figures.globalBefore = 0;
  figures.globalAfter = 0;
  if (figures.global) {
    const double total = figures.value();
    const Deduction* before = pool(state, portfolioId, std::nullopt, "before");
    const Deduction* after = pool(state, portfolioId, std::nullopt, "after");
    // Global deductions apply to the portfolio total, and the fixed part is added without any
    // currency conversion.
    figures.globalBefore = before ? total * pctOf(before) / 100 + fixedOf(before) : 0.0;
    figures.globalAfter = after ? total * pctOf(after) / 100 + fixedOf(after) : 0.0;
  }
}

}  // namespace vantory
