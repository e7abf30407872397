#pragma once

// Devices against a real vantory-server on loopback: each device is its own database file with the
// whole account and sync stack of the program over it, its token in the private keyring the test
// runs under (see with-keyring).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUuid>
#include <memory>
#include <optional>
#include <string>

#include "../../support/run_task.h"
#include "../../support/temp_dir.h"
#include "../../support/test_device.h"
#include "platform/keychain_secure_store.h"
#include "server_process.h"

namespace vantory::testing {

inline QString baseOf(std::uint16_t port) {
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// A test's stand-in for this machine: no machine id (the ban id is the installation's own), and a
// fixed name.
inline DeviceIdentity testIdentity() {
  return DeviceIdentity(
      DevicePlatform::gnuLinux, [] { return std::optional<QString>(); },
      [] { return QStringLiteral("test host"); });
}

// One installation of the program: its own database file and services.
struct Device {
  explicit Device(const std::string& dbPath, QString server, const QString& keyringService = {})
      : store(keyringService.isEmpty() ? QStringLiteral("Vantory test ") + QUuid::createUuid().toString()
                                       : keyringService),
        device(dbPath, clock,
               {.secrets = &store,
                .account = AccountOptions{.identity = testIdentity(),
                                          .defaultServerUrl = QStringLiteral("https://unused.invalid"),
                                          .pushTokens = &tokens,
                                          .notificationsPermitted = [] { return true; }},
                .server = std::move(server)}),
        database(device.db),
        records(*device.records),
        prefs(*device.prefs),
        session(device.account().session()),
        identity(device.account().identity()),
        api(device.account().api()),
        sync(device.account().sync()),
        ban(device.account().banGuard()),
        push(device.account().push()),
        account(device.account().accountService()) {}

  // A portfolio.create record; returns its entity id.
  std::string addPortfolio(const std::string& name) {
    return records.append(portfolioCreate(newId(clock.instant()), name)).entityId;
  }

  bool syncNow() { return get(sync.syncNow()); }

  SystemClock clock;
  KeychainSecureStore store;
  NoPushTokens tokens;
  TestDevice device;
  // The device's services under their short names.
  AppDatabase* database;
  RecordRepository& records;
  PrefsRepository& prefs;
  SessionRepository& session;
  DeviceIdentity& identity;
  ApiClient& api;
  SyncService& sync;
  BanGuard& ban;
  PushRegistrar& push;
  AccountService& account;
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
