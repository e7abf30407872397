#pragma once

// A "trade.add" typed by hand: a buy (shares > 0) or a sale (shares < 0) at a price in the given
// currency, entered as it is stored.

#include <string>

#include "domain/record_builders.h"

namespace vantory::testing {

inline RecordDraft typedTrade(const std::string& tradeId, const std::string& portfolioId,
                              const std::string& ticker, double shares, double price,
                              const std::string& currency, const std::string& tradeTime) {
  return tradeAdd(tradeId, {.portfolioId = portfolioId,
                            .ticker = ticker,
                            .shares = shares,
                            .priceNative = price,
                            .nativeCurrency = currency,
                            .enteredPrice = price,
                            .enteredCurrency = currency,
                            .tradeTime = tradeTime,
                            .priceSource = "typed"});
}

}  // namespace vantory::testing
