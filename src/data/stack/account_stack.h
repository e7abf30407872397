#pragma once

// The account and sync services as every entry point builds them over a local store: the session
// (its token in the caller's secure store), the device identity, the API client, sync, the ban guard,
// push registration and the account service, made in that order and loaded before use. Platform
// facilities come from the caller through their interfaces, so the data layer names no
// implementation of them.

#include <QNetworkAccessManager>
#include <QString>
#include <functional>

#include "data/repositories/session_repository.h"
#include "data/services/account_service.h"
#include "data/services/api_client.h"
#include "data/services/ban_guard.h"
#include "data/services/device_identity.h"
#include "data/services/endpoints.h"
#include "data/services/push.h"
#include "data/services/sync_service.h"

namespace vantory {

class LocalStore;
class SecureStore;

struct AccountOptions {
  // The device as the server knows it: this machine's identity unless a test gives another.
  DeviceIdentity identity = DeviceIdentity::forThisPlatform();
  // The address used while none is stored (endpoints::defaultServerUrl throws EndpointError when
  // VANTORY_SERVER_URL is unusable).
  QString defaultServerUrl = endpoints::defaultServerUrl();
  // Where push tokens come from; none given: no token ever (the desktop's NoPushTokens).
  PushTokenSource* pushTokens = nullptr;
  // Whether notifications are permitted, asked when push registration runs; none given: never.
  std::function<bool()> notificationsPermitted{};
};

class AccountStack {
 public:
  // Builds the services over `store` and loads them: the session (waiting for the secure store; what
  // it throws is passed on), the device identity, an outage recorded before a restart (shown at
  // once), a ban recorded before (a ban reported by any sync pass locks from then on). Probing the
  // server is the caller's. `store`, `secrets` and options.pushTokens must outlive the stack.
  AccountStack(LocalStore& store, SecureStore& secrets, AccountOptions options = {});
  ~AccountStack();
  AccountStack(const AccountStack&) = delete;
  AccountStack& operator=(const AccountStack&) = delete;

  [[nodiscard]] SessionRepository& session() { return session_; }
  [[nodiscard]] DeviceIdentity& identity() { return identity_; }
  [[nodiscard]] ApiClient& api() { return api_; }
  [[nodiscard]] SyncService& sync() { return sync_; }
  [[nodiscard]] BanGuard& banGuard() { return banGuard_; }
  [[nodiscard]] PushRegistrar& push() { return push_; }
  [[nodiscard]] AccountService& accountService() { return account_; }

 private:
  NoPushTokens noPushTokens_;
  SessionRepository session_;
  DeviceIdentity identity_;
  QNetworkAccessManager http_;
  ApiClient api_;
  SyncService sync_;
  BanGuard banGuard_;
  PushRegistrar push_;
  AccountService account_;
};

}  // namespace vantory
