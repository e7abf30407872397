#include "data/services/updater.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <memory>
#include <optional>
#include <utility>

#include "data/logging.h"
#include "data/services/update_check.h"
#include "platform/update_installer.h"

namespace vantory {
namespace {

struct DownloadReplyDeleter {
  void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Cuts the chunk handler off the reply when the download's frame ends, however it ends.
struct ChunkHandlerGuard {
  QMetaObject::Connection connection;
  ~ChunkHandlerGuard() { QObject::disconnect(connection); }
};

// The download as it streams in: the file, the running digest and size, and the first failure.
struct UpdateDownload {
  QFile file;
  QCryptographicHash digest{QCryptographicHash::Sha256};
  qint64 total = 0;
  std::optional<int> status;
  std::optional<std::string> failure;
};

// The version names the file; it must not be able to name a place outside the download folder.
bool safeVersion(const QString& version) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z.+~_-]{0,63}$"));
  return pattern.match(version).hasMatch() && !version.contains(QLatin1String(".."));
}

}  // namespace

Updater::Updater(QNetworkAccessManager& http, QString tempFolder, UpdateInstaller& installer,
                 std::function<void()> exit)
    : http_(http), tempFolder_(std::move(tempFolder)), installer_(installer), exit_(std::move(exit)) {}

QString Updater::folder() const {
  return QDir(tempFolder_).filePath(QStringLiteral("Vantory-update"));
}

QCoro::Task<void> Updater::run(const UpdateCheck& check, Progress progress) {
  // 1. The offer as it stands now; a later check cannot change it under the download.
  if (!check.version() || !check.url() || !check.sha256() || !check.size() ||
      !allowedUpdateUrl(*check.url()) || !safeVersion(*check.version())) {
    throw UpdateFailed("no update offered");
  }
  const QString version = *check.version();
  const QUrl url(*check.url());
  const QString sha256 = *check.sha256();
  const qint64 size = *check.size();

  // 2. The target file in its own folder under the temporary folder.
  const QString dir = folder();
  if (!QDir().mkpath(dir)) throw UpdateFailed("the temporary folder could not be made");
  const QString target = QDir(dir).absoluteFilePath(installer_.fileName(version));

  // 3. and 4. The answer, streamed into the file and the digest chunk by chunk.
  QNetworkRequest request(url);
  // A redirect may lead to another https host (a mirror), never from https down to http; the digest
  // decides whether the file is the announced one.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setTransferTimeout(static_cast<int>(kStallTimeout.count()));
  const std::unique_ptr<QNetworkReply, DownloadReplyDeleter> reply(http_.get(request));
  QNetworkReply* raw = reply.get();
  UpdateDownload download;
  download.file.setFileName(target);

  const auto take = [&download, raw, &progress, size, target] {
    if (!download.status) {
      const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      if (!status.isValid()) return;
      download.status = status.toInt();
      if (*download.status == 200) {
        if (!download.file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
          qCWarning(lcUpdates) << "update: cannot write" << target << download.file.errorString();
          download.failure = "the download stopped";
          raw->abort();
          return;
        }
        if (progress) progress(0.0);
      }
    }
    // An aborted reply is closed and has nothing more to give.
    if (!raw->isOpen()) return;
    if (*download.status != 200 || download.failure) {
      (void)raw->readAll();  // read and discarded
      return;
    }
    while (raw->bytesAvailable() > 0) {
      const QByteArray chunk = raw->read(64 * 1024);
      download.total += chunk.size();
      if (download.total > size) {
        download.failure = "larger than announced";
        raw->abort();
        return;
      }
      if (download.file.write(chunk) != chunk.size()) {
        qCWarning(lcUpdates) << "update: cannot write" << target << download.file.errorString();
        download.failure = "the download stopped";
        raw->abort();
        return;
      }
      download.digest.addData(chunk);
      if (progress) progress(static_cast<double>(download.total) / static_cast<double>(size));
    }
  };
  ChunkHandlerGuard handler{QObject::connect(raw, &QNetworkReply::readyRead, raw, take)};
  if (!raw->isFinished()) co_await raw;
  QObject::disconnect(handler.connection);
  take();

  // Step 6: what failed during the download leaves no file behind.
  const auto discard = [&download] {
    download.file.close();
    if (QFile::exists(download.file.fileName())) QFile::remove(download.file.fileName());
  };
  if (!download.status) {
    qCInfo(lcUpdates) << "update: no answer:" << raw->errorString();
    discard();
    throw UpdateFailed("the download stopped");
  }
  if (*download.status != 200) {
    discard();
    throw UpdateFailed("the server answered " + std::to_string(*download.status));
  }
  if (download.failure) {
    discard();
    throw UpdateFailed(*download.failure);
  }
  if (raw->error() != QNetworkReply::NoError) {
    qCInfo(lcUpdates) << "update: the download stopped:" << raw->errorString();
    discard();
    throw UpdateFailed("the download stopped");
  }

  // 5. Size and digest decide; only then does the installer get the file.
  const bool flushed = download.file.flush();
  download.file.close();
  const QString actual = QString::fromLatin1(download.digest.result().toHex());
  if (!flushed || download.total != size || actual != sha256) {
    qCWarning(lcUpdates) << "update: the file does not match:" << download.total << "of" << size << "bytes";
    discard();
    throw UpdateFailed("the file does not match");
  }
  const QString refused = installer_.start(target);
  if (!refused.isEmpty()) {
    qCWarning(lcUpdates) << "update: the installer could not be started:" << refused;
    discard();
    throw UpdateFailed("the installer could not be started: " + refused.toStdString());
  }
  qCInfo(lcUpdates) << "update: installing" << version;
  if (exit_) exit_();
}

}  // namespace vantory
