#pragma once

// Whether the maker offers a newer version: a small JSON manifest read at start and every six hours.
// Only a manifest that names a newer version with a well-formed download becomes an offer; anything
// else (a failed fetch included) withdraws the offer. Observers hear of a change only.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "domain/records.h"

class QNetworkAccessManager;

namespace vantory {

// Whether `version` is newer than `current`: both split at "."; each part read as the digits before
// its first non-digit (0 when none); compared part by part, a missing part counting 0.
bool isNewerVersion(const QString& version, const QString& current);

// Whether a download may come from `address`: https with a host, or plain http to localhost or
// 127.0.0.1.
bool allowedUpdateUrl(const QString& address);

class UpdateCheck : public QObject {
  Q_OBJECT

 public:
  using Fetcher = std::function<QCoro::Task<Json>()>;
  static constexpr std::chrono::seconds kInterval{21600};

  UpdateCheck(Fetcher fetcher, QString currentVersion, QObject* parent = nullptr);
  ~UpdateCheck() override;

  // Checks now and, unless it already runs, starts the six-hour timer.
  void start();
  // Fetches and evaluates the manifest. Never fails: a failure only withdraws the offer.
  QCoro::Task<void> check();
  // Stops the timer.
  void dispose();

  [[nodiscard]] bool isNewerVersion(const QString& version) const;
  [[nodiscard]] static bool allowedUpdateUrl(const QString& address);

  [[nodiscard]] const QString& currentVersion() const { return currentVersion_; }
  [[nodiscard]] bool timerRunning() const { return timer_ != nullptr && timer_->isActive(); }
  // The offer; no offer while `version` is absent.
  [[nodiscard]] bool hasOffer() const { return version_.has_value(); }
  [[nodiscard]] const std::optional<QString>& version() const { return version_; }
  [[nodiscard]] const std::optional<QString>& url() const { return url_; }
  [[nodiscard]] const std::optional<QString>& sha256() const { return sha256_; }
  [[nodiscard]] const std::optional<std::int64_t>& size() const { return size_; }
  [[nodiscard]] const QString& notes() const { return notes_; }

 Q_SIGNALS:
  void changed();

 private:
  struct Manifest {
    QString version;
    QString url;
    QString sha256;
    std::int64_t size = 0;
    QString notes;
  };
  // The manifest when it is acceptable as an offer.
  [[nodiscard]] std::optional<Manifest> accept(const Json& manifest) const;
  void apply(const std::optional<Manifest>& manifest);

  Fetcher fetcher_;
  QString currentVersion_;
  QTimer* timer_ = nullptr;  // a child, made by the first start
  std::optional<QString> version_;
  std::optional<QString> url_;
  std::optional<QString> sha256_;
  std::optional<std::int64_t> size_;
  QString notes_;
};

// The manifest fetch start-up wires in: GET `feed`, waiting at most 20 seconds; a 200 answer gives
// its JSON object, any other status fails with "update feed " and the status code.
UpdateCheck::Fetcher updateFeedFetcher(QNetworkAccessManager& http, QUrl feed);

}  // namespace vantory
