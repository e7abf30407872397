// Hostile requests against a real server process: deep nesting, numbers beyond 64 bits, wrong types,
// bodies at and over the limit, a header that never ends and clients that send a byte at a time. Each
// gets its 4xx or is dropped, and after each the server still answers another client.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::size_t bodyLimit = 4U * 1024U * 1024U;  // the server's default

// A value nesting `depth` levels of arrays, or of objects.
std::string deepArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}
std::string deepObjects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  return text + "0" + std::string(depth, '}');
}

// An object text with `members` and then "junk": `value`; the whole nests one level deeper than it.
std::string withJunk(const std::string& members, const std::string& value) {
  return "{" + members + R"(,"junk":)" + value + "}";
}

// `text` with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

std::string signIn(const std::string& extra = {}) {
  return R"("login":"nobody-here","password":"long enough")" + extra;
}

// One connection driven by hand, for what a well-behaved client never does.
class RawConnection {
 public:
  enum class Sent { all, closed, stalled };

  explicit RawConnection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error(std::string("connect failed: ") + std::strerror(errno));
    }
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Sends `data`, unless the server closes the connection or takes nothing for `patience`.
  Sent send(std::string_view data, std::chrono::milliseconds patience = 5s) {
    while (!data.empty()) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(patience.count())) == 0) return Sent::stalled;
      const auto n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return Sent::closed;
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return Sent::all;
  }

  // Whether the server has closed the connection, reading (and dropping) whatever it sent first.
  bool closedByServer() {
    char buffer[4096];
    while (true) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) == 0) return false;
      const auto n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return true;
      if (n < 0) return errno != EAGAIN && errno != EINTR;
    }
  }

 private:
  int fd_;
};

class HostileRequestsTest : public ServerTest {
 protected:
  // A short read time-out, so that the slow clients below are dropped soon. The answer deadline is
  // generous instead: a body at the size limit can take longer than the default to read and check
  // in a sanitizer build beside other tests, and these cases are about refusals, not deadlines.
  std::vector<std::string> serverArgs() override {
    return {"--read-timeout", "2", "--request-deadline", "120"};
  }

  // The status of GET /v1/status on a new connection; 0 when the server does not answer at all.
  int statusOfAnotherClient() {
    try {
      net::HttpClient client("127.0.0.1", server->port(), 10s);
      return client.request("GET", "/v1/status").status;
    } catch (const std::exception&) {
      return 0;
    }
  }

  // A request on a new connection with only an X-Device-Id, as a stranger before any sign-in would
  // send it, or a device's session token too.
  net::ClientResponse send(const std::string& method, const std::string& path, std::string body,
                           DeviceClient* session) {
    net::HttpClient client("127.0.0.1", server->port(), 30s);
    net::Headers headers{{"X-Device-Id", session ? session->deviceId() : "dev-hostile-0001"}};
    if (session) headers.emplace_back("Authorization", "Bearer " + *session->token);
    return client.request(method, path, headers, std::move(body));
  }

  // The record `portfolioRecord` makes, as text, with `extra` (when given) first in its payload.
  static std::string recordText(const std::string& deviceId, const std::string& extra) {
    auto text = portfolioRecord(deviceId, "Hostile").dump();
    if (extra.empty()) return text;
    const auto payload = text.find(R"("payload":{)") + std::strlen(R"("payload":{)");
    return text.insert(payload, extra + ",");
  }

