#pragma once

// Trades of one ticker in one portfolio put in time order and walked with the average-cost method.
// All amounts are in the instrument's quote currency; share counts compare with zero at 1e-9.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/fold.h"
#include "domain/ordered_map.h"

namespace vantory {

// Share counts within this of zero count as zero.
inline constexpr double kShareEpsilon = 1e-9;

// Microseconds since 1970-01-01T00:00:00Z of a timezone-aware ISO 8601 date-time. The form the
// system writes ("2025-03-01T09:30:00.120Z", or with a "+01:00" offset) is read directly; anything
// else goes through the general reader. Nothing for text that neither accepts.
std::optional<std::int64_t> instantMicros(std::string_view text);

// One trade of the state: its id (the map key) and the trade.
struct TradeEntry {
  std::string_view id;
  const Trade* trade = nullptr;
};

// The entries sorted by trade time, then by trade id as text: a total order, the same on every device.
std::vector<TradeEntry> orderedTrades(std::vector<TradeEntry> entries);

// The holding after one trade of a walk.
struct WalkRow {
  double shares = 0;                  // held after the trade; negative when more was sold than held
  std::optional<double> avgAfterBuy;  // average cost after a buy
  std::optional<double> avgAtSell;    // average cost a sale took out at
  std::optional<double> realized;     // gain of a sale: shares sold × (price − avgAtSell)
};

// The average-cost walk, one trade at a time, for callers that keep their own rows.
class CostWalk {
 public:
  WalkRow step(double shares, double price);
  [[nodiscard]] double held() const { return held_; }

 private:
  double held_ = 0;
  double total_ = 0;
};

// One row per (shares, price) pair, in the given order.
std::vector<WalkRow> walk(std::span<const std::pair<double, double>> trades);

struct Position {
  double shares = 0;
  std::optional<double> avgCost;  // none when the holding is closed
  double costBasis = 0;
  double realizedGain = 0;
  bool oversold = false;  // at some point more had been sold than bought

  // shares, avg_cost, cost_basis, realized_gain, oversold
  [[nodiscard]] Json toJson() const;
};

// Portfolio id → ticker → position, over the trades that are neither voided nor hidden. Closed
// positions are included.
OrderedMap<OrderedMap<Position>> positions(const AccountState& state);

// Whether deleting the trade (`remove`) or changing its shares to `shares` keeps the holding from
// going lower at its lowest point than it already goes. True for a trade the state does not know.
bool keepsPositions(const AccountState& state, std::string_view tradeId, bool remove,
                    std::optional<double> shares = std::nullopt);

}  // namespace vantory
