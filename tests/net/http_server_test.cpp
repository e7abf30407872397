// The HTTP layer in-process on a port-0 listener: routing, limits, time-outs, keep-alive, the log
// line and the graceful stop.

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "net/http_client.h"
#include "net/http_server.h"

namespace vantory::net {
namespace VANTORY_TEST_FILE_ID {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

class HttpServerTest : public ::testing::Test {
 protected:
  // Builds a fresh Router and server for each test that calls it, so every test can pass its own
  // limits and time-outs. The options are taken by value because the log callback is written into
  // them before they reach the server.
  void start(ServerOptions options = {}) {
    Router router;
    router.add("GET", "/items/:id", [](Request& r) {
      return Response::json(200, nlohmann::json{{"id", r.params.at("id")}, {"route", "param"}});
    });
    // This route is added after "/items/:id", yet the case table expects "/items/special" to reach
    // it. So the router must prefer a literal segment over a parameter whatever the order of
    // registration.
    router.add("GET", "/items/special", [](Request&) {
      return Response::json(200, nlohmann::json{{"route", "exact"}});
    });
    router.add("POST", "/echo", [](Request& r) {
      Response res;
      res.contentType = "text/plain";
      res.body = r.body;
      // The handler asks for "x-custom" while the test sends "X-Custom", so header lookup must
      // ignore case. "none" shows up when the header is absent.
      res.headers.emplace_back("X-Seen-Header", r.header("x-custom").value_or("none"));
      return res;
    });
    router.add("GET", "/slow", [](Request&) {
      // The 400 ms sleep keeps a request in flight long enough for the stop test to call stop()
      // while it is still running.
      std::this_thread::sleep_for(400ms);
      return Response::json(200, nlohmann::json{{"slow", true}});
    });
    router.add("GET", "/throws", [](Request&) -> Response { throw std::runtime_error("boom"); });
    // Server threads call this callback, so the mutex guards logLines against the test thread
    // reading it through lines().
    options.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex);
      logLines.push_back(line);
    };
    server = std::make_unique<HttpServer>(std::move(router), options);
    // start() gives back the port that was actually bound, and every client in these tests
    // connects to it.
    port = server->start();
  }

  // The server goes first: its threads may still be logging into the members below.
  void TearDown() override { server.reset(); }

  // Returns a copy taken under the lock, so the caller can inspect it while server threads keep
  // appending.
  std::vector<std::string> lines() {
    std::lock_guard lock(logMutex);
    return logLines;
  }

  std::unique_ptr<HttpServer> server;
  std::uint16_t port = 0;
  std::mutex logMutex;
  std::vector<std::string> logLines;
};

