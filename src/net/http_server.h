#pragma once

// A small asynchronous HTTP/1.1 server over Boost.Beast: routing by method and path, JSON helpers,
// body size limit, read time-out, a deadline handed to each request's handler, a cap on open
// connections, keep-alive, one log line per request and a graceful stop. It knows nothing of what it
// serves; handlers are plain functions from a request to a response.
//
// Handlers run on the server's worker threads and may block (a database call), so size `threads`
// for the handlers' blocking, not for the number of connections.

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantory::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;  // upper case, as sent: "GET", "POST", ...
  std::string path;    // the target without its query, still percent-encoded
  std::string query;   // after "?", empty when none
  Headers headers;
  std::string body;
  std::string remoteAddress;                  // the peer's IP address
  std::map<std::string, std::string> params;  // ":name" segments of the matched route, decoded
  // When the answer is due (set by HttpServer from ServerOptions::handlerDeadline). A running handler
  // cannot be cut, so handlers bound their own waits by it.
  std::optional<std::chrono::steady_clock::time_point> deadline;

  // The first header of that name (case-insensitive), or nothing.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  Headers headers;

  static Response json(int status, const nlohmann::json& value);
  static Response json(int status, const nlohmann::ordered_json& value);
  // A status without a body (204, or a 200 that needs nothing).
  static Response empty(int status = 204);
  // The error shape of this layer: {"error": code, "message": message}.
  static Response error(int status, std::string_view code, std::string_view message);
};

using Handler = std::function<Response(Request&)>;

// Routes "METHOD /a/:name/b" patterns. A ":name" segment matches one non-empty path segment and is
// handed to the handler percent-decoded. Exact segments win over parameters in the same position.
class Router {
 public:
  void add(std::string method, std::string_view pattern, Handler handler);

  // The handler for the request (with its params filled in), a 405 when the path is known under other
  // methods, or a 404.
  [[nodiscard]] Response dispatch(Request& request) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// Splits a path into its segments ("/a/b/" gives a, b and an empty last one).
std::vector<std::string> splitPath(std::string_view path);
// Percent-decoding of one path segment; nothing when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

struct ServerOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;  // 0: any free port; see HttpServer::port
  std::size_t maxBodyBytes = 1 << 20;
  std::size_t maxHeaderBytes = 16 * 1024;
  // Time allowed to receive one whole request, and for an idle keep-alive connection.
  std::chrono::milliseconds readTimeout{30000};
  // Time a handler is given from the moment its request has been received (Request::deadline).
  std::chrono::milliseconds handlerDeadline{15000};
  std::chrono::milliseconds writeTimeout{30000};
  // Connections open at once; one beyond it is answered 503 and closed without being read.
  std::size_t maxConnections = 512;
  unsigned threads = 4;
  // How long stop() lets requests in progress finish before connections are cut.
  std::chrono::milliseconds stopGrace{5000};
  // Receives one line per request: method, path, status, duration, peer. Never bodies or headers.
  // Empty: lines go to stderr behind `logPrefix`.
  std::function<void(const std::string&)> log;
  std::string logPrefix = "http";
  bool logRequests = true;
};

class HttpServer {
 public:
  HttpServer(Router router, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts the worker threads; returns the bound port. Throws std::system_error when the
  // address cannot be bound.
  std::uint16_t start();
  // Stops accepting, closes idle connections, lets requests in progress answer (without keep-alive)
  // for up to stopGrace, then cuts what is left. Safe from any thread, also from a handler.
  void stop();
  // Blocks until every worker thread has ended (after stop()).
  void wait();

  [[nodiscard]] std::uint16_t port() const;

  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// Parses a request body as JSON; nothing when it is not valid JSON (or not valid UTF-8) or nests
// deeper than the shared limit (domain/json_depth.h), which is checked before any parsing.
std::optional<nlohmann::json> parseJson(std::string_view body);

}  // namespace vantory::net
