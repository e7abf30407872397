/*
 * Sends JSON requests to the account and sync server and turns every outcome into either a JSON
 * object or one typed ApiError. The verb methods serialise their body and pass it to send. send
 * calls start, which builds the URL, headers and request attributes and wraps the QNetworkReply in
 * an ApiCall, then awaits ApiCall::answer and decodes the bytes with decodeSuccess. ApiCall owns
 * the reply and its time-out, classifies transport failures itself and hands any non-2xx status to
 * ApiClient::throwError. The server address and device id are read anew for each request.
 */
#include "data/services/api_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

#include "domain/json_depth.h"

namespace vantory {
namespace {

// A whole number of seconds, or nothing.
std::optional<std::chrono::seconds> wholeSeconds(const QByteArray& text) {
  const QByteArray trimmed = text.trimmed();
  // At most nine digits, so the value always fits. A negative or non-numeric value, such as an
  // HTTP date, yields nothing and the caller uses its default.
  if (trimmed.isEmpty() || trimmed.size() > 9) return std::nullopt;
  for (const char c : trimmed) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::chrono::seconds(trimmed.toLongLong());
}

}  // namespace

ApiClient::ApiClient(QNetworkAccessManager& http, TextSource serverUrl, TextSource deviceId,
                     QString appVersion)
    : http_(http),
      serverUrl_(std::move(serverUrl)),
      deviceId_(std::move(deviceId)),
      appVersion_(std::move(appVersion)) {}

QUrl ApiClient::uri(const QString& path) const {
  static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
  QString base = serverUrl_ ? serverUrl_() : QString();
  base.remove(trailingSlashes);
  return QUrl(base + path);
}

std::vector<ApiClient::Header> ApiClient::headers(bool withBody, const std::optional<QString>& token) const {
  std::vector<Header> out;
  // The device id and version go out on every request, signed in or not. A missing device-id
  // source sends an empty value.
  out.emplace_back("X-Device-Id", (deviceId_ ? deviceId_() : QString()).toUtf8());
  out.emplace_back("X-App-Version", appVersion_.toUtf8());
  out.emplace_back("Accept", "application/json");
  // Content-Type appears only when a body goes out, so a DELETE without a body sends none.
  if (withBody) out.emplace_back("Content-Type", "application/json");
  if (token) out.emplace_back("Authorization", "Bearer " + token->toUtf8());
  return out;
}

QCoro::Task<Json> ApiClient::get(QString path, std::optional<QString> token) {
  return send("GET", std::move(path), std::nullopt, std::move(token), timeout_);
}

QCoro::Task<Json> ApiClient::post(QString path, Json body, std::optional<QString> token) {
  return send("POST", std::move(path), QByteArray::fromStdString(body.dump()), std::move(token), timeout_);
}

QCoro::Task<Json> ApiClient::put(QString path, Json body, QString token) {
  return send("PUT", std::move(path), QByteArray::fromStdString(body.dump()), std::move(token), timeout_);
}

QCoro::Task<Json> ApiClient::patch(QString path, Json body, QString token) {
  return send("PATCH", std::move(path), QByteArray::fromStdString(body.dump()), std::move(token), timeout_);
}

QCoro::Task<Json> ApiClient::del(QString path, QString token, std::optional<Json> body,
                                 std::optional<std::chrono::milliseconds> within) {
  std::optional<QByteArray> bytes;
  if (body) bytes = QByteArray::fromStdString(body->dump());
  // An explicit `within` replaces the client's time-out for this request only, for example 3000 ms
  // instead of 20000.
  return send("DELETE", std::move(path), std::move(bytes), std::move(token), within.value_or(timeout_));
}

std::unique_ptr<ApiCall> ApiClient::startPost(QString path, QByteArray jsonBody,
                                              std::optional<QString> token) {
  // The text is sent unchanged. Because a body is always present, even an empty one, the request
  // always carries Content-Type.
  return start("POST", path, jsonBody, token, timeout_);
}

std::unique_ptr<ApiCall> ApiClient::start(const QByteArray& method, const QString& path,
                                          const std::optional<QByteArray>& body,
                                          const std::optional<QString>& token,
                                          std::chrono::milliseconds timeout) {
  QNetworkRequest request(uri(path));
  for (const auto& [name, value] : headers(body.has_value(), token)) request.setRawHeader(name, value);
  // One answer per request: no cookies, no caching, no redirects. Qt would follow a redirect to any
  // host with the same headers, bearer token included; the answer is the server's own or a failure.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  // From here on the ApiCall owns the reply and schedules its deletion.
  QNetworkReply* raw =
      body ? http_.sendCustomRequest(request, method, *body) : http_.sendCustomRequest(request, method);
  return std::make_unique<ApiCall>(raw, timeout);
}

QCoro::Task<Json> ApiClient::send(QByteArray method, QString path, std::optional<QByteArray> body,
                                  std::optional<QString> token, std::chrono::milliseconds timeout) {
  // The call lives until the coroutine ends. If the awaiting task is destroyed first, the
  // destructor aborts the reply.
  const std::unique_ptr<ApiCall> call = start(method, path, body, token, timeout);
  const QByteArray bytes = co_await call->answer();
  co_return decodeSuccess(bytes);
}

ApiCall::ApiCall(QNetworkReply* reply, std::chrono::milliseconds timeout) : reply_(reply), timeout_(timeout) {
  // 1. The complete response within the time-out, or the request is cut off.
  timer_.setSingleShot(true);
  // The reply is the context object, so the lambda stops firing once the reply is gone. The abort
  // makes the reply finish, which lets answer() report the time-out.
  connect(&timer_, &QTimer::timeout, reply, [this] {
    timedOut_ = true;
    if (reply_) reply_->abort();
  });
  // sent() also turns true on finishing, so untilSent() ends even if the progress never reaches
  // its total.
  connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 done, qint64 total) {
    if (done >= total) sent_ = true;
    Q_EMIT progressed();
  });
  connect(reply, &QNetworkReply::finished, this, [this] {
    finished_ = true;
    timer_.stop();
    Q_EMIT progressed();
  });
  // A reply already finished at construction starts no timer, and answer() reads it without
  // waiting.
  finished_ = reply->isFinished();
  if (!finished_) timer_.start(timeout_);
}

