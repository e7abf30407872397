/*
 * Builds the market data service: Parts owns the network access manager, the quote client over it
 * and the market data over the client, so callers see only MarketData. The stack's options become
 * the client's retry delay, time-out and base address.
 */
#include "data/stack/market_stack.h"

#include <QNetworkAccessManager>

#include "data/services/endpoints.h"
#include "data/services/yahoo/yahoo_client.h"
#include "data/services/yahoo/yahoo_market_data.h"
#include "data/stack/local_store.h"

namespace vantory {
namespace {

YahooClient::Options clientOptions(const MarketOptions& options) {
  YahooClient::Options o;
  o.retryDelay = options.retryDelay;
  o.requestTimeout = options.requestTimeout;
  o.baseOverride = options.base;
  return o;
}

}  // namespace

// The members are made in declaration order (http, client, market), so each exists before what
// holds it. They are destroyed in reverse, market first.
struct MarketStack::Parts {
  Parts(LocalStore& store, const MarketOptions& options)
      : client(http, store.clock(), clientOptions(options)),
        market(client, store.clock(), store.database(), store.instruments()) {}

  QNetworkAccessManager http;
  YahooClient client;
  YahooMarketData market;
};

// Only the base address comes from the environment. The retry delay and the time-out stay at 1000
// and 10000 ms.
MarketOptions MarketOptions::fromEnvironment() {
  MarketOptions options;
  options.base = endpoints::quoteBaseFromEnvironment();
  return options;
}

MarketStack::MarketStack(LocalStore& store, const MarketOptions& options)
    : parts_(std::make_unique<Parts>(store, options)) {}

MarketStack::~MarketStack() = default;

MarketData& MarketStack::data() const {
  return parts_->market;
}

}  // namespace vantory
