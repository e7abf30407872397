#pragma once

// A loopback stand-in for the public quote service: cookie, crumb, full quotes, batch quotes, charts,
// exchange rates, search with news and quote summaries, generated from a seed, with faults on demand.
// For tests, demos and benchmarks; the program never talks to it unless told to (VANTORY_QUOTE_BASE).
//
// Control endpoints (JSON):
//   POST   /__standin/faults         add a fault rule (below)
//   DELETE /__standin/faults         remove every rule
//   GET    /__standin/requests       the requests served since the last reset
//   DELETE /__standin/requests       forget them
//   POST   /__standin/crumbs/expire  every crumb handed out so far is refused from now on
//
// A fault rule: {"path": prefix of the request path ("" for all), "times": how many requests it
// applies to (-1: always; default 1), "status": the status to answer instead (0: answer normally),
// "body", "content_type", "delay_ms": wait before answering, "crumb_only": only requests that carry
// a crumb}. The first rule that matches and has times left applies.

#include <QDateTime>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/http_server.h"
#include "tools/quote_standin/market_model.h"

namespace vantory::standin {

struct StandinOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;
  std::uint64_t seed = 1;
  std::optional<QDateTime> now;  // a fixed "now"; the system time when absent
  bool logRequests = false;
};

class QuoteStandin {
 public:
  explicit QuoteStandin(StandinOptions options);
  ~QuoteStandin();

  std::uint16_t start();
  void stop();
  void wait();

 private:
  struct Fault {
    std::string path;
    int times = 1;
    int status = 0;
    std::string body;
    std::string contentType;
    int delayMs = 0;
    bool crumbOnly = false;
  };

  net::Router routes();
  net::Handler served(net::Handler handler);
  [[nodiscard]] QDateTime now() const;

  net::Response cookie(net::Request& r);
  net::Response crumb(net::Request& r);
  net::Response quote(net::Request& r);
  net::Response spark(net::Request& r);
  net::Response chart(net::Request& r);
  net::Response search(net::Request& r);
  net::Response summary(net::Request& r);

  [[nodiscard]] bool crumbAccepted(const net::Request& r);
  nlohmann::json chartResult(const std::string& symbol, const std::string& range,
                             const std::string& interval);
  nlohmann::json quoteEntry(const std::string& symbol);

  StandinOptions options_;
  MarketModel model_;
  std::mutex mutex_;
  std::vector<Fault> faults_;
  nlohmann::json log_ = nlohmann::json::array();
  std::set<std::string> crumbs_;
  std::uint64_t cookies_ = 0;
  std::unique_ptr<net::HttpServer> server_;
};

}  // namespace vantory::standin
