#include "net/http_server.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "domain/json_depth.h"

namespace vantory::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string_view toStd(beast::string_view v) {
  return {v.data(), v.size()};
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

Response Response::json(int status, const nlohmann::json& value) {
  Response r;
  r.status = status;
  r.body = value.dump();
  return r;
}

Response Response::json(int status, const nlohmann::ordered_json& value) {
  Response r;
  r.status = status;
  r.body = value.dump();
  return r;
}

Response Response::empty(int status) {
  Response r;
  r.status = status;
  r.contentType.clear();
  return r;
}

Response Response::error(int status, std::string_view code, std::string_view message) {
  nlohmann::ordered_json body;
  body["error"] = code;
  body["message"] = message;
  return json(status, body);
}

std::optional<nlohmann::json> parseJson(std::string_view body) {
  auto value = parseJsonWithin<nlohmann::json>(body, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> out;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::size_t start = 0;
  while (true) {
    auto slash = path.find('/', start);
    out.emplace_back(
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexValue(text[i + 1]);
    const int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

void Router::add(std::string method, std::string_view pattern, Handler handler) {
  routes_.push_back(Route{std::move(method), splitPath(pattern), std::move(handler)});
}

Response Router::dispatch(Request& request) const {
  const auto segments = splitPath(request.path);
  const Route* best = nullptr;
  int bestExact = -1;
  bool pathKnown = false;
  for (const auto& route : routes_) {
    if (route.segments.size() != segments.size()) continue;
    int exact = 0;
    bool match = true;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const auto& want = route.segments[i];
      if (!want.empty() && want.front() == ':') {
        if (segments[i].empty()) {
          match = false;
          break;
        }
      } else if (want == segments[i]) {
        ++exact;
      } else {
        match = false;
        break;
      }
    }
    if (!match) continue;
    pathKnown = true;
    if (route.method == request.method && exact > bestExact) {
      best = &route;
      bestExact = exact;
    }
  }
  if (best == nullptr) {
    if (pathKnown) return Response::error(405, "method_not_allowed", "method not allowed for this path");
    return Response::error(404, "not_found", "no such endpoint");
  }
  request.params.clear();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto& want = best->segments[i];
    if (!want.empty() && want.front() == ':') {
      auto decoded = percentDecode(segments[i]);
      if (!decoded) return Response::error(400, "invalid", "malformed percent-encoding in the path");
      request.params[want.substr(1)] = std::move(*decoded);
    }
  }
  return best->handler(request);
}

// ---------------------------------------------------------------------------------------------------

class HttpServer::Impl : public std::enable_shared_from_this<HttpServer::Impl> {
 public:
  Impl(Router router, ServerOptions options)
      : router_(std::move(router)),
        options_(std::move(options)),
        strand_(asio::make_strand(ioc_)),
        acceptor_(strand_),
        stopTimer_(strand_) {}

  class Session;

  std::uint16_t start() {
    auto address = asio::ip::make_address(options_.address);
    tcp::endpoint endpoint(address, options_.port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    port_ = acceptor_.local_endpoint().port();
    work_.emplace(asio::make_work_guard(ioc_));
    accept();
    const unsigned n = std::max(1U, options_.threads);
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { ioc_.run(); });
    return port_;
  }

  void stop() {
    // Once only: after the workers have ended, a posted handler would never run and would keep this
    // object alive through the io_context's queue.
    if (stopRequested_.exchange(true)) return;
    asio::post(strand_, [self = shared_from_this()] { self->stopNow(); });
  }

  void wait() {
    for (auto& t : threads_) {
      if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    }
  }

  void accept();
  void stopNow();
  void logLine(const std::string& line) {
    if (!options_.logRequests) return;
    if (options_.log) {
      options_.log(line);
    } else {
      std::lock_guard lock(logMutex_);
      std::cerr << options_.logPrefix << ": " << line << '\n';
    }
  }
  // Counts the connection in; false when the cap is reached (it is then not counted).
  bool sessionStarted(const std::shared_ptr<Session>& s);
  void sessionEnded(Session* s);

  Router router_;
  ServerOptions options_;
  asio::io_context ioc_;
  // The acceptor, the stop timer and the stop itself are touched only on this strand.
  asio::strand<asio::io_context::executor_type> strand_;
  tcp::acceptor acceptor_;
  asio::steady_timer stopTimer_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::vector<std::thread> threads_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> stopRequested_{false};
  std::mutex sessionsMutex_;
  std::map<Session*, std::weak_ptr<Session>> sessions_;
  std::mutex logMutex_;
};

class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<Impl> server)
      : stream_(std::move(socket)), server_(std::move(server)) {
    beast::error_code ec;
    auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) peer_ = remote.address().to_string();
    // An answer is written whole in one go; Nagle would hold its last partial segment until the
    // client acknowledges the rest, which a client delaying its acknowledgements does for up to 40 ms.
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }

