// The server's request path in one process: routing, the guards, body parsing and every handler
// (sign-up, sign-in, sync push and pull, tickets, devices) over a real SQLite store in a temporary
// folder. The input is a request as text:
//
//   METHOD TARGET
//   Name: value
//   ...
//   (blank line)
//   body
//
// "$TOKEN" in a header value stands for the session token of an account made at start, so the
// fuzzer reaches the signed-in routes. A handler that throws anything but its own refusal would
// answer 500 to a client: that is a finding, as is any crash.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "net/http_server.h"
#include "server/api.h"
#include "server/server_alerts.h"
#include "server/store.h"

using namespace vantory;

namespace {

constexpr std::string_view kTokenMark = "$TOKEN";

struct Server {
  std::filesystem::path folder;
  std::unique_ptr<server::Store> store;
  server::NoServerAlerts alerts;
  std::unique_ptr<server::Api> api;
  net::Router router;
  std::string token;
  int accounts = 0;

  Server() {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    folder = base / ("vantory-server-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    store = server::openSqliteStore(folder.string());
    api = std::make_unique<server::Api>(*store, alerts, server::ApiOptions{});
    api->addRoutes(router);

    signUp();
  }

  // A new account and its session; the fuzzer may have logged out, changed the password or
  // deleted the account of the last one.
  void signUp() {
    net::Request request;
    request.method = "POST";
    request.path = "/v1/accounts";
    // Each from its own address, so that a limit on sign-ups per address never stops the fuzzer.
    ++accounts;
    request.remoteAddress =
        "10.77." + std::to_string(accounts / 256 % 256) + "." + std::to_string(accounts % 256);
    request.headers = {{"X-Device-Id", "fuzz-device-0001"}, {"Content-Type", "application/json"}};
    request.body = R"({"username":"fuzzer)" + std::to_string(accounts) +
                   R"(","password":"a long enough password","device_name":"Fuzz"})";
    const net::Response answer = router.dispatch(request);
    const auto body = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.status != 201 || !body.is_object() || !body.contains("token") || !body["token"].is_string()) {
      std::fprintf(stderr, "server fuzz: could not make an account (%d): %s\n", answer.status,
                   answer.body.c_str());
      std::abort();
    }
    token = body["token"].get<std::string>();
  }

  void ensureSignedIn() {
    net::Request me;
    me.method = "GET";
    me.path = "/v1/me";
    me.remoteAddress = "127.0.0.1";
    me.headers = {{"X-Device-Id", "fuzz-device-0001"}, {"Authorization", "Bearer " + token}};
    if (router.dispatch(me).status != 200) signUp();
  }

  ~Server() {
    api.reset();
    store.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

std::string_view nextLine(std::string_view& rest) {
  const auto end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

net::Request requestFrom(std::string_view input, const std::string& token) {
  net::Request request;
  request.remoteAddress = "127.0.0.1";
  std::string_view first = nextLine(input);
  const auto space = first.find(' ');
  request.method = std::string(first.substr(0, space));
  const std::string_view target =
      space == std::string_view::npos ? std::string_view{} : first.substr(space + 1);
  const auto q = target.find('?');
  request.path = std::string(target.substr(0, q));
  if (q != std::string_view::npos) request.query = std::string(target.substr(q + 1));
  while (!input.empty()) {
    const std::string_view line = nextLine(input);
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string value(line.substr(colon + 1));
    value.erase(0, value.find_first_not_of(' '));
    if (const auto mark = value.find(kTokenMark); mark != std::string::npos)
      value.replace(mark, kTokenMark.size(), token);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::move(value));
  }
  request.body = std::string(input);
  return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Server server;
  if (fuzz::text(data, size).find(kTokenMark) != std::string_view::npos) server.ensureSignedIn();
  net::Request request = requestFrom(fuzz::text(data, size), server.token);
  try {
    const net::Response response = server.router.dispatch(request);
    (void)response;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "server fuzz: %s %s: a handler threw: %s\n", request.method.c_str(),
                 request.path.c_str(), e.what());
    std::abort();
  }
  return 0;
}