TEST_F(HttpServerTest, RoutesByMethodAndPathWithDecodedParameters) {
  start();
  HttpClient client("127.0.0.1", port);
  struct Case {
    std::string method, path;
    int status;
    std::string bodyHas;
  };
  // The param value is percent-decoded, so "%2F" becomes a slash inside one segment. A bad escape
  // such as "%zz" gets 400, not 404. An empty or extra segment does not match ":id". The query
  // string is kept out of the parameter.
  const std::vector<Case> cases{
      {"GET", "/items/42", 200, R"("id":"42")"},
      {"GET", "/items/a%2Fb%20c", 200, R"("id":"a/b c")"},
      {"GET", "/items/special", 200, R"("route":"exact")"},
      {"GET", "/items/bad%zz", 400, "invalid"},
      {"GET", "/items/", 404, "not_found"},
      {"GET", "/items/1/more", 404, "not_found"},
      {"DELETE", "/items/42", 405, "method_not_allowed"},
      {"GET", "/throws", 500, "internal"},
      {"GET", "/items/7?x=1", 200, R"("id":"7")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path);
    auto r = client.request(c.method, c.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.body.find(c.bodyHas), std::string::npos) << r.body;
  }
  // Sends a header and a body on the same client that served the cases above, which checks both
  // the echo and the case-insensitive response header lookup.
  auto r = client.request("POST", "/echo", {{"X-Custom", "hello"}}, std::string("payload"));
  EXPECT_EQ(r.body, "payload");
  EXPECT_EQ(r.header("x-seen-header"), "hello");
}

TEST_F(HttpServerTest, BodiesOverTheLimitAre413AndTheLimitItselfPasses) {
  ServerOptions options;
  // The limit is inclusive: a body of exactly 1000 bytes passes and one of 1001 bytes is refused.
  options.maxBodyBytes = 1000;
  start(options);
  HttpClient client("127.0.0.1", port);
  EXPECT_EQ(client.request("POST", "/echo", {}, std::string(1000, 'a')).status, 200);
  auto r = client.request("POST", "/echo", {}, std::string(1001, 'a'));
  EXPECT_EQ(r.status, 413);
  EXPECT_NE(r.body.find("too_large"), std::string::npos);
  EXPECT_EQ(client.request("GET", "/items/1").status, 200);  // a new connection works
}

TEST_F(HttpServerTest, KeepsTheConnectionForSeveralRequests) {
  start();
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  // Both requests go out in one write, so the server must keep the bytes after the first request
  // and answer the second on the same connection.
  const std::string two = "GET /items/1 HTTP/1.1\r\nHost: x\r\n\r\nGET /items/2 HTTP/1.1\r\nHost: x\r\n\r\n";
  asio::write(socket, asio::buffer(two));
  std::string received;
  char buf[4096];
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Reads until the second answer shows up. The loop also stops at the 5 s deadline or on a read
  // error, so a server that closes early fails the expectations instead of hanging the test.
  while (received.find(R"("id":"2")") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    boost::system::error_code ec;
    const auto n = socket.read_some(asio::buffer(buf), ec);
    if (ec) break;
    received.append(buf, n);
  }
  EXPECT_NE(received.find(R"("id":"1")"), std::string::npos);
  EXPECT_NE(received.find(R"("id":"2")"), std::string::npos);
}

// Bodies are read into a larger buffer once the head is in; whatever way the bytes arrive, the body
// must come through whole and the bytes of the next request on the connection must not be lost.
TEST_F(HttpServerTest, LargeBodiesArriveWholeHoweverTheyAreWritten) {
  start();
  std::string body;
  // The body grows out of numbered records until it passes 300000 bytes. A lost, repeated or
  // reordered slice therefore breaks the exact match checked below.
  for (int i = 0; body.size() < 300000; ++i) body += "record " + std::to_string(i) + ";";
  const std::string head =
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  std::string chunked = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Each chunk size is written in hex. For example, a full 70000-byte slice is sent as "11170",
  // and the last, shorter slice gives its own size.
  for (std::size_t at = 0; at < body.size(); at += 70000) {
    const std::string part = body.substr(at, 70000);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", part.size());
    chunked += std::string(size) + "\r\n" + part + "\r\n";
  }
  chunked += "0\r\n\r\n";
  const std::string next = "GET /items/2 HTTP/1.1\r\nHost: x\r\n\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> writes;  // sent one after another, a moment apart
  };
  const std::vector<Case> cases{
      {"head, body and the next request in one write", {head + body + next}},
      {"head alone, then the body with the next request", {head, body + next}},
      {"a small first part of the body with the head", {head + body.substr(0, 100), body.substr(100) + next}},
      {"chunked", {chunked + next}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    asio::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    for (const auto& w : c.writes) {
      asio::write(socket, asio::buffer(w));
      // The 50 ms pause makes it likely that each write reaches the server as a separate read,
      // which is what the cases are meant to exercise.
      std::this_thread::sleep_for(50ms);
    }
    std::string received;
    char buf[65536];
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received.find(R"("id":"2")") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      boost::system::error_code ec;
      const auto n = socket.read_some(asio::buffer(buf), ec);
      if (ec) break;
      received.append(buf, n);
    }
    EXPECT_TRUE(received.starts_with("HTTP/1.1 200")) << received.substr(0, 200);
    // The echoed body must sit directly between the end of the first head and the status line of
    // the second answer. Missing, extra or misplaced bytes would all fail this.
    EXPECT_NE(received.find("\r\n\r\n" + body + "HTTP/1.1 200"), std::string::npos)
        << "the echoed body is not whole, or the next answer does not follow it";
    EXPECT_NE(received.find(R"("id":"2")"), std::string::npos);
  }
}

