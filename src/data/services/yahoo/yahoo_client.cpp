#include "data/services/yahoo/yahoo_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <regex>

#include "data/services/endpoints.h"
#include "domain/json_depth.h"

namespace vantory {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile "
    "Safari/537.36";
constexpr const char* kAccept = "application/json,text/plain,*/*";

struct LaterDeleter {
  void operator()(QNetworkReply* reply) const {
    if (reply != nullptr) reply->deleteLater();
  }
};

std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// The body as text in the charset the response declares (UTF-8 when none or unknown).
QString decodedBody(const QByteArray& body, const QByteArray& contentType) {
  static const std::regex charset(R"(charset\s*=\s*"?([A-Za-z0-9._:-]+))", std::regex::icase);
  std::cmatch m;
  const std::string type = contentType.toStdString();
  if (std::regex_search(type.c_str(), m, charset)) {
    QStringDecoder decoder(m[1].str().c_str());
    if (decoder.isValid()) return decoder.decode(body);
  }
  return QString::fromUtf8(body);
}

// Guards against the client being destroyed while a request was pending.
void ensureAlive(const QPointer<YahooClient>& self) {
  if (self.isNull()) throw YahooUnavailable("client closed");
}

}  // namespace

YahooClient::YahooClient(QNetworkAccessManager& http, const Clock& clock, Options options, QObject* parent)
    : QObject(parent), http_(http), clock_(clock), options_(std::move(options)) {}

std::string YahooClient::cookieFromSetCookie(const std::string& value) {
  // Split only at commas that start a new "name=" pair, so a comma inside an expiry date stays.
  static const std::regex split(R"(,(?=\s*[A-Za-z0-9_]+=))");
  std::string out;
  for (std::sregex_token_iterator it(value.begin(), value.end(), split, -1), end; it != end; ++it) {
    const std::string piece = it->str();
    const std::string pair = trimmed(piece.substr(0, piece.find(';')));
    if (pair.find('=') == std::string::npos) continue;
    if (!out.empty()) out += "; ";
    out += pair;
  }
  return out;
}

QUrl YahooClient::url(const std::string& host, const std::string& path, const QueryItems& query) const {
  QUrl u;
  if (options_.baseOverride) {
    u = *options_.baseOverride;
    u.setPath(u.path() + QString::fromStdString(path));
  } else {
    u.setScheme(QStringLiteral("https"));
    u.setHost(QString::fromStdString(host));
    u.setPath(QString::fromStdString(path));
  }
  QByteArray encoded;
  for (const auto& [key, value] : query) {
    if (!encoded.isEmpty()) encoded += '&';
    encoded += QUrl::toPercentEncoding(QString::fromStdString(key)) + '=' +
               QUrl::toPercentEncoding(QString::fromStdString(value));
  }
  if (!encoded.isEmpty()) u.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
  return u;
}

QCoro::Task<YahooClient::Response> YahooClient::send(QUrl target) {
  QNetworkRequest request(target);
  request.setRawHeader("User-Agent", kUserAgent);
  request.setRawHeader("Accept", kAccept);
  if (cookie_ && !cookie_->empty()) request.setRawHeader("Cookie", QByteArray::fromStdString(*cookie_));
  // The cookie is ours to keep: the manager's own jar neither adds to nor learns from these requests.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setTransferTimeout(static_cast<int>(options_.requestTimeout.count()));

  const QPointer<YahooClient> self(this);
  const std::unique_ptr<QNetworkReply, LaterDeleter> reply(http_.get(request));
  // The deadline is our own timer that aborts the reply, not QCoro's timed wait: that one leaves a
  // queued "finished" behind when the reply ends in the same turn as its timer, and the late call
  // then stops a timer already freed with the wait.
  bool timedOut = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
    timedOut = true;
    r->abort();
  });
  deadline.start(options_.requestTimeout);
  co_await qCoro(reply.get()).waitForFinished();
  deadline.stop();
  ensureAlive(self);
  if (timedOut) throw YahooUnavailable("timeout");
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    // Only a time-out cancels our requests (the transfer time-out of the manager).
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError) {
      throw YahooUnavailable("timeout");
    }
    if (reply->error() != QNetworkReply::NoError) throw YahooUnavailable(reply->errorString().toStdString());
    throw YahooUnavailable("unexpected response");
  }
  Response r;
  r.status = status.toInt();
  r.body = reply->readAll();
  r.contentType = reply->rawHeader("Content-Type");
  for (const auto& [name, value] : reply->rawHeaderPairs()) {
    if (name.compare("set-cookie", Qt::CaseInsensitive) != 0) continue;
    // Qt keeps several Set-Cookie headers apart with newlines; joined with commas as HTTP would.
    for (const QByteArray& one : value.split('\n')) {
      if (r.setCookie) {
        *r.setCookie += ", " + one.toStdString();
      } else {
        r.setCookie = one.toStdString();
      }
    }
  }
  co_return r;
}

QCoro::Task<void> YahooClient::fetchCrumb() {
  const QPointer<YahooClient> self(this);
  const Response front = co_await send(url(endpoints::kQuoteCookieHost, "/", {}));
  ensureAlive(self);
  if (front.setCookie) cookie_ = cookieFromSetCookie(*front.setCookie);
  const Response answer = co_await send(url(endpoints::kQuotePrimaryHost, "/v1/test/getcrumb", {}));
  ensureAlive(self);
  if (answer.status == 200) {
    const QString text = decodedBody(answer.body, answer.contentType);
    const std::string crumb = trimmed(text.toStdString());
    if (!crumb.empty() && !text.contains(QLatin1Char('<'))) {
      crumb_ = crumb;
      co_return;
    }
  }
  throw YahooUnauthorized();
}

QCoro::Task<Json> YahooClient::getJson(std::string host, std::string path, QueryItems query, bool crumb) {
  const QPointer<YahooClient> self(this);
  if (deadline_ && clock_.now() < *deadline_) throw YahooRateLimited();
  if (crumb && !crumb_) {
    co_await fetchCrumb();
    ensureAlive(self);
  }
  bool refreshed = false;
  bool retried = false;
  while (true) {
    QueryItems items = query;
    // Another call may have dropped the crumb meanwhile; the service then answers 401 and this call
    // fetches a new one.
    if (crumb) items.emplace_back("crumb", crumb_.value_or(""));
    const Response r = co_await send(url(host, path, items));
    ensureAlive(self);
    if (r.status == 200) {
      Json json = parseJsonWithin<Json>(
          std::string_view(r.body.constData(), static_cast<std::size_t>(r.body.size())));
      if (!json.is_object()) throw YahooUnavailable("unexpected response");
      co_return json;
    }
    if (r.status == 401 && crumb && !refreshed) {
      crumb_.reset();
      co_await fetchCrumb();
      ensureAlive(self);
      refreshed = true;
      continue;
    }
    if (r.status == 401) throw YahooUnauthorized();
    if (r.status == 429) {
      deadline_ = clock_.now().addSecs(60);
      throw YahooRateLimited();
    }
    if (r.status < 500 || retried) throw YahooUnavailable("HTTP " + std::to_string(r.status));
    {
      // A precise timer: a coarse one may fire up to 5 % before the retry delay is over.
      QTimer wait;
      wait.setTimerType(Qt::PreciseTimer);
      wait.setSingleShot(true);
      wait.start(options_.retryDelay);
      co_await wait;
    }
    ensureAlive(self);
    retried = true;
  }
}

}  // namespace vantory
