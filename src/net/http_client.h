#pragma once

// A plain blocking HTTP/1.1 client over one keep-alive connection, for tests, load programs and
// tools that talk to a local server. Not for production traffic: no TLS, no redirects.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_server.h"

namespace vantory::net {

struct ClientResponse {
  int status = 0;
  Headers headers;
  std::string body;

  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
  // The body parsed as JSON (throws nlohmann::json::parse_error when it is not JSON or nests deeper
  // than the shared limit).
  [[nodiscard]] nlohmann::json json() const;
};

class HttpClient {
 public:
  HttpClient(std::string host, std::uint16_t port,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request, reconnecting first when the previous connection was closed. Throws
  // std::system_error (from Boost) on transport failures; the connection is then dropped.
  ClientResponse request(std::string_view method, std::string_view path, const Headers& headers = {},
                         std::optional<std::string> body = std::nullopt);

  void disconnect();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantory::net
