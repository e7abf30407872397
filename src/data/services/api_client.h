#pragma once

// The one HTTP client of the account and sync server: address building, the header set,
// one 20-second time-out, JSON decoding, and the closed family of typed errors every failure maps to.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "domain/records.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace vantory {

// Every failure ApiClient reports is one of these subclasses. The text of `what()` is a short
// English description for logs and the console program; screens branch on the class.
class ApiError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The request never got an HTTP answer (network, TLS or time-out failure).
class Unreachable : public ApiError {
 public:
  explicit Unreachable(const std::string& detail = {})
      : ApiError(detail.empty() ? "the server could not be reached"
                                : "the server could not be reached: " + detail) {}
};

// Any HTTP failure not listed below (5xx, 404, unexpected 403 or 409 codes).
class ServerError : public ApiError {
 public:
  explicit ServerError(int status = 0)
      : ApiError("the server answered with an error (HTTP " + std::to_string(status) + ")"),
        status_(status) {}
  [[nodiscard]] int status() const { return status_; }

 private:
  int status_;
};

// HTTP 429: how long the server asks the client to wait.
class RateLimited : public ApiError {
 public:
  explicit RateLimited(std::chrono::seconds retryAfter)
      : ApiError("the server asks to wait " + std::to_string(retryAfter.count()) + " s"),
        retryAfter_(retryAfter) {}
  [[nodiscard]] std::chrono::seconds retryAfter() const { return retryAfter_; }

 private:
  std::chrono::seconds retryAfter_;
};

// HTTP 426: this application version is no longer accepted.
class UpgradeRequired : public ApiError {
 public:
  UpgradeRequired()
      : ApiError("this version of Vantory is no longer accepted by the server; please update") {}
};

// HTTP 413: the request body was too large.
class TooLarge : public ApiError {
 public:
  TooLarge() : ApiError("the request was too large for the server") {}
};

// HTTP 409 "username_taken".
class UsernameTaken : public ApiError {
 public:
  UsernameTaken() : ApiError("that user name is taken") {}
};

// HTTP 400: the server's human-readable message, shown as is.
class Invalid : public ApiError {
 public:
  explicit Invalid(std::string message)
      : ApiError(message.empty() ? "the server refused the request" : message),
        message_(std::move(message)) {}
  [[nodiscard]] const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// HTTP 403 "wrong_password": a password given to confirm an operation was wrong.
class WrongPassword : public ApiError {
 public:
  WrongPassword() : ApiError("the password is wrong") {}
};

// HTTP 403 "must_change_password".
class MustChangePassword : public ApiError {
 public:
  MustChangePassword() : ApiError("the password must be changed first") {}
};

// HTTP 403 "banned": the reason is shown on the lock screen.
class Banned : public ApiError {
 public:
  explicit Banned(std::string reason) : ApiError("banned: " + reason), reason_(std::move(reason)) {}
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// HTTP 401 other than bad credentials: the session token is no longer valid.
class Unauthenticated : public ApiError {
 public:
  Unauthenticated() : ApiError("the session has ended; log in again") {}
};

// HTTP 401 "invalid_credentials": wrong user name or password at log-in.
class InvalidCredentials : public ApiError {
 public:
  InvalidCredentials() : ApiError("wrong user name or password") {}
};

// One request under way: started when made, its answer taken later, so a caller can prepare its next
// request while this one travels. The time-out runs from the start. Dropping it unanswered cuts the
// request off.
class ApiCall : public QObject {
  Q_OBJECT

 public:
  ApiCall(QNetworkReply* reply, std::chrono::milliseconds timeout);
  ~ApiCall() override;

  // The whole body has gone out, or the request has ended (answered, failed or cut off).
  [[nodiscard]] bool sent() const { return sent_ || finished_; }
  // Returns once sent() holds; never throws.
  QCoro::Task<> untilSent();
  // The body of a 2xx answer; throws the ApiError of any other outcome (see ApiClient::send).
  QCoro::Task<QByteArray> answer();

 Q_SIGNALS:
  // The body went out further, or the request ended.
  void progressed();

 private:
  QPointer<QNetworkReply> reply_;
  QTimer timer_;
  std::chrono::milliseconds timeout_;
  bool timedOut_ = false;
  bool sent_ = false;
  bool finished_ = false;
};

class ApiClient {
 public:
  using TextSource = std::function<QString()>;
  using Header = std::pair<QByteArray, QByteArray>;
  static constexpr std::chrono::milliseconds kTimeout{20000};
  // Ending the server session and withdrawing the push token each wait at most this long, so an
  // unreachable server never holds up a log-out by more than a few seconds.
  static constexpr std::chrono::milliseconds kLogOutTimeout{3000};

  // `serverUrl` and `deviceId` are called on every request; `appVersion` is the build's version.
  ApiClient(QNetworkAccessManager& http, TextSource serverUrl, TextSource deviceId, QString appVersion);

  QCoro::Task<Json> get(QString path, std::optional<QString> token = std::nullopt);
  QCoro::Task<Json> post(QString path, Json body, std::optional<QString> token = std::nullopt);
  QCoro::Task<Json> put(QString path, Json body, QString token);
  QCoro::Task<Json> patch(QString path, Json body, QString token);
  // `within` replaces the time-out for this one request (kLogOutTimeout for the steps of a log-out).
  QCoro::Task<Json> del(QString path, QString token, std::optional<Json> body = std::nullopt,
                        std::optional<std::chrono::milliseconds> within = std::nullopt);

  // POST with a body already written as JSON text: the call under way, for a caller that awaits its
  // answer later and reads the answer's text itself.
  [[nodiscard]] std::unique_ptr<ApiCall> startPost(QString path, QByteArray jsonBody,
                                                   std::optional<QString> token = std::nullopt);

  // `_uri`: the server address without trailing "/" followed by `path`.
  [[nodiscard]] QUrl uri(const QString& path) const;
  // `_headers`, in order: X-Device-Id, X-App-Version, Accept, Content-Type (with a body),
  // Authorization (with a token).
  [[nodiscard]] std::vector<Header> headers(bool withBody, const std::optional<QString>& token) const;
  // `_error`: throws the ApiError for a status outside 2xx with this body and "retry-after" value.
  [[noreturn]] static void throwError(int status, const QByteArray& body, const QByteArray& retryAfter);
  // `_send` step 4 and 5: the decoded JSON object of a 2xx answer. Throws Json::parse_error, also for
  // a body nested deeper than the shared limit.
  static Json decodeSuccess(const QByteArray& body);

  // Tests shorten the time-out; the program keeps 20 seconds.
  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  [[nodiscard]] const QString& appVersion() const { return appVersion_; }

 private:
  QCoro::Task<Json> send(QByteArray method, QString path, std::optional<QByteArray> body,
                         std::optional<QString> token, std::chrono::milliseconds timeout);
  std::unique_ptr<ApiCall> start(const QByteArray& method, const QString& path,
                                 const std::optional<QByteArray>& body, const std::optional<QString>& token,
                                 std::chrono::milliseconds timeout);

  QNetworkAccessManager& http_;
  TextSource serverUrl_;
  TextSource deviceId_;
  QString appVersion_;
  std::chrono::milliseconds timeout_ = kTimeout;
};

}  // namespace vantory
