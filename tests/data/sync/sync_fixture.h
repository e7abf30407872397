#pragma once

// Devices against a real vantory-server on loopback: each device is its own database file with the
// whole account and sync stack of the program over it, its token in the private keyring the test
// runs under (see with-keyring).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QUuid>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/repositories/session_repository.h"
#include "data/services/account_service.h"
#include "data/services/api_client.h"
#include "data/services/ban_guard.h"
#include "data/services/device_identity.h"
#include "data/services/push.h"
#include "data/services/sync_service.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "platform/keychain_secure_store.h"
#include "server_process.h"
#include "temp_dir.h"
#include "vantory_version.h"

namespace vantory::testing {

template <typename T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
  T get() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
  // The exception's type, for EXPECT_THROW-like checks: rethrows it.
  void rethrow() const {
    if (error) std::rethrow_exception(error);
  }
};

namespace detail {
template <typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
  try {
    T value = co_await std::move(task);
    co_return Outcome<T>{std::move(value), nullptr};
  } catch (...) {
    co_return Outcome<T>{std::nullopt, std::current_exception()};
  }
}
inline QCoro::Task<Outcome<bool>> captureVoid(QCoro::Task<> task) {
  try {
    co_await std::move(task);
    co_return Outcome<bool>{true, nullptr};
  } catch (...) {
    co_return Outcome<bool>{std::nullopt, std::current_exception()};
  }
}
}  // namespace detail

// Spins the event loop until the task ends; its exception is kept (QCoro::waitFor would hang on it).
template <typename T>
Outcome<T> run(QCoro::Task<T> task) {
  return QCoro::waitFor(detail::capture(std::move(task)));
}
inline Outcome<bool> run(QCoro::Task<> task) {
  return QCoro::waitFor(detail::captureVoid(std::move(task)));
}

// Runs and rethrows.
template <typename T>
T get(QCoro::Task<T> task) {
  return run(std::move(task)).get();
}
inline void get(QCoro::Task<> task) {
  run(std::move(task)).get();
}

inline QString baseOf(std::uint16_t port) {
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// One installation of the program: its own database file and services.
struct Device {
  explicit Device(const std::string& dbPath, QString server, const QString& keyringService = {})
      : database(AppDatabase::open(dbPath)),
        records(*database, clock),
        prefs(*database),
        store(keyringService.isEmpty() ? QStringLiteral("Vantory test ") + QUuid::createUuid().toString()
                                       : keyringService),
        session(*database, prefs, store, QStringLiteral("https://unused.invalid")),
        identity(DevicePlatform::other, {}, [] { return QStringLiteral("test host"); }),
        api(
            http, [this] { return session.serverUrl(); }, [this] { return identity.banId(); },
            QString::fromLatin1(kAppVersion)),
        sync(api, records, session, clock),
        ban(api, *database, session, QString::fromLatin1(kAppVersion)),
        push(api, session, tokens, [] { return true; }),
        account(api, session, records, sync, ban, push, QStringLiteral("test host")) {
    records.load();
    prefs.load();
    get(session.load());
    if (!server.isEmpty()) session.setServerUrl(server);
    identity.load(records.deviceId());
    ban.load();
    sync.setBanCallback([this](const QString& reason) { ban.lock(reason); });
  }

  // A portfolio.create record; returns its entity id.
  std::string addPortfolio(const std::string& name) {
    return records.append(portfolioCreate(newId(clock.instant()), name)).entityId;
  }

  bool syncNow() { return get(sync.syncNow()); }

  SystemClock clock;
  std::unique_ptr<AppDatabase> database;
  RecordRepository records;
  PrefsRepository prefs;
  KeychainSecureStore store;
  SessionRepository session;
  DeviceIdentity identity;
  QNetworkAccessManager http;
  ApiClient api;
  SyncService sync;
  BanGuard ban;
  NoPushTokens tokens;
  PushRegistrar push;
  AccountService account;
};

// A fresh vantory-server over a fresh SQLite folder, and scratch room for device databases.
class DeviceSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<ServerProcess>(VANTORY_SERVER_PATH, Backend::sqlite);
    server->start();
  }
  void TearDown() override { server.reset(); }

  QString base() const { return baseOf(server->port()); }
  std::string dbPath(const std::string& name) const { return dir.file(name + ".sqlite"); }
  std::unique_ptr<Device> device(const std::string& name) {
    return std::make_unique<Device>(dbPath(name), base());
  }

  // A device signed up as a new account.
  std::unique_ptr<Device> signedUp(const std::string& name, const QString& username) {
    auto d = device(name);
    get(d->account.signUp(username, QStringLiteral("password-") + username, QString(), false));
    return d;
  }
  void logIn(Device& d, const QString& username, bool replace = false) {
    get(d.account.logIn(username, QStringLiteral("password-") + username, replace));
  }

  TempDir dir;
  std::unique_ptr<ServerProcess> server;
};

}  // namespace vantory::testing
