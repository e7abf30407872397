#pragma once

// Settings of the build: where the program's outside services live. Each default can be replaced
// from the environment for tests, demos and self-hosting.

#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>

namespace vantory::endpoints {

// The quote service's hosts: two query hosts (the search endpoint alone uses the secondary one) and
// the host whose front page hands out the session cookie.
inline constexpr const char* kQuotePrimaryHost = "query1.finance.yahoo.com";
inline constexpr const char* kQuoteSecondaryHost = "query2.finance.yahoo.com";
inline constexpr const char* kQuoteCookieHost = "fc.yahoo.com";

// Sends every quote request to one base address instead (an http or https address; plain http only
// to a loopback address, since the quote session cookie must not cross a network in the clear).
inline constexpr const char* kQuoteBaseVariable = "VANTORY_QUOTE_BASE";

// The account and sync server: the built-in address used while no "server_url"
// preference is set. Only an https address is used as the built-in default.
inline constexpr const char* kServerUrl = "https://sync.vantory.app";
// Replaces the built-in server address (an https address, or plain http to a loopback address); the
// console program also stores it as the "server_url" preference.
inline constexpr const char* kServerUrlVariable = "VANTORY_SERVER_URL";

// The maker's download host, which publishes the update manifest and the packages. The feed path
// names this platform.
inline constexpr const char* kUpdateBase = "https://vantory.app";
#if defined(Q_OS_WIN)
inline constexpr const char* kUpdateFeedPath = "/dl/vantory/windows/latest.json";
#else
inline constexpr const char* kUpdateFeedPath = "/dl/vantory/linux/latest.json";
#endif
// Replaces the download host (an https address, or plain http to a loopback address), for tests and
// self-hosting.
inline constexpr const char* kUpdateBaseVariable = "VANTORY_UPDATE_BASE";

// An override that cannot be used. The message names the variable and says what is accepted.
class EndpointError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Checks a quote base address: http(s) with a host, no query or fragment; plain http only to
// "localhost" or a loopback IP address. Returns the address without a trailing "/". Throws
// EndpointError.
QUrl checkedQuoteBase(const QString& text);

// The override from VANTORY_QUOTE_BASE, or nothing when the variable is unset or empty. Throws
// EndpointError when it is set to an address that cannot be used.
std::optional<QUrl> quoteBaseFromEnvironment();

// Checks a server address given by the user or the environment: the same rules as the quote base
// (http(s) with a host, plain http only to loopback). `name` names the source in the message.
// Returns the address without trailing "/". Throws EndpointError.
QUrl checkedServerUrl(const QString& text, const std::string& name);

// The built-in server address: VANTORY_SERVER_URL when set (checked; throws EndpointError when it
// cannot be used), else kServerUrl.
QString defaultServerUrl();

// The update manifest's address: VANTORY_UPDATE_BASE when set (checked with the quote base's rules;
// throws EndpointError when it cannot be used), else kUpdateBase, followed by kUpdateFeedPath.
QUrl updateFeedUrl();

}  // namespace vantory::endpoints
