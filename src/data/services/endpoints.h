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

}  // namespace vantory::endpoints