  // Replaces every stored ticket message's device details with `text`, behind the server's back.
  void storeDeviceText(const std::string& text) {
    const auto args = server->storeArgs();
    if (GetParam() == Backend::postgres) {
      pqxx::connection c(args.at(1));
      pqxx::work w(c);
      w.exec_params("UPDATE ticket_messages SET device = $1", text);
      w.commit();
      return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((args.at(1) + "/vantory-server.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE ticket_messages SET device = ?", -1, &update, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(update, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(update);
    sqlite3_close(db);
  }
};

TEST_P(HostileRequestsTest, EachGetsItsRefusalAndTheServerKeepsAnswering) {
  auto a = account("mallory", "dev-mallory-001");
  auto r = a->call("POST", "/v1/me/tickets", json{{"body", "first"}});
  ASSERT_EQ(r.status, 201) << r.body;
  const auto messages = "/v1/me/tickets/" + std::to_string(r.json()["id"].get<std::int64_t>()) + "/messages";
  const auto deviceId = a->deviceId();
  const auto record = [&](const std::string& extra) { return recordText(deviceId, extra); };
  const auto sync = [](const std::string& members) { return "{" + members + "}"; };
  // A body of exactly `size` bytes: a sign-in with `fill` repeated in a padding array.
  const auto padded = [](std::size_t size, const std::string& fill) {
    std::string body = "{" + signIn(R"(,"pad":[)");
    const std::string end = "0]}";
    while (body.size() + fill.size() + end.size() <= size) body += fill;
    body += std::string(size - body.size() - end.size(), ' ');
    return body + end;
  };

  struct Case {
    const char* name;
    std::string path;
    std::string body;
    bool session;
    int status;
    std::string has;  // in the answer's body
  };
  const std::string tooDeep = "JSON nested deeper than 64 levels";
  const std::vector<Case> cases{
      // Nesting. The body's own object is the first level.
      {"sign-in, arrays 20000 deep", "/v1/sessions", withJunk(signIn(), deepArrays(20000)), false, 400,
       tooDeep},
      {"sign-in, objects 20000 deep", "/v1/sessions", withJunk(signIn(), deepObjects(20000)), false, 400,
       tooDeep},
      {"sign-in, 65 levels", "/v1/sessions", withJunk(signIn(), deepArrays(64)), false, 400, tooDeep},
      {"sign-in, 64 levels", "/v1/sessions", withJunk(signIn(), deepObjects(63)), false, 401,
       "invalid_credentials"},
      {"sign-up, arrays 20000 deep", "/v1/accounts",
       withJunk(R"("username":"deep1","password":"long enough")", deepArrays(20000)), false, 400, tooDeep},
      {"sign-up, 65 levels", "/v1/accounts",
       withJunk(R"("username":"deep2","password":"long enough")", deepObjects(64)), false, 400, tooDeep},
      {"sign-up, 64 levels", "/v1/accounts",
       withJunk(R"("username":"deep3","password":"long enough")", deepArrays(63)), false, 201, "token"},
      // body 1, pending 2, record 3, payload 4: a payload member of n levels reaches 4 + n.
      {"sync, a record 20000 deep", "/v1/sync",
       sync(R"("last_seq":0,"pending":[)" + record(R"("x":)" + deepArrays(20000)) + "]"), true, 400, tooDeep},
      {"sync, a record at 65 levels", "/v1/sync",
       sync(R"("last_seq":0,"pending":[)" + record(R"("x":)" + deepObjects(61)) + "]"), true, 400, tooDeep},
      {"sync, a record at 64 levels", "/v1/sync",
       sync(R"("last_seq":0,"pending":[)" + record(R"("x":)" + deepArrays(60)) + "]"), true, 200,
       "payload.x: extra field"},
      {"sync, junk 20000 deep", "/v1/sync", withJunk(R"("last_seq":0)", deepObjects(20000)), true, 400,
       tooDeep},
      // body 1, device 2: a device member of n levels reaches 2 + n. The thread's answer holds the
      // device two levels further down, so the device may only go as deep as fits there.
      {"ticket, device 20000 deep", "/v1/me/tickets",
       R"({"body":"help","device":{"a":)" + deepArrays(20000) + "}}", true, 400, tooDeep},
      {"ticket, device at 65 levels", "/v1/me/tickets",
       R"({"body":"help","device":{"a":)" + deepObjects(63) + "}}", true, 400, tooDeep},
      {"ticket, device too deep for the answer", "/v1/me/tickets",
       R"({"body":"help","device":{"a":)" + deepArrays(61) + "}}", true, 400,
       "device details nested deeper than 61 levels"},
      {"ticket, device as deep as the answer holds", "/v1/me/tickets",
       R"({"body":"help","device":{"a":)" + deepArrays(60) + "}}", true, 201, "display_id"},
      {"ticket message, junk 20000 deep", messages, withJunk(R"("body":"more")", deepArrays(20000)), true,
       400, tooDeep},
      {"push token, junk 20000 deep", "/v1/me/push-token", withJunk(R"("token":"t")", deepArrays(20000)),
       true, 400, tooDeep},
      // Numbers beyond 64 bits where a whole number is expected.
      {"last_seq 1e400", "/v1/sync", sync(R"("last_seq":1e400)"), true, 400, "number out of range"},
      {"last_seq 2^64", "/v1/sync", sync(R"("last_seq":18446744073709551616)"), true, 400,
       "last_seq must be a whole number"},
      {"last_seq below -2^63", "/v1/sync", sync(R"("last_seq":-9223372036854775809)"), true, 400,
       "last_seq must be a whole number"},
      {"last_seq -1", "/v1/sync", sync(R"("last_seq":-1)"), true, 400, "last_seq must be a whole number"},
      {"last_seq 2^64-1 starts over", "/v1/sync", sync(R"("last_seq":18446744073709551615)"), true, 200,
       R"("repair":true)"},
      {"a record's v of 2^64", "/v1/sync",
       sync(R"("last_seq":0,"pending":[)" + replaced(record({}), R"("v":1)", R"("v":18446744073709551616)") +
            "]"),
       true, 200, R"("rejected":{")"},
      {"a password of 1e400", "/v1/sessions", R"({"login":"x","password":1e400})", false, 400,
       "number out of range"},
      // Wrong types, one of each kind of field.
      {"body an array", "/v1/sessions", "[]", false, 400, "must be a JSON object"},
      {"body a string", "/v1/sessions", R"("login")", false, 400, "must be a JSON object"},
      {"body empty", "/v1/sessions", "", false, 400, "not valid JSON"},
      {"text as a number", "/v1/sessions", R"({"login":5,"password":"long enough"})", false, 400,
       "login is required"},
      {"text as an array", "/v1/sessions", R"({"login":"x","password":["long enough"]})", false, 400,
       "password is required"},
      {"optional text as a number", "/v1/accounts",
       R"({"username":"typed1","password":"long enough","device_name":42})", false, 400,
       "device_name must be text"},
      {"optional text as an object", "/v1/accounts",
       R"({"username":"typed2","password":"long enough","email":{"a":"b"}})", false, 400,
       "email must be text"},
      {"whole number as text", "/v1/sync", sync(R"("last_seq":"0")"), true, 400, "last_seq must be a whole"},
      {"whole number as a fraction", "/v1/sync", sync(R"("last_seq":0.5)"), true, 400,
       "last_seq must be a whole"},
      {"whole number as a boolean", "/v1/sync", sync(R"("last_seq":true)"), true, 400,
       "last_seq must be a whole"},
      {"whole number missing", "/v1/sync", sync(R"("pending":[])"), true, 400, "last_seq must be a whole"},
      {"hash as a number", "/v1/sync", sync(R"("last_seq":0,"last_hash":5)"), true, 400,
       "last_hash is required"},
      {"array as an object", "/v1/sync", sync(R"("last_seq":0,"pending":{})"), true, 400,
       "pending must be an array"},
      {"array element a number", "/v1/sync", sync(R"("last_seq":0,"pending":[5])"), true, 400,
       "needs a record_id"},
      {"record id a number", "/v1/sync", sync(R"("last_seq":0,"pending":[{"record_id":5}])"), true, 400,
       "needs a record_id"},
      {"object as an array", "/v1/me/tickets", R"({"body":"help","device":[1]})", true, 400,
       "device must be an object"},
      {"object as text", "/v1/me/tickets", R"({"body":"help","device":"pc"})", true, 400,
       "device must be an object"},
      {"message as a number", messages, R"({"body":5})", true, 400, "body is required"},
      {"push token as null", "/v1/me/push-token", R"({"token":null})", true, 400, "token is required"},
      // The body limit: at it the request is read, one byte over it is refused.
      {"body at the limit", "/v1/sessions", padded(bodyLimit, "1,"), false, 401, "invalid_credentials"},
      {"body at the limit, many brackets", "/v1/sessions", padded(bodyLimit, "[[],{}],"), false, 401,
       "invalid_credentials"},
      {"body one byte over the limit", "/v1/sessions", padded(bodyLimit + 1, "1,"), false, 413, "too_large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto method = c.path == "/v1/me/push-token" ? "PUT" : "POST";
    int status = 0;
    std::string answer;
    try {
      auto response = send(method, c.path, c.body, c.session ? a.get() : nullptr);
      status = response.status;
      answer = response.body;
    } catch (const std::exception& e) {
      answer = std::string("no answer: ") + e.what();
    }
    EXPECT_EQ(status, c.status) << answer.substr(0, 300);
    EXPECT_NE(answer.find(c.has), std::string::npos) << answer.substr(0, 300);
    ASSERT_EQ(statusOfAnotherClient(), 200) << "the server no longer answers";
  }
}

TEST_P(HostileRequestsTest, TicketDeviceDetailsAtTheLimitComeBackWhole) {
  auto a = account("trent", "dev-trent-00001");
  // The answer nests it 64 levels deep: as deep as a reader takes.
  const auto device = json::parse(R"({"a":)" + deepArrays(60) + "}");
  auto r = a->call("POST", "/v1/me/tickets", json{{"body", "help"}, {"device", device}});
  ASSERT_EQ(r.status, 201) << r.body;
  r = a->call("GET", "/v1/me/tickets/" + std::to_string(r.json()["id"].get<std::int64_t>()));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json()["messages"][0]["device"], device);
}

TEST_P(HostileRequestsTest, StoredDeviceDetailsNestedTooDeepAreAnsweredAsNone) {
  auto a = account("peggy", "dev-peggy-00001");
  auto r = a->call("POST", "/v1/me/tickets", json{{"body", "help"}, {"device", {{"os", "Linux"}}}});
  ASSERT_EQ(r.status, 201) << r.body;
  const auto path = "/v1/me/tickets/" + std::to_string(r.json()["id"].get<std::int64_t>());
  // As an older server could have stored them: within the size limit, far beyond the nesting limit.
  storeDeviceText(R"({"a":)" + deepArrays(8000) + "}");
  r = a->call("GET", path);
  ASSERT_EQ(r.status, 200) << r.body.substr(0, 300);
  EXPECT_TRUE(r.json()["messages"][0]["device"].is_null());
  EXPECT_EQ(statusOfAnotherClient(), 200);
}

TEST_P(HostileRequestsTest, AHeaderThatNeverEndsIsCutOff) {
  RawConnection connection(server->port());
  ASSERT_EQ(connection.send("POST /v1/sessions HTTP/1.1\r\nHost: x\r\nX-Device-Id: dev-hostile-0002\r\n"),
            RawConnection::Sent::all);
  // Header lines and never the blank line: the server must stop reading and close long before all
  // of this is written, and must not stop reading while holding the connection open.
  const std::string line = "X-Pad: " + std::string(1000, 'a') + "\r\n";
  auto sent = RawConnection::Sent::all;
  std::size_t written = 0;
  while (sent == RawConnection::Sent::all && written < 256U * 1024U * 1024U) {
    sent = connection.send(line);
    written += line.size();
  }
  EXPECT_EQ(sent, RawConnection::Sent::closed) << written << " bytes of header written";
  EXPECT_EQ(statusOfAnotherClient(), 200);
}

TEST_P(HostileRequestsTest, SlowClientsAreDroppedAndHoldNothing) {
  const std::string body = R"({"login":"nobody-here","password":"long enough"})";
  const std::string request =
      "POST /v1/sessions HTTP/1.1\r\nHost: x\r\nX-Device-Id: dev-hostile-0003\r\nContent-Type: "
      "application/json\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  // More slow connections than the server has threads, each sent a byte every 100 ms: sending the
  // whole request would take about 18 s, well beyond the 2 s the server allows for it.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 12; ++i) slow.push_back(std::make_unique<RawConnection>(server->port()));
  std::vector<bool> dropped(slow.size(), false);
  std::size_t open = slow.size();
  std::size_t at = 0;
  for (; at < request.size() && open > 0; ++at) {
    for (std::size_t i = 0; i < slow.size(); ++i) {
      if (dropped[i]) continue;
      if (slow[i]->closedByServer() || slow[i]->send(request.substr(at, 1)) != RawConnection::Sent::all) {
        dropped[i] = true;
        --open;
      }
    }
    // Meanwhile every other client is answered.
    if (at % 5 == 0) {
      ASSERT_EQ(statusOfAnotherClient(), 200) << "after " << at << " bytes";
    }
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(open, 0U) << "slow clients still connected after sending " << at << " of " << request.size()
                      << " bytes";
  EXPECT_LT(at, request.size());
  EXPECT_EQ(statusOfAnotherClient(), 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, HostileRequestsTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
