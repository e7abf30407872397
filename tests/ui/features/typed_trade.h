#pragma once

// The payload of a "trade.add" typed by hand: a buy (shares > 0) or a sale (shares < 0) at a price in
// the given currency, entered as it is stored.

#include <string>

#include "domain/records.h"

namespace vantory::testing {

inline Json typedTrade(const std::string& portfolioId, const std::string& ticker, double shares, double price,
                       const std::string& currency, const std::string& tradeTime) {
  Json payload = Json::object();
  payload["portfolio_id"] = portfolioId;
  payload["ticker"] = ticker;
  payload["shares"] = shares;
  payload["price_native"] = price;
  payload["native_currency"] = currency;
  payload["entered_price"] = price;
  payload["entered_currency"] = currency;
  payload["trade_time"] = tradeTime;
  payload["price_source"] = "typed";
  return payload;
}

}  // namespace vantory::testing