TEST_F(HttpServerTest, AnIncompleteRequestIsCutAfterTheReadTimeout) {
  ServerOptions options;
  // The head below never ends with a blank line. The server must therefore drop the connection
  // once 300 ms pass without a complete request.
  options.readTimeout = 300ms;
  start(options);
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  asio::write(socket, asio::buffer(std::string("GET /items/1 HTTP/1.1\r\nHost: x\r\n")));  // no end
  const auto started = std::chrono::steady_clock::now();
  char buf[64];
  boost::system::error_code ec;
  socket.read_some(asio::buffer(buf), ec);  // blocks until the server closes
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
  // The lower bound of 250 ms leaves slack under the 300 ms time-out. The upper bound of 5 s only
  // guards against a server that never closes.
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 5s);
}

TEST(JsonBodyTest, BodiesNestedDeeperThan64LevelsAreNotRead) {
  // For example, nested(3) is "[[[]]]". The cases check that depth 64 is read, while depth 65 and
  // above, and truncated text, are not.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::pair<std::string, bool> cases[] = {
      {R"({"a":1})", true}, {nested(64), true}, {nested(65), false}, {nested(20000), false}, {"{", false},
  };
  for (const auto& [body, read] : cases) {
    SCOPED_TRACE(body.substr(0, 80));
    const auto parsed = parseJson(body);
    EXPECT_EQ(parsed.has_value(), read);
    ClientResponse answer;
    answer.body = body;
    if (read) {
      // ClientResponse::json() must accept and reject the same bodies as parseJson. On a rejected
      // body it throws parse_error instead of returning a value.
      EXPECT_EQ(answer.json(), *parsed);
    } else {
      EXPECT_THROW((void)answer.json(), nlohmann::json::parse_error);
    }
  }
}

TEST_F(HttpServerTest, LogsOneLinePerRequestWithoutBodiesOrHeaders) {
  start();
  HttpClient client("127.0.0.1", port);
  client.request("POST", "/echo", {{"Authorization", "Bearer secret-token"}}, std::string("secret-body"));
  client.request("GET", "/nowhere");
  // Disconnecting and the short sleep give the server threads time to write both lines before they
  // are read.
  client.disconnect();
  std::this_thread::sleep_for(50ms);
  const auto logged = lines();
  // The handler at "/echo" saw both the Authorization value and the body, yet neither may appear
  // in any line. Only the method, path, status and time are logged.
  ASSERT_EQ(logged.size(), 2U);
  EXPECT_NE(logged[0].find("method=POST path=/echo status=200 ms="), std::string::npos) << logged[0];
  EXPECT_NE(logged[1].find("method=GET path=/nowhere status=404"), std::string::npos) << logged[1];
  for (const auto& line : logged) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

TEST_F(HttpServerTest, StopLetsARequestInProgressFinishAndRefusesNewOnes) {
  start();
  std::atomic<int> slowStatus{0};
  std::string connectionHeader;
  // The slow request runs on its own thread so that the test can call stop() while the handler is
  // still sleeping. The 150 ms wait below lets it reach the handler first.
  std::thread slow([&] {
    HttpClient client("127.0.0.1", port);
    auto r = client.request("GET", "/slow");
    connectionHeader = r.header("Connection").value_or("");
    slowStatus = r.status;
  });
  std::this_thread::sleep_for(150ms);
  // An idle keep-alive connection is closed at stop, not left to its time-out.
  HttpClient idle("127.0.0.1", port);
  // The idle client's connection stays open after its answer. wait() returning shows that stop()
  // also closed this connection.
  ASSERT_EQ(idle.request("GET", "/items/1").status, 200);
  server->stop();
  server->wait();
  slow.join();
  EXPECT_EQ(slowStatus.load(), 200);
  // The answer to the request that was in flight during stop() carries "Connection: close",
  // telling the client not to reuse the connection.
  EXPECT_EQ(connectionHeader, "close");
  HttpClient late("127.0.0.1", port);
  // After wait(), the listener is gone, so a new client fails to connect or to get an answer, and
  // request() throws.
  EXPECT_THROW(late.request("GET", "/items/1"), boost::system::system_error);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::net
