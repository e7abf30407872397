#pragma once

// Log-in and log-out: POST /v1/sessions, DELETE /v1/sessions/current. Sign-up opens its first
// session through the same helpers. A session ends at log-out, when the same device signs in again,
// and when it has been unused or open too long (ApiOptions::sessions).

#include <cstdint>
#include <string>

#include "server/routes/route_support.h"

namespace vantory::server::routes {

void addSessionRoutes(net::Router& router, const RouteContext& context);

// The "device_name" of a sign-up or log-in body, "Unnamed device" when none is given.
std::string deviceNameOf(const json& body);

// Opens a session for the calling device on the account (registering or renaming the device, ending
// its earlier sessions there) and gives the answer that hands its token to the client.
ojson openSession(const RouteContext& context, std::int64_t accountId, const std::string& username,
                  bool mustChangePassword, const std::string& deviceId, const std::string& deviceName,
                  std::int64_t now);

}  // namespace vantory::server::routes
