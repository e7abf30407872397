/*
 * Turns a state's trades into positions: the live trades (neither voided nor hidden) are grouped
 * by portfolio and ticker, each group is sorted by time and then id, and a CostWalk steps through
 * it. keepsPositions uses the same sort and walk to compare a holding's lowest point before and
 * after an edit. A CostWalk carries the running share count and total cost from one step to the
 * next, so it must be fed trades in sorted order.
 */
#include "domain/ledger_math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "domain/ids.h"
#include "domain/instant_reader.h"

namespace vantory {
namespace {

// The sort key of a trade: its instant, then its id. It carries what the walk needs, so that the
// walk never returns to the trade itself.
struct SortKey {
  std::int64_t micros;
  std::string_view id;
  // Kept so that orderedTrades can rebuild its entries from the sorted keys.
  const Trade* trade;
  double shares;
  double price;

  // Trades at the same instant are ordered by id text, so every device sorts them alike.
  bool operator<(const SortKey& o) const { return micros != o.micros ? micros < o.micros : id < o.id; }
};

SortKey keyOf(std::string_view id, const Trade& t) {
  return {t.timeMicros, id, &t, t.shares, t.priceNative};
}

bool counts(const Trade& t) {
  return !t.voided && !t.hidden;
}

// The smallest holding a history reaches, never above 0 (a walk starts from nothing held).
double lowestPoint(std::vector<SortKey>& history) {
  std::sort(history.begin(), history.end());
  CostWalk w;
  double lowest = 0;
  // lowest starts at 0, so a history that never goes negative gives 0. For example, buying 5,
  // selling 8 and buying 10 holds 5, then -3, then 7, so this returns -3.
  for (const SortKey& k : history) lowest = std::min(lowest, w.step(k.shares, k.price).shares);
  return lowest;
}

}  // namespace

std::optional<std::int64_t> instantMicros(std::string_view text) {
  // A fresh reader on each call, so no cached day carries over from one call to the next.
  return InstantReader().read(text);
}

std::vector<TradeEntry> orderedTrades(std::vector<TradeEntry> entries) {
  std::vector<SortKey> keys;
  keys.reserve(entries.size());
  for (const TradeEntry& e : entries) keys.push_back(keyOf(e.id, *e.trade));
  std::sort(keys.begin(), keys.end());
  // The ids are views into text held elsewhere, not into entries, so overwriting entries while
  // reading the keys leaves them valid.
  for (std::size_t i = 0; i < keys.size(); ++i) entries[i] = {keys[i].id, keys[i].trade};
  return entries;
}

WalkRow CostWalk::step(double shares, double price) {
  WalkRow row;
  // A zero share count takes this branch and adds nothing.
  if (shares >= 0) {
    held_ += shares;
    total_ += shares * price;
    row.shares = held_;
    // The average is 0 while nothing is held, which avoids dividing by a near-zero count.
    row.avgAfterBuy = held_ > kShareEpsilon ? total_ / held_ : 0.0;
  } else {
    const double sold = -shares;
    const double avg = held_ > kShareEpsilon ? total_ / held_ : 0.0;
    held_ -= sold;
    row.shares = held_;
    row.avgAtSell = avg;
    // For example, holding 10 at a total of 100 (average 10) and selling 4 at 15 realizes 4 × (15
    // − 10) = 20.
    row.realized = sold * (price - avg);
    // Cost leaves at the average, not the sale price, so the average is unchanged: 6 shares at 60
    // in the example.
    total_ -= sold * avg;
  }
  return row;
}

std::vector<WalkRow> walk(std::span<const std::pair<double, double>> trades) {
  std::vector<WalkRow> rows;
  rows.reserve(trades.size());
  CostWalk w;
  for (const auto& [shares, price] : trades) rows.push_back(w.step(shares, price));
  return rows;
}

Json Position::toJson() const {
  Json j = Json::object();
  j["shares"] = shares;
  j["avg_cost"] = avgCost ? Json(*avgCost) : Json(nullptr);
  j["cost_basis"] = costBasis;
  j["realized_gain"] = realizedGain;
  j["oversold"] = oversold;
  return j;
}

OrderedMap<OrderedMap<Position>> positions(const AccountState& state) {
  const auto& trades = state.trades();

  // Group the live trades by portfolio, then ticker, in order of first appearance. Groups are found
  // by the state's numbers for portfolio and ticker: a table when the pairs are few enough.
  struct Group {
    std::uint32_t portfolio;
    std::uint32_t ticker;
    std::uint32_t size;
  };
  std::vector<Group> groups;
  const std::size_t tickers = state.tickerKeyCount();
  const std::size_t pairs = state.portfolioKeyCount() * tickers;
  constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();
  // A dense table is used only while there are at most 2^20 pairs; beyond that, a hash map keyed
  // by portfolio in the high 32 bits and ticker in the low.
  std::vector<std::uint32_t> table(pairs <= (1u << 20) ? pairs : 0, kNoGroup);
  std::unordered_map<std::uint64_t, std::uint32_t> sparse;
  std::vector<std::uint32_t> tradeGroup;
  tradeGroup.reserve(trades.size());
  for (const auto& e : trades) {
    const Trade& t = e.value;
    if (!counts(t)) continue;
    std::uint32_t* slot = nullptr;
    if (!table.empty()) {
      slot = &table[t.portfolioKey * tickers + t.tickerKey];
    } else {
      slot = &sparse.try_emplace((std::uint64_t{t.portfolioKey} << 32) | t.tickerKey, kNoGroup).first->second;
    }
    if (*slot == kNoGroup) {
      *slot = static_cast<std::uint32_t>(groups.size());
      groups.push_back({t.portfolioKey, t.tickerKey, 0});
    }
    ++groups[*slot].size;
    // Records each live trade's group in trade order; the second pass reads it back in the same
    // order.
    tradeGroup.push_back(*slot);
  }

  // Lay the groups out side by side in one buffer, then sort each group in place.
  std::vector<std::uint32_t> start(groups.size() + 1, 0);
  // Prefix sums of group sizes: sizes 3, 1, 2 give starts 0, 3, 4, 6.
  for (std::size_t g = 0; g < groups.size(); ++g) start[g + 1] = start[g] + groups[g].size;
  std::vector<SortKey> keys(start.back());
  {
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    std::size_t i = 0;
    for (const auto& e : trades) {
      if (!counts(e.value)) continue;
      // Must skip exactly the trades the first pass skipped, or i falls out of step with
      // tradeGroup.
      keys[next[tradeGroup[i++]]++] = keyOf(e.key(), e.value);
    }
  }

  OrderedMap<OrderedMap<Position>> out;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto first = keys.begin() + start[g];
    const auto last = keys.begin() + start[g + 1];
    std::sort(first, last);
    CostWalk w;
    WalkRow row;
    Position p;
    for (auto k = first; k != last; ++k) {
      row = w.step(k->shares, k->price);
      if (row.realized) p.realizedGain += *row.realized;
      if (row.shares < -kShareEpsilon) p.oversold = true;
    }
    p.shares = row.shares;
    // The last trade gives the average, whether it was a buy or a sale. A closed holding keeps no
    // avgCost and a costBasis of 0.
    const double avg = row.avgAfterBuy ? *row.avgAfterBuy : row.avgAtSell.value_or(0.0);
    if (std::abs(p.shares) > kShareEpsilon) {
      p.avgCost = avg;
      p.costBasis = avg * p.shares;
    }
    out[state.portfolioOfKey(groups[g].portfolio)].insertOrAssign(state.tickerOfKey(groups[g].ticker), p);
  }
  return out;
}

bool keepsPositions(const AccountState& state, std::string_view tradeId, bool remove,
                    std::optional<double> shares) {
  const Trade* target = state.trades().find(tradeId);
  if (target == nullptr) return true;

  std::vector<SortKey> before;
  for (const auto& e : state.trades()) {
    const Trade& t = e.value;
    if (counts(t) && t.portfolioKey == target->portfolioKey && t.tickerKey == target->tickerKey) {
      before.push_back(keyOf(e.key(), t));
    }
  }
  // Only the share count changes; the time, price and id stay, so the edited trade keeps its place
  // in the order.
  Trade changed = *target;
  if (shares) changed.shares = *shares;
  std::vector<SortKey> after;
  after.reserve(before.size());
  for (const SortKey& k : before) {
    if (k.id != tradeId) {
      after.push_back(k);
    } else if (!remove) {
      after.push_back(keyOf(k.id, changed));
    }
  }

  const double lowestAfter = lowestPoint(after);
  if (lowestAfter >= -kShareEpsilon) return true;
  // An edit that dips below zero is still accepted if it goes no lower than before: a lowest of -3
  // before and -2 after gives true, -5 after gives false.
  return lowestAfter >= lowestPoint(before) - kShareEpsilon;
}

}  // namespace vantory
