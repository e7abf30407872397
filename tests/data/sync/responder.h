#pragma once

// A tiny loopback HTTP responder for the answers the real server cannot be made to give (a 429 on
// sync, a 500, a slow answer): it answers every request under /v1/ with the response set last.

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "net/http_server.h"
#include "sync_fixture.h"

namespace vantory::testing {

using namespace std::chrono_literals;

// Answers every request with the response set last, and keeps the requests it saw.
class Responder {
 public:
  Responder() {
    net::Router router;
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
      router.add(method, "/v1/:a", [this](net::Request& r) { return answer(r); });
      router.add(method, "/v1/:a/:b", [this](net::Request& r) { return answer(r); });
    }
    net::ServerOptions options;
    options.logRequests = false;
    options.log = [](const std::string&) {};
    options.stopGrace = 100ms;
    server_ = std::make_unique<net::HttpServer>(std::move(router), options);
    port_ = server_->start();
  }
  ~Responder() { server_->stop(); }

  void set(net::Response response, std::chrono::milliseconds delay = 0ms) {
    std::lock_guard lock(mutex_);
    response_ = std::move(response);
    delay_ = delay;
  }
  net::Request last() {
    std::lock_guard lock(mutex_);
    return last_;
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  [[nodiscard]] QString base() const { return baseOf(port_); }

 private:
  net::Response answer(net::Request& r) {
    net::Response out;
    std::chrono::milliseconds delay{};
    {
      std::lock_guard lock(mutex_);
      last_ = r;
      ++count_;
      out = response_;
      delay = delay_;
    }
    std::this_thread::sleep_for(delay);
    return out;
  }

  std::mutex mutex_;
  net::Response response_ = net::Response::empty(204);
  std::chrono::milliseconds delay_{};
  net::Request last_;
  int count_ = 0;
  std::unique_ptr<net::HttpServer> server_;
  std::uint16_t port_ = 0;
};

inline net::Response raw(int status, std::string body, net::Headers headers = {},
                         std::string type = "application/json") {
  net::Response r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(type);
  r.headers = std::move(headers);
  return r;
}

}  // namespace vantory::testing
