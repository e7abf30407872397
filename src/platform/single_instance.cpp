#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <cstdio>

namespace vantory {
namespace {

constexpr char kForward[] = "forward\n";

QString defaultLockFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder;
}

}  // namespace

SingleInstance::SingleInstance(const QString& databasePath, QString lockFolder, QObject* parent)
    : QObject(parent),
      key_(keyFor(databasePath)),
      lockFolder_(lockFolder.isEmpty() ? defaultLockFolder() : lockFolder) {
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() {
  server_.close();
}

QString SingleInstance::keyFor(const QString& databasePath) {
  // The same file reached by another path (relative, through a link) is still the same database.
  const QFileInfo info(databasePath);
  QString canonical = info.canonicalFilePath();
  if (canonical.isEmpty()) {
    // Not made yet: the folder may exist already.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    canonical = folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
  }
  const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("vantory-") + QString::fromLatin1(digest.toHex().left(24));
}

bool SingleInstance::claim() {
  if (!lock()) return false;
  listen();
  return true;
}

bool SingleInstance::lock() {
  lock_ = std::make_unique<QLockFile>(lockFolder_ + QLatin1Char('/') + key_ + QStringLiteral(".lock"));
  // A lock left by a program that died is taken over (QLockFile checks whether its process lives).
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    const QLockFile::LockError error = lock_->error();
    lock_.reset();
    if (error == QLockFile::LockFailedError) return false;
    std::fprintf(stderr, "vantory: no single-instance lock can be made in %s; running without one\n",
                 qPrintable(lockFolder_));
    return true;
  }
  return true;
}

void SingleInstance::listen() {
  if (lock_ == nullptr) return;  // running unguarded
  // Holding the lock, any socket of that name is a leftover of a program that crashed.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(key_)) {
    QLocalServer::removeServer(key_);
    server_.listen(key_);
  }
}

bool SingleInstance::askForward(int waitMs) {
  QLocalSocket socket;
  socket.connectToServer(key_);
  if (!socket.waitForConnected(waitMs)) return false;
  socket.write(kForward);
  if (!socket.waitForBytesWritten(waitMs)) return false;
  // The running program closes the connection once it has taken the request.
  socket.waitForDisconnected(waitMs);
  return true;
}

void SingleInstance::onConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket = QPointer<QLocalSocket>(socket)] {
      if (!socket || !socket->canReadLine()) return;
      const QByteArray line = socket->readLine();
      socket->disconnectFromServer();
      if (line == kForward) Q_EMIT forwardRequested();
    });
  }
}

}  // namespace vantory