ApiCall::~ApiCall() {
  if (!reply_) return;
  // Disconnecting first keeps the lambdas, which capture this, from running after destruction.
  // deleteLater leaves the actual deletion to the event loop.
  reply_->disconnect(this);
  if (!finished_) reply_->abort();
  reply_->deleteLater();
}

QCoro::Task<> ApiCall::untilSent() {
  // The guard ends the wait instead of touching freed state if the call is destroyed between
  // signals.
  QPointer<ApiCall> self(this);
  while (self && !sent()) co_await qCoro(this, &ApiCall::progressed);
}

QCoro::Task<QByteArray> ApiCall::answer() {
  QPointer<ApiCall> self(this);
  while (self && !finished_) co_await qCoro(this, &ApiCall::progressed);
  // A call destroyed while waiting, or a reply already deleted, counts as cut off.
  if (!self || !reply_) throw Unreachable("the request was cut off");
  QNetworkReply* raw = reply_.data();

  // 2. No HTTP answer at all: unreachable (socket, connection, time-out and TLS failures alike).
  const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = raw->error();
  // Qt's error codes below 200 are connection and proxy failures. Codes from 200 up come with an
  // HTTP status and are judged by it below.
  const bool transportFailure = error != QNetworkReply::NoError && static_cast<int>(error) < 200;
  // The time-out is checked first because the abort it caused shows up as a cancellation error.
  // The message uses whole seconds, so 3000 ms reads "3 seconds".
  if (timedOut_)
    throw Unreachable("no answer within " + std::to_string(timeout_.count() / 1000) + " seconds");
  if (!statusAttribute.isValid() || transportFailure) throw Unreachable(raw->errorString().toStdString());

  const int status = statusAttribute.toInt();
  QByteArray bytes = raw->readAll();
  // 3. HTTP failures.
  if (status < 200 || status > 299) ApiClient::throwError(status, bytes, raw->rawHeader("retry-after"));
  co_return bytes;
}

Json ApiClient::decodeSuccess(const QByteArray& body) {
  // An empty 2xx body, such as a 204, decodes as an empty object.
  if (body.isEmpty()) return Json::object();
  Json value =
      parseJsonWithin<Json>(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  // A non-object top level is wrapped so callers always get an object: [1,2] becomes
  // {"items":[1,2]}.
  if (value.is_object()) return value;
  Json wrapped = Json::object();
  wrapped["items"] = std::move(value);
  return wrapped;
}

void ApiClient::throwError(int status, const QByteArray& body, const QByteArray& retryAfter) {
  // 1. A body that is not a JSON object (or nests too deep) counts as absent.
  Json parsed =
      parseJsonWithin<Json>(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), false);
  const bool hasBody = !parsed.is_discarded() && parsed.is_object();
  const auto text = [&](const char* key) -> std::optional<std::string> {
    if (!hasBody) return std::nullopt;
    const auto it = parsed.find(key);
    if (it == parsed.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  // 2. The message and the code.
  const std::string message = text("message").value_or(std::string());
  const std::optional<std::string> code = text("error");
  const auto is = [&](const char* expected) { return code && *code == expected; };
  // 3. The first rule that matches.
  if (status == 401) {
    if (is("invalid_credentials")) throw InvalidCredentials();
    throw Unauthenticated();
  }
  // A ban without a "reason" string uses the message instead, which may be empty.
  if (status == 403 && is("banned")) throw Banned(text("reason").value_or(message));
  if (status == 403 && is("must_change_password")) throw MustChangePassword();
  if (status == 403 && is("wrong_password")) throw WrongPassword();
  // Every 400 is Invalid whatever its code.
  if (status == 400) throw Invalid(message);
  if (status == 409 && is("username_taken")) throw UsernameTaken();
  if (status == 413) throw TooLarge();
  if (status == 426) throw UpgradeRequired();
  if (status == 429) throw RateLimited(wholeSeconds(retryAfter).value_or(std::chrono::seconds(60)));
  throw ServerError(status);
}

}  // namespace vantory
