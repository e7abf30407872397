#pragma once

// The only code that talks to the quote service: GET requests that look like a mobile browser's,
// the session cookie and crumb, one retry after a server error, a 60-second pause after a rate-limit
// answer, and every failure as one of three exceptions. It knows nothing of what the answers mean.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/storage/clock.h"
#include "domain/records.h"

class QNetworkAccessManager;

namespace vantory {

// The service answered 429, or its rate-limit pause has not ended yet.
class YahooRateLimited : public std::runtime_error {
 public:
  YahooRateLimited() : std::runtime_error("Yahoo rate limited") {}
};

// No crumb could be obtained, or a 401 persisted.
class YahooUnauthorized : public std::runtime_error {
 public:
  YahooUnauthorized() : std::runtime_error("Yahoo unauthorized") {}
};

// Time-out, transport error, another HTTP failure or an answer that is not a JSON object.
class YahooUnavailable : public std::runtime_error {
 public:
  explicit YahooUnavailable(std::string reason)
      : std::runtime_error("Yahoo unavailable: " + reason), reason_(std::move(reason)) {}
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// Query keys in the order they are sent.
using QueryItems = std::vector<std::pair<std::string, std::string>>;

class YahooClient : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::chrono::milliseconds retryDelay{1000};
    std::chrono::milliseconds requestTimeout{10000};
    // Every request goes to this base address instead of https://HOST (tests, demos); see
    // endpoints::quoteBaseFromEnvironment.
    std::optional<QUrl> baseOverride;
  };

  // `http` is shared and must outlive the client; whoever created it owns it.
  YahooClient(QNetworkAccessManager& http, const Clock& clock, Options options, QObject* parent = nullptr);
  YahooClient(QNetworkAccessManager& http, const Clock& clock) : YahooClient(http, clock, Options{}) {}

  // GETs https://host/path?query (with the crumb added last when `crumb` is set) and gives the decoded
  // JSON object. Throws YahooRateLimited, YahooUnauthorized, YahooUnavailable, or the JSON decoder's
  // parse error for a body that is not JSON or nests deeper than the shared limit.
  QCoro::Task<Json> getJson(std::string host, std::string path, QueryItems query, bool crumb = false);

  // Joins the name=value pairs of a Set-Cookie value (several headers joined by commas) with "; ".
  static std::string cookieFromSetCookie(const std::string& value);

  // For diagnostics and tests.
  [[nodiscard]] const std::optional<std::string>& cookie() const { return cookie_; }
  [[nodiscard]] const std::optional<std::string>& crumb() const { return crumb_; }
  [[nodiscard]] const std::optional<QDateTime>& rateLimitDeadline() const { return deadline_; }

 private:
  struct Response {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    std::optional<std::string> setCookie;  // several headers joined by ", "
  };

  [[nodiscard]] QUrl url(const std::string& host, const std::string& path, const QueryItems& query) const;
  QCoro::Task<Response> send(QUrl url);
  QCoro::Task<void> fetchCrumb();

  QNetworkAccessManager& http_;
  const Clock& clock_;
  Options options_;
  std::optional<std::string> cookie_;
  std::optional<std::string> crumb_;
  std::optional<QDateTime> deadline_;
};

}  // namespace vantory
