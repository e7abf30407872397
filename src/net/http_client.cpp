/*
 * Implements the blocking client. Impl holds one io_context and at most one TCP stream, which
 * request opens on demand and reuses while the server keeps the connection alive. Each call writes
 * one request and reads its whole response into a ClientResponse. An exception, or an answer that
 * ends keep-alive, drops the stream, so the next call reconnects.
 */
#include "net/http_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>

#include <sys/socket.h>
#include <sys/time.h>

#include "domain/json_depth.h"

namespace vantory::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::optional<std::string> ClientResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    // Names are compared case-insensitively; the first matching header's value is returned.
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return v;
    }
  }
  return std::nullopt;
}

nlohmann::json ClientResponse::json() const {
  return parseJsonWithin<nlohmann::json>(body);
}

struct HttpClient::Impl {
  std::string host;
  std::uint16_t port;
  std::chrono::milliseconds timeout;
  asio::io_context ioc;
  std::optional<beast::tcp_stream> stream;
  beast::flat_buffer buffer;
};

HttpClient::HttpClient(std::string host, std::uint16_t port, std::chrono::milliseconds timeout)
    : impl_(std::make_unique<Impl>()) {
  impl_->host = std::move(host);
  impl_->port = port;
  impl_->timeout = timeout;
}

HttpClient::~HttpClient() {
  disconnect();
}

void HttpClient::disconnect() {
  if (impl_->stream) {
    beast::error_code ec;
    impl_->stream->socket().shutdown(tcp::socket::shutdown_both, ec);
    impl_->stream.reset();
  }
  // Bytes left over from a dropped connection must not be parsed as the start of the next
  // response.
  impl_->buffer.clear();
}

ClientResponse HttpClient::request(std::string_view method, std::string_view path, const Headers& headers,
                                   std::optional<std::string> body) {
  auto& d = *impl_;
  try {
    if (!d.stream) {
      d.stream.emplace(d.ioc);
      // make_address only parses numeric addresses, so a host name throws here; the catch below
      // then drops the half-made stream and rethrows.
      tcp::endpoint ep(asio::ip::make_address(d.host), d.port);
      d.stream->connect(ep);
      // Each request is written whole; nothing is gained by waiting to fill a segment.
      d.stream->socket().set_option(tcp::no_delay(true));
      // Blocking operations ignore the stream's expiry, so bound them at the socket instead.
      timeval tv{};
      // The timeout is split into seconds and microseconds: 1500 ms gives 1 s and 500000 µs.
      tv.tv_sec = static_cast<time_t>(d.timeout.count() / 1000);
      tv.tv_usec = static_cast<suseconds_t>((d.timeout.count() % 1000) * 1000);
      const int fd = d.stream->socket().native_handle();
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    http::request<http::string_body> req;
    req.version(11);
    req.method_string(beast::string_view(method.data(), method.size()));
    req.target(beast::string_view(path.data(), path.size()));
    req.set(http::field::host, d.host);
    // set replaces existing fields, so a Host among `headers` overrides the default above.
    for (const auto& [k, v] : headers) req.set(k, v);
    if (body) {
      // JSON is the default content type, used only when the caller gave none.
      if (req.find(http::field::content_type) == req.end())
        req.set(http::field::content_type, "application/json");
      req.body() = std::move(*body);
    }
    req.prepare_payload();
    req.keep_alive(true);
    http::write(*d.stream, req);
    http::response_parser<http::string_body> parser;
    // A body over 256 MiB makes read throw, and the connection is then dropped.
    parser.body_limit(256 * 1024 * 1024);
    http::read(*d.stream, d.buffer, parser);
    auto res = parser.release();
    ClientResponse out;
    out.status = static_cast<int>(res.result_int());
    for (const auto& f : res) out.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    out.body = std::move(res.body());
    // The server will close its side, so the stream is dropped now and the next request
    // reconnects.
    if (!res.keep_alive()) disconnect();
    return out;
  } catch (...) {
    // A failure partway leaves the stream in an unknown state, so it is never reused.
    disconnect();
    throw;
  }
}

}  // namespace vantory::net
