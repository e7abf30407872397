#pragma once

// The market data service as every entry point builds it: the quote client over a network access
// manager of its own, and the market data on it, the database and the instruments. The quote
// provider stays private to the data layer: callers see only the MarketData interface.

#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

#include "data/services/market_data.h"

namespace vantory {

class LocalStore;

struct MarketOptions {
  // The pause before the one retry after a server error, and each request's time-out.
  std::chrono::milliseconds retryDelay{1000};
  std::chrono::milliseconds requestTimeout{10000};
  // Every request goes to this base address instead of the service's hosts (tests, demos).
  std::optional<QUrl> base{};

  // The program's: the defaults, with VANTORY_QUOTE_BASE as the base address when it is set. Throws
  // endpoints::EndpointError when that address is unusable.
  static MarketOptions fromEnvironment();
};

class MarketStack {
 public:
  // `store` must outlive the stack. The service's init() (lists and stored quotes, no network) is the
  // caller's to await.
  MarketStack(LocalStore& store, const MarketOptions& options);
  ~MarketStack();
  MarketStack(const MarketStack&) = delete;
  MarketStack& operator=(const MarketStack&) = delete;

  [[nodiscard]] MarketData& data() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vantory
