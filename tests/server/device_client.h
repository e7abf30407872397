/*
 * Simulates one device against a server on loopback: every request goes through raw, which stamps
 * the device id, app version, Accept and, once a token is held, a bearer header. call turns an
 * optional JSON value into text for raw, and signUp and logIn keep the returned token so that
 * later calls are authenticated.
 */
#pragma once

// One simulated device talking to a server: its X-Device-Id, the app version and its session token.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "net/http_client.h"

namespace vantory::testing {

class DeviceClient {
 public:
  DeviceClient(std::uint16_t port, std::string deviceId, std::string appVersion = "0.9.11")
      : http_("127.0.0.1", port), deviceId_(std::move(deviceId)), appVersion_(std::move(appVersion)) {}

  net::ClientResponse call(const std::string& method, const std::string& path,
                           const std::optional<nlohmann::json>& body = std::nullopt) {
    return raw(method, path, body ? std::optional<std::string>(body->dump()) : std::nullopt);
  }

  net::ClientResponse raw(const std::string& method, const std::string& path, std::optional<std::string> body,
                          net::Headers extra = {}) {
    net::Headers headers{
        {"X-Device-Id", deviceId_}, {"X-App-Version", appVersion_}, {"Accept", "application/json"}};
    // The token is a public field, so a test can set or clear it between calls.
    if (token) headers.emplace_back("Authorization", "Bearer " + *token);
    // Extra headers are appended after the defaults, so one with a name already used is sent twice
    // rather than replacing it.
    for (auto& h : extra) headers.push_back(std::move(h));
    return http_.request(method, path, headers, std::move(body));
  }

  // Signs up or logs in and keeps the token; the answer.
  net::ClientResponse signUp(const std::string& username, const std::string& password) {
    auto r = call(
        "POST", "/v1/accounts",
        nlohmann::json{{"username", username}, {"password", password}, {"device_name", deviceId_ + " pc"}});
    // Any status other than 201 leaves the earlier token in place.
    if (r.status == 201) token = r.json()["token"].get<std::string>();
    return r;
  }
  net::ClientResponse logIn(const std::string& username, const std::string& password) {
    auto r =
        call("POST", "/v1/sessions",
             nlohmann::json{{"login", username}, {"password", password}, {"device_name", deviceId_ + " pc"}});
    if (r.status == 200) token = r.json()["token"].get<std::string>();
    return r;
  }

  [[nodiscard]] const std::string& deviceId() const { return deviceId_; }
  std::optional<std::string> token;

 private:
  net::HttpClient http_;
  std::string deviceId_;
  std::string appVersion_;
};

}  // namespace vantory::testing
