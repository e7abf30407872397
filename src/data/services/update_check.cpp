/*
 * Decides whether a fetched JSON manifest becomes an update offer and keeps that offer on an
 * UpdateCheck object. start runs check at once and then on a repeating timer. check awaits the
 * injected fetcher, passes the JSON through accept, and hands the result, or nothing, to apply.
 * apply stores the offer fields and emits changed only when the offer appears, disappears or moves
 * to another version or url. fetchManifest is the network fetcher: one GET with a deadline for the
 * whole answer, a size cap and no redirects.
 */
#include "data/services/update_check.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringList>
#include <limits>
#include <stdexcept>
#include <utility>

#include "data/logging.h"
#include "domain/json_depth.h"

namespace vantory {
namespace {

// The number a version part stands for: its leading digits, 0 when there are none.
qint64 partValue(const QString& part) {
  qint64 value = 0;
  for (const QChar c : part) {
    // Reading stops at the first non-digit, so "12rc3" gives 12 and "rc1" gives 0.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    // Absurdly long parts saturate rather than wrap around.
    if (value > (std::numeric_limits<qint64>::max() - 9) / 10) return std::numeric_limits<qint64>::max();
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

// deleteLater defers the deletion until control returns to the event loop.
struct ManifestReplyDeleter {
  void operator()(QObject* object) const { object->deleteLater(); }
};

// This is used both as the transfer timeout between bytes and as the deadline for the whole
// answer.
constexpr std::chrono::milliseconds kFeedTimeout{20000};
// A manifest is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxManifestBytes = 1 << 20;

}  // namespace

bool isNewerVersion(const QString& version, const QString& current) {
  const QStringList a = version.split(QLatin1Char('.'));
  const QStringList b = current.split(QLatin1Char('.'));
  // For example, "1.10" against "1.9" compares 1 with 1, then 10 with 9, so it is newer. "1.2"
  // against "1.2.0" pads the shorter list with 0 and ends equal, so it is not newer.
  const auto length = std::max(a.size(), b.size());
  for (qsizetype i = 0; i < length; ++i) {
    const qint64 x = i < a.size() ? partValue(a[i]) : 0;
    const qint64 y = i < b.size() ? partValue(b[i]) : 0;
    if (x != y) return x > y;
  }
  return false;
}

bool allowedUpdateUrl(const QString& address) {
  // An address that fails strict parsing is refused.
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme();
  const QString host = url.host();
  // Any https host passes; plain http passes only for the two loopback names, compared exactly.
  if (scheme == QLatin1String("https")) return !host.isEmpty();
  return scheme == QLatin1String("http") &&
         (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1"));
}

UpdateCheck::UpdateCheck(Fetcher fetcher, QString currentVersion, QObject* parent)
    : QObject(parent), fetcher_(std::move(fetcher)), currentVersion_(std::move(currentVersion)) {}

UpdateCheck::~UpdateCheck() = default;

bool UpdateCheck::isNewerVersion(const QString& version) const {
  return vantory::isNewerVersion(version, currentVersion_);
}

bool UpdateCheck::allowedUpdateUrl(const QString& address) {
  return vantory::allowedUpdateUrl(address);
}

void UpdateCheck::start() {
  (void)check();
  // Each start checks again, but the timer is made only once; after dispose, a later start makes a
  // new one.
  if (timer_ != nullptr) return;
  timer_ = new QTimer(this);
  timer_->setInterval(kInterval);
  connect(timer_, &QTimer::timeout, this, [this] { (void)check(); });
  timer_->start();
}

void UpdateCheck::dispose() {
  // Deleting the child timer also stops it and drops its timeout connection.
  delete timer_;
  timer_ = nullptr;
}

QCoro::Task<void> UpdateCheck::check() {
  // The object may be destroyed while the fetch is pending; the guard is then null, and the
  // coroutine returns without touching members.
  QPointer<UpdateCheck> self(this);
  std::optional<Manifest> manifest;
  try {
    const Json fetched = co_await fetcher_();
    if (self == nullptr) co_return;
    manifest = accept(fetched);
    if (!manifest) qCInfo(lcUpdates) << "update: the manifest offers nothing";
  } catch (const std::exception& e) {
    // A failed fetch leaves manifest empty, so apply withdraws any current offer.
    qCInfo(lcUpdates) << "update: check failed:" << e.what();
  }
  if (self == nullptr) co_return;
  apply(manifest);
}

std::optional<UpdateCheck::Manifest> UpdateCheck::accept(const Json& manifest) const {
  if (!manifest.is_object()) return std::nullopt;
  // Reads a string field; a missing key or a non-string value counts as absent.
  const auto text = [&manifest](const char* key) -> std::optional<QString> {
    const auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  const std::optional<QString> version = text("version");
  const std::optional<QString> url = text("url");
  const std::optional<QString> sha256 = text("sha256");
  const auto size = manifest.find("size");
  // notes is the only optional field; the type of size is checked below.
  if (!version || !url || !sha256 || size == manifest.end()) return std::nullopt;
  if (!vantory::allowedUpdateUrl(*url)) return std::nullopt;
  // Only exactly 64 lowercase hex digits pass, so an uppercase digest is refused.
  static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
  if (!digest.match(*sha256).hasMatch()) return std::nullopt;
  std::int64_t bytes = 0;
  // A size may arrive as an unsigned or a signed JSON integer. An unsigned value above the int64
  // maximum, a fractional number or a non-number is refused.
  if (size->is_number_unsigned()) {
    const auto value = size->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    bytes = static_cast<std::int64_t>(value);
  } else if (size->is_number_integer()) {
    bytes = size->get<std::int64_t>();
  } else {
    return std::nullopt;
  }
  // Zero and negative sizes are refused.
  if (bytes < 1) return std::nullopt;
  if (!isNewerVersion(*version)) return std::nullopt;
  return Manifest{.version = *version,
                  .url = *url,
                  .sha256 = *sha256,
                  .size = bytes,
                  .notes = text("notes").value_or(QString())};
}

void UpdateCheck::apply(const std::optional<Manifest>& manifest) {
  // With no offer before and none now, nothing changes and no signal is emitted.
  if (!manifest && !version_) return;
  // A manifest with the same version and url as the stored offer keeps the stored fields and emits
  // nothing, so a periodic check that finds the same offer stays silent.
  if (manifest && version_ && manifest->version == *version_ && url_ && manifest->url == *url_) return;
  if (manifest) {
    version_ = manifest->version;
    url_ = manifest->url;
    sha256_ = manifest->sha256;
    size_ = manifest->size;
    notes_ = manifest->notes;
  } else {
    version_.reset();
    url_.reset();
    sha256_.reset();
    size_.reset();
    notes_.clear();
  }
  Q_EMIT changed();
}

namespace {

QCoro::Task<Json> fetchManifest(QNetworkAccessManager& http, QUrl feed) {
  QNetworkRequest request(feed);
  // The manifest is the maker's own answer from the feed host, never one a redirect points to.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // AlwaysNetwork bypasses the HTTP cache, so each check sees the feed's current manifest.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setRawHeader("Accept", "application/json");
  request.setTransferTimeout(static_cast<int>(kFeedTimeout.count()));
  const std::unique_ptr<QNetworkReply, ManifestReplyDeleter> reply(http.get(request));
  // The whole answer within the 20 seconds, not only 20 seconds between bytes.
  QTimer deadline;
  deadline.setSingleShot(true);
  QNetworkReply* raw = reply.get();
  // Aborting at the deadline makes the reply finish, so the await below ends with an error instead
  // of waiting on.
  QObject::connect(&deadline, &QTimer::timeout, raw, [raw] { raw->abort(); });
  deadline.start(kFeedTimeout);
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw](qint64 received, qint64) {
    // Above one mebibyte received, the transfer is aborted and the reply fails below.
    if (received > kMaxManifestBytes) raw->abort();
  });
  // A reply that has already finished is not awaited.
  if (!raw->isFinished()) co_await raw;
  const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status means no HTTP answer arrived, as after a network failure or an abort before the
  // headers.
  if (!status.isValid()) {
    throw std::runtime_error("update feed unreachable: " + raw->errorString().toStdString());
  }
  // The status is checked before the error, so a 404, which Qt also reports as an error, fails
  // with its code.
  if (status.toInt() != 200) throw std::runtime_error("update feed " + std::to_string(status.toInt()));
  // A 200 answer aborted by the deadline or by the size cap ends here.
  if (raw->error() != QNetworkReply::NoError) {
    throw std::runtime_error("update feed cut off: " + raw->errorString().toStdString());
  }
  const QByteArray body = raw->readAll();
  Json value =
      parseJsonWithin<Json>(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!value.is_object()) throw std::runtime_error("update feed: not a JSON object");
  co_return value;
}

}  // namespace

UpdateCheck::Fetcher updateFeedFetcher(QNetworkAccessManager& http, QUrl feed) {
  // The manager is captured by reference and must outlive the fetcher; the feed url is copied.
  return [&http, feed] { return fetchManifest(http, feed); };
}

}  // namespace vantory