  ~Session() { server_->sessionEnded(this); }

  void run() {
    asio::dispatch(stream_.get_executor(), beast::bind_front_handler(&Session::read, shared_from_this()));
  }

  // Called at stop: a connection waiting for its next request is closed at once; one whose request
  // is being handled finishes it and then closes.
  void closeIfIdle() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->busy_) {
        beast::error_code ec;
        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        self->stream_.close();
      }
    });
  }

  void cut() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->stream_.close(); });
  }

  // A connection beyond the cap: one short 503 written without waiting (it fits the socket's send
  // buffer), then closed. Nothing of the request is read, so holding connections open buys nothing.
  void refuse() {
    static const std::string answer = [] {
      const std::string body = R"({"error":"busy","message":"too many connections; try again shortly"})";
      return "HTTP/1.1 503 Service Unavailable\r\nServer: vantory\r\nContent-Type: application/json\r\n"
             "Retry-After: 5\r\nConnection: close\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body;
    }();
    beast::error_code ec;
    auto& socket = stream_.socket();
    socket.non_blocking(true, ec);
    if (!ec) socket.write_some(asio::buffer(answer.data(), answer.size()), ec);
    socket.shutdown(tcp::socket::shutdown_send, ec);
    socket.close(ec);
    server_->logLine("refused a connection from " + peer_ + ": too many connections");
  }

 private:
  void read() {
    busy_ = false;
    if (server_->stopping_) return close();
    acknowledgeAtOnce();
    parser_.emplace();
    parser_->body_limit(server_->options_.maxBodyBytes);
    parser_->header_limit(static_cast<std::uint32_t>(server_->options_.maxHeaderBytes));
    stream_.expires_after(server_->options_.readTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::onHeader, shared_from_this()));
  }

  // Beast reads as much as the buffer has room for, and the parser empties the buffer into the body
  // after each read, so a buffer left at its first size reads a large body 512 bytes at a time: one
  // system call and one wake-up of a worker thread each, several hundred per sync request. A request
  // with a body gets room for large reads; an idle connection keeps the small buffer.
  void onHeader(beast::error_code ec, std::size_t) {
    if (ec) return onRead(ec, 0);
    const auto length = parser_->content_length();
    if ((length && *length > buffer_.capacity()) || parser_->chunked()) {
      buffer_.reserve(std::min<std::size_t>(length.value_or(kBodyReadSize), kBodyReadSize));
    }
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::onRead, shared_from_this()));
  }

  void onRead(beast::error_code ec, std::size_t) {
    busy_ = true;
    started_ = std::chrono::steady_clock::now();
    if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
        ec == beast::error::timeout || ec == asio::error::eof || ec == asio::error::connection_reset) {
      return close();
    }
    if (ec == http::error::body_limit) {
      // The client is most likely still sending the body: answer, then drain it before closing, or
      // the close resets the connection and the client never reads the answer.
      drainAfterAnswer_ = true;
      const auto& req = parser_->get();
      return send(std::string(req.method_string()), pathOf(toStd(req.target())),
                  Response::error(413, "too_large", "request body too large"), false);
    }
    if (ec == http::error::header_limit) {
      return send("-", "-", Response::error(431, "headers_too_large", "request headers too large"), false);
    }
    if (ec) {
      // Malformed HTTP: answer 400, then close. Socket failures just close.
      if (ec.category() == http::make_error_code(http::error::bad_target).category()) {
        return send("-", "-", Response::error(400, "bad_request", "malformed request"), false);
      }
      return close();
    }
    auto req = parser_->release();
    Request request;
    request.method = std::string(req.method_string());
    const std::string_view target = toStd(req.target());
    auto q = target.find('?');
    request.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) request.query = std::string(target.substr(q + 1));
    for (const auto& field : req) {
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(req.body());
    request.remoteAddress = peer_;
    request.deadline = started_ + server_->options_.handlerDeadline;
    const bool keepAlive = req.keep_alive();
    Response response;
    try {
      response = server_->router_.dispatch(request);
    } catch (const std::exception& e) {
      server_->logLine(std::string("handler failed: ") + e.what());
      response = Response::error(500, "internal", "internal server error");
    }
    send(request.method, request.path, std::move(response), keepAlive && !server_->stopping_);
  }

  static std::string pathOf(std::string_view target) {
    return std::string(target.substr(0, target.find('?')));
  }

  void send(std::string method, std::string path, Response response, bool keepAlive) {
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(11);
    res->result(static_cast<unsigned>(response.status));
    res->set(http::field::server, "vantory");
    if (!response.contentType.empty()) res->set(http::field::content_type, response.contentType);
    for (const auto& [k, v] : response.headers) res->set(k, v);
    res->body() = std::move(response.body);
    res->keep_alive(keepAlive);
    res->prepare_payload();
    const int status = response.status;
    stream_.expires_after(server_->options_.writeTimeout);
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res, keepAlive, status, method = std::move(method),
                       path = std::move(path)](beast::error_code ec, std::size_t) {
                        self->logRequest(method, path, status);
                        if (!ec && self->drainAfterAnswer_) return self->drain();
                        if (ec || !keepAlive) return self->close();
                        self->read();
                      });
  }

  void logRequest(const std::string& method, const std::string& path, int status) {
    using namespace std::chrono;
    const double ms = duration<double, std::milli>(steady_clock::now() - started_).count();
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2f", ms);
    std::string line;
    line.reserve(96);
    line += "method=";
    line += method;
    line += " path=";
    // Paths carry ids, never secrets; cut them so a hostile client cannot flood the log.
    line += path.size() > 200 ? path.substr(0, 200) + "..." : path;
    line += " status=" + std::to_string(status) + " ms=" + duration + " peer=" + peer_;
    server_->logLine(line);
  }

  // Reads and discards what the client still sends, for a bounded time and amount, then closes.
  void drain() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::chrono::seconds(2));
    drainNext();
  }

  void drainNext() {
    stream_.async_read_some(asio::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > 64U * 1024U * 1024U) return self->close();
                              self->drainNext();
                            });
  }

  // A client that writes a request's head and body separately with Nagle on holds the body's last
  // partial segment until the head is acknowledged, and after an answer the kernel delays its
  // acknowledgements (expecting to piggy-back them on the next answer): up to one delayed-ACK timer
  // per request. Quick acknowledgements while a request is read rule that out; the kernel drops back
  // to delaying on its own, so they are asked for again before each request.
  void acknowledgeAtOnce() {
#ifdef TCP_QUICKACK
    const int on = 1;
    ::setsockopt(stream_.socket().native_handle(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
  }

  // Beast's largest single read.
  static constexpr std::size_t kBodyReadSize = 64 * 1024;

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Impl> server_;
  std::string peer_;
  std::chrono::steady_clock::time_point started_;
  bool busy_ = false;
  bool drainAfterAnswer_ = false;
  std::size_t drained_ = 0;
  std::array<char, 16384> scratch_{};
};

void HttpServer::Impl::accept() {
  acceptor_.async_accept(asio::make_strand(ioc_),
                         [self = shared_from_this()](beast::error_code ec, tcp::socket s) {
                           if (ec) {
                             if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
                             // Out of descriptors and the like: keep accepting, the condition may pass.
                             self->logLine("accept failed: " + ec.message());
                           } else if (!self->stopping_) {
                             auto session = std::make_shared<Session>(std::move(s), self);
                             if (self->sessionStarted(session)) {
                               session->run();
                             } else {
                               session->refuse();
                             }
                           }
                           if (!self->stopping_) self->accept();
                         });
}

bool HttpServer::Impl::sessionStarted(const std::shared_ptr<Session>& s) {
  std::lock_guard lock(sessionsMutex_);
  if (sessions_.size() >= options_.maxConnections) return false;
  sessions_[s.get()] = s;
  return true;
}

void HttpServer::Impl::sessionEnded(Session* s) {
  bool last = false;
  {
    std::lock_guard lock(sessionsMutex_);
    sessions_.erase(s);
    last = sessions_.empty();
  }
  if (last && stopping_) {
    asio::post(strand_, [self = shared_from_this()] { self->stopTimer_.cancel(); });
  }
}

void HttpServer::Impl::stopNow() {
  if (stopping_.exchange(true)) return;
  beast::error_code ec;
  acceptor_.close(ec);
  work_.reset();
  std::vector<std::shared_ptr<Session>> live;
  {
    std::lock_guard lock(sessionsMutex_);
    for (auto& [ptr, weak] : sessions_) {
      if (auto s = weak.lock()) live.push_back(std::move(s));
    }
  }
  for (auto& s : live) s->closeIfIdle();
  if (live.empty()) return;
  stopTimer_.expires_after(options_.stopGrace);
  stopTimer_.async_wait([self = shared_from_this()](beast::error_code waitEc) {
    if (waitEc) return;  // every connection ended in time
    std::vector<std::shared_ptr<Session>> rest;
    {
      std::lock_guard lock(self->sessionsMutex_);
      for (auto& [ptr, weak] : self->sessions_) {
        if (auto s = weak.lock()) rest.push_back(std::move(s));
      }
    }
    for (auto& s : rest) s->cut();
  });
}

HttpServer::HttpServer(Router router, ServerOptions options)
    : impl_(std::make_shared<Impl>(std::move(router), std::move(options))) {}

HttpServer::~HttpServer() {
  if (!impl_->threads_.empty()) {
    stop();
    wait();
  }
}

std::uint16_t HttpServer::start() {
  return impl_->start();
}
void HttpServer::stop() {
  impl_->stop();
}
void HttpServer::wait() {
  impl_->wait();
}
std::uint16_t HttpServer::port() const {
  return impl_->port_;
}

}  // namespace vantory::net
