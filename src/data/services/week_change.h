#pragma once

// One-week price changes, each computed once per symbol for the life of the object; callers that ask
// while it is still being computed share the same answer.

#include <QCoro/QCoroTask>
#include <QFuture>
#include <map>
#include <optional>
#include <string>

#include "data/services/market_data.h"

namespace vantory {

class WeekChange {
 public:
  explicit WeekChange(MarketData& market) : market_(market) {}

  // The change in percent over the one-week series: (last close / first close − 1) × 100; none with
  // fewer than two points or a first close of 0.
  QCoro::Task<std::optional<double>> pct(std::string symbol);

 private:
  QCoro::Task<void> compute(std::string symbol, QPromise<std::optional<double>> promise);

  MarketData& market_;
  std::map<std::string, QFuture<std::optional<double>>> memo_;
};

}  // namespace vantory
