/*
 * Reads, writes and removes text secrets in the system keyring through QtKeychain jobs, awaited as
 * coroutines. Each operation builds a job with makeJob for the store's service name and the key,
 * then starts it and waits for its finished signal through run. Afterwards it checks the job's
 * error. An entry that is absent reads as nothing, and removing an absent entry is not a failure.
 * Any other error throws SecureStoreUnavailable with a message built by unavailable, and
 * serviceFor gives each database file other than the default its own service name.
 */
#include "platform/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLibrary>
#include <memory>

namespace vantory {
namespace {

// Deleter for jobs that hands them to deleteLater, so deletion waits for the event loop instead of
// happening at once.
struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

template <class JobType>
std::unique_ptr<JobType, DeleteLater> makeJob(const QString& service, const QString& key) {
  std::unique_ptr<JobType, DeleteLater> job(new JobType(service));
  // Auto-delete is off because the unique_ptr owns the job, and its error and data are read after
  // it has finished.
  job->setAutoDelete(false);
  // A keyring or nothing: never a plain settings file.
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

// Ends when the job emits finished; callers read the outcome from the job itself.
QCoro::Task<> run(QKeychain::Job* job) {
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
}

constexpr const char* kNoStorage = "No secure storage for the session token: ";
constexpr const char* kNoStorageAdvice =
    "Vantory keeps the token only in the system keyring; unlock or start it and try again.";

// `lead` says what failed, `why` the keyring's reason follows, then `advice`.
[[noreturn]] void unavailable(const QKeychain::Job& job, const char* lead = kNoStorage,
                              const char* advice = kNoStorageAdvice) {
  std::string why;
  // Maps the job's error kind to a reason; every other code gets the generic wording.
  switch (job.error()) {
    case QKeychain::NoBackendAvailable:
      why = "no Secret Service (such as GNOME Keyring or KWallet) answers on the session bus";
      break;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
      why = "the keyring refused access (it may be locked)";
      break;
    default:
      why = "no keyring answered (no Secret Service on the session bus, or it failed)";
      break;
  }
  // The keyring's own error text is appended in parentheses only when it is non-empty.
  const std::string detail = job.errorString().toStdString();
  throw SecureStoreUnavailable(lead + why + (detail.empty() ? std::string() : " (" + detail + ")") + ". " +
                               advice);
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : service_(std::move(service)) {}

QString KeychainSecureStore::serviceFor(const QString& databasePath, const QString& defaultPath) {
  const QString path = QFileInfo(databasePath).absoluteFilePath();
  // Both sides are made absolute, so two relative spellings of the default file still get the
  // plain name.
  if (path == QFileInfo(defaultPath).absoluteFilePath()) return QStringLiteral("Vantory");
  // Another file gets "Vantory (", then the first 16 hex digits of the SHA-256 of its UTF-8
  // absolute path, then ")".
  const QByteArray digest =
      QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return QStringLiteral("Vantory (") + QString::fromLatin1(digest) + QLatin1Char(')');
}

void KeychainSecureStore::prepare() {
#if defined(__linux__)
  // The library QtKeychain's Secret Service back end opens at its first job; kept loaded, so that
  // the job finds it loaded.
  static QLibrary secretService(QStringLiteral("secret-1"), 0);
  (void)secretService.load();
#endif
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
  co_await run(job.get());
  // A missing entry is not an error; it reads as no value.
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) unavailable(*job);
  co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
  auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
  job->setTextData(value);
  co_await run(job.get());
  if (job->error() != QKeychain::NoError) unavailable(*job);
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
  co_await run(job.get());
  // Removing an entry that is already absent counts as success.
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
    unavailable(*job, "The session token could not be removed from the system keyring: ",
                "It is removed the next time Vantory starts with the keyring answering.");
  }
}

}  // namespace vantory
