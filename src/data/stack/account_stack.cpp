#include "data/stack/account_stack.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <exception>
#include <utility>

#include "data/logging.h"
#include "data/stack/local_store.h"
#include "vantory_version.h"

namespace vantory {
namespace {

// The identity worked out for this installation (the record log's device id is its fallback).
DeviceIdentity loadedIdentity(DeviceIdentity identity, const std::string& installId) {
  identity.load(installId);
  return identity;
}

// Loads the session; a failure comes back as a value, since waiting on a task that throws would
// never return.
struct Loaded {
  std::exception_ptr error;
};
QCoro::Task<Loaded> loadSession(SessionRepository& session) {
  Loaded loaded;
  try {
    co_await session.load();
  } catch (...) {
    loaded.error = std::current_exception();
  }
  co_return loaded;
}

// Where every request goes. A stored address that breaks the rules is never used: the request fails
// as unreachable before anything is sent, with the reason (the address itself is not logged: it may
// hold a password).
QString requestAddress(const SessionRepository& session) {
  try {
    return session.serverUrl();
  } catch (const endpoints::EndpointError& e) {
    qCWarning(lcSync).noquote() << "Account: the stored server address breaks the address rules; not used";
    throw Unreachable(e.what());
  }
}

std::function<bool()> permittedOrNever(std::function<bool()> permitted) {
  if (permitted) return permitted;
  return [] { return false; };
}

}  // namespace

AccountStack::AccountStack(LocalStore& store, SecureStore& secrets, AccountOptions options)
    : session_(store.database(), store.prefs(), secrets, std::move(options.defaultServerUrl)),
      identity_(loadedIdentity(std::move(options.identity), store.records().deviceId())),
      api_(
          http_, [this] { return requestAddress(session_); }, [this] { return identity_.banId(); },
          QString::fromLatin1(kAppVersion)),
      sync_(api_, store.records(), session_, store.clock()),
      banGuard_(api_, store.database(), session_, QString::fromLatin1(kAppVersion)),
      push_(api_, session_, options.pushTokens != nullptr ? *options.pushTokens : noPushTokens_,
            permittedOrNever(std::move(options.notificationsPermitted))),
      account_(api_, session_, store.records(), store.prefs(), sync_, banGuard_, push_, identity_.name()) {
  if (const Loaded loaded = QCoro::waitFor(loadSession(session_)); loaded.error) {
    std::rethrow_exception(loaded.error);
  }
  sync_.restoreStatus();
  banGuard_.load();
  sync_.setBanCallback([this](const QString& reason) { banGuard_.lock(reason); });
}

AccountStack::~AccountStack() = default;

}  // namespace vantory
