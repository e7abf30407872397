/*
 * Carries out account actions against the server: sign-up, log-in, reading and editing the
 * profile, changing the password, revoking a device, deleting the account and logging out. Every
 * method from `signUp` to `deleteAccount` runs its body through `banGuarded`, so a `Banned`
 * failure locks the application before it reaches the caller; the log-out methods and
 * `unsentAfterSync` do not. Sign-up and log-in check secure storage, post the request, and use
 * `holdsOtherAccount` to see whether synced records belong to another account. They then either
 * drop those records or throw `AccountSwitchNeeded`, and finish in `connected`, which stores the
 * session, syncs and registers for push. Server answers are read with `requiredText` and
 * `integer`, which throw `runtime_error` on a missing or mistyped field.
 */
#include "data/services/account_service.h"

#include <QUrl>
#include <iterator>
#include <string>
#include <vector>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "data/services/ban_guard.h"
#include "data/services/push.h"
#include "data/services/sync_service.h"
#include "platform/secure_store.h"

namespace vantory {
namespace {

// The ban rule: a Banned failure locks the application, then reaches the caller unchanged.
template <class T>
QCoro::Task<T> banGuarded(BanGuard& guard, QCoro::Task<T> body) {
  // `if constexpr` is needed because a void task has no value to `co_return`.
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(body);
    } else {
      co_return co_await std::move(body);
    }
  } catch (const Banned& e) {
    // The application is locked first. The bare `throw` then passes the same `Banned` object on.
    guard.lock(QString::fromStdString(e.reason()));
    throw;
  }
}

// Throws naming the key when it is absent or not a string.
std::string requiredText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string())
    throw std::runtime_error(std::string("the server's answer lacks ") + key);
  return it->get<std::string>();
}

std::int64_t integer(const Json& object, const char* key) {
  const auto it = object.find(key);
  // Only JSON integers pass. A number such as 3.0, or the text "3", throws.
  if (it == object.end() || !it->is_number_integer()) {
    throw std::runtime_error(std::string("the server's answer lacks ") + key);
  }
  return it->get<std::int64_t>();
}

bool isTrue(const Json& object, const char* key) {
  const auto it = object.find(key);
  // An absent or non-boolean field reads as false. The text "true" is false here.
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

QString token(const SessionRepository& session) {
  // Throws `Unauthenticated` before any request is made when no token is held.
  if (!session.signedIn()) throw Unauthenticated();
  return *session.token();
}

}  // namespace

AccountService::AccountService(ApiClient& client, SessionRepository& session, RecordRepository& records,
                               PrefsRepository& prefs, SyncService& sync, BanGuard& banGuard,
                               PushRegistrar& push, QString deviceName)
    : client_(client),
      session_(session),
      records_(records),
      prefs_(prefs),
      sync_(sync),
      banGuard_(banGuard),
      push_(push),
      deviceName_(std::move(deviceName)) {}

// False with no last account or with the same one. `signUp` passes nullopt, so any stored last
// account counts as another.
bool AccountService::holdsOtherAccount(std::optional<std::int64_t> accountId) {
  const auto last = session_.lastAccountId();
  if (!last || last == accountId) return false;
  // Only synced rows count. For example, with last account 7 and new account 9, three synced rows
  // give true and none gives false.
  return records_.syncedCount() > 0;
}

QCoro::Task<> AccountService::connected(QString newToken, std::int64_t accountId, QString username,
                                        bool mustChange) {
  // The failure is kept and handled outside the catch block, because `co_await` is not allowed
  // inside an exception handler.
  std::exception_ptr storeFailure;
  try {
    co_await session_.signIn(accountId, newToken, username);
  } catch (const SecureStoreUnavailable&) {
    storeFailure = std::current_exception();
  }
  if (storeFailure) {
    // Nowhere safe to keep the token: end the server session just made, then say why.
    try {
      (void)co_await client_.del(QStringLiteral("/v1/sessions/current"), newToken);
    } catch (const ApiError&) {
    }
    // The original `SecureStoreUnavailable` is rethrown after a best-effort end of the server
    // session. An `ApiError` from that delete is ignored.
    std::rethrow_exception(storeFailure);
  }
  // This is set only after the session is stored, so the flag row sits beside a signed-in account.
  session_.setMustChangePassword(mustChange);
  (void)co_await sync_.syncNow();
  // Push registration runs after the sync has finished.
  co_await push_.registerDevice();
}

QCoro::Task<> AccountService::signUp(QString username, QString password, QString email, bool replace) {
  // The lambda captures nothing and takes its arguments by value. The returned task outlives the
  // lambda object, so captures would be gone by the time the coroutine resumes.
  auto body = [](AccountService* self, QString username, QString password, QString email,
                 bool replace) -> QCoro::Task<> {
    // 1. A new account is always another one.
    if (!replace && self->holdsOtherAccount(std::nullopt))
      throw AccountSwitchNeeded(self->session_.lastUsername());
    // The token must have a safe place before an account is made for it.
    co_await self->session_.checkSecureStorage();
    // 2. The request.
    Json request = Json::object();
    // The username is trimmed; the password is sent exactly as typed.
    request["username"] = username.trimmed().toStdString();
    request["password"] = password.toStdString();
    const QString trimmedEmail = email.trimmed();
    // An empty email is left out of the request entirely.
    if (!trimmedEmail.isEmpty()) request["email"] = trimmedEmail.toStdString();
    request["device_name"] = self->deviceName_.toStdString();
    const Json answer = co_await self->client_.post(QStringLiteral("/v1/accounts"), std::move(request));
    // The account id is read before anything local changes. A malformed answer throws with no
    // records dropped.
    const std::int64_t accountId = integer(answer, "account_id");
    // 3. Another account's synced records leave this device.
    if (self->holdsOtherAccount(accountId)) self->records_.dropSynced();
    // 4. Connected.
    co_await self->connected(QString::fromStdString(requiredText(answer, "token")), accountId,
                             QString::fromStdString(requiredText(answer, "username")),
                             isTrue(answer, "must_change_password"));
  };
  // The task is built here and only runs when the caller awaits it, inside the ban guard.
  return banGuarded<void>(banGuard_,
                          body(this, std::move(username), std::move(password), std::move(email), replace));
}

QCoro::Task<> AccountService::logIn(QString login, QString password, bool replace) {
  auto body = [](AccountService* self, QString login, QString password, bool replace) -> QCoro::Task<> {
    // Secure storage is checked before the server makes a session whose token would have nowhere
    // to go.
    co_await self->session_.checkSecureStorage();
    // 1. The request.
    Json request = Json::object();
    request["login"] = login.trimmed().toStdString();
    request["password"] = password.toStdString();
    request["device_name"] = self->deviceName_.toStdString();
    const Json answer = co_await self->client_.post(QStringLiteral("/v1/sessions"), std::move(request));
    const std::int64_t accountId = integer(answer, "account_id");
    // The token is read before the switch check so that a refused switch can end this session.
    const QString newToken = QString::fromStdString(requiredText(answer, "token"));
    // 2. The account switch.
    if (self->holdsOtherAccount(accountId)) {
      // Without `replace`, the fresh server session is ended before asking, so no session is left
      // open.
      if (!replace) {
        // Leave no server session behind (best effort), then ask.
        try {
          (void)co_await self->client_.del(QStringLiteral("/v1/sessions/current"), newToken);
        } catch (const ApiError&) {
        }
        throw AccountSwitchNeeded(self->session_.lastUsername());
      }
      // With `replace`, the other account's synced records are dropped before connecting.
      self->records_.dropSynced();
    }
    // 3. Connected.
    co_await self->connected(newToken, accountId, QString::fromStdString(requiredText(answer, "username")),
                             isTrue(answer, "must_change_password"));
  };
  return banGuarded<void>(banGuard_, body(this, std::move(login), std::move(password), replace));
}

QCoro::Task<Me> AccountService::me() {
  auto body = [](AccountService* self) -> QCoro::Task<Me> {
    // The answer must carry an integer `account_id`, which is checked and then discarded, or the
    // whole call throws.
    const Json answer = co_await self->client_.get(QStringLiteral("/v1/me"), token(self->session_));
    (void)integer(answer, "account_id");
    Me me;
    me.accountIdDisplay = QString::fromStdString(requiredText(answer, "account_id_display"));
    me.username = QString::fromStdString(requiredText(answer, "username"));
    // The email is optional. An absent or non-string value leaves it unset.
    if (const auto it = answer.find("email"); it != answer.end() && it->is_string()) {
      me.email = QString::fromStdString(it->get<std::string>());
    }
    // The device list is optional, but one device lacking a required field makes the whole call
    // throw.
    if (const auto it = answer.find("devices"); it != answer.end() && it->is_array()) {
      for (const Json& d : *it) {
        AccountDevice device;
        device.deviceId = QString::fromStdString(requiredText(d, "device_id"));
        device.deviceName = QString::fromStdString(requiredText(d, "device_name"));
        // An unparsable `last_seen_at` gives an invalid `QDateTime` rather than an error.
        device.lastSeenAt =
            QDateTime::fromString(QString::fromStdString(requiredText(d, "last_seen_at")), Qt::ISODateWithMs);
        device.thisDevice = isTrue(d, "this_device");
        me.devices.push_back(std::move(device));
      }
    }
    co_return me;
  };
  return banGuarded<Me>(banGuard_, body(this));
}

QCoro::Task<> AccountService::update(QString password, QString email, QString username) {
  auto body = [](AccountService* self, QString password, QString email, QString username) -> QCoro::Task<> {
    Json request = Json::object();
    request["password"] = password.toStdString();
    request["username"] = username.trimmed().toStdString();
    const QString trimmedEmail = email.trimmed();
    // An empty email is sent as JSON null rather than omitted.
    request["email"] = trimmedEmail.isEmpty() ? Json(nullptr) : Json(trimmedEmail.toStdString());
    const Json answer =
        co_await self->client_.patch(QStringLiteral("/v1/me"), std::move(request), token(self->session_));
    // The username stored locally is taken from the answer, not from the request.
    self->session_.setUsername(QString::fromStdString(requiredText(answer, "username")));
  };
  return banGuarded<void>(banGuard_, body(this, std::move(password), std::move(email), std::move(username)));
}

QCoro::Task<> AccountService::changePassword(QString currentPassword, QString newPassword) {
  auto body = [](AccountService* self, QString current, QString next) -> QCoro::Task<> {
    Json request = Json::object();
    request["current_password"] = current.toStdString();
    request["new_password"] = next.toStdString();
    (void)co_await self->client_.post(QStringLiteral("/v1/me/password"), std::move(request),
                                      token(self->session_));
    // The flag is cleared only after the server has accepted the new password. A sync then
    // follows.
    self->session_.setMustChangePassword(false);
    (void)co_await self->sync_.syncNow();
  };
  return banGuarded<void>(banGuard_, body(this, std::move(currentPassword), std::move(newPassword)));
}

QCoro::Task<> AccountService::revokeDevice(QString deviceId) {
  auto body = [](AccountService* self, QString deviceId) -> QCoro::Task<> {
    // The id is percent-encoded so that a device id containing "/" or spaces stays one path
    // segment.
    const QString path =
        QStringLiteral("/v1/me/devices/") + QString::fromLatin1(QUrl::toPercentEncoding(deviceId));
    (void)co_await self->client_.del(path, token(self->session_));
  };
  return banGuarded<void>(banGuard_, body(this, std::move(deviceId)));
}

QCoro::Task<> AccountService::deleteAccount(QString password) {
  auto body = [](AccountService* self, QString password) -> QCoro::Task<> {
    Json request = Json::object();
    request["password"] = password.toStdString();
    (void)co_await self->client_.del(QStringLiteral("/v1/me"), token(self->session_), std::move(request));
    // The local data stays, local-only. A token the keyring keeps is dead with the account, and the
    // next load removes it.
    self->records_.database().transaction([self] { self->records_.unsyncAll(); });
    (void)co_await self->session_.signOut();
    // `signOut` keeps the last account. Forgetting it here makes `holdsOtherAccount` false at the
    // next sign-in, so the rows just marked unsent are not dropped as another account's.
    self->session_.forgetLastAccount();
    // Folds the log again so the state reflects the rows just marked unsent.
    self->records_.load();
  };
  return banGuarded<void>(banGuard_, body(this, std::move(password)));
}

QCoro::Task<LogOutResult> AccountService::logOut() {
  // 1. Withdraw the push token (bounded by kLogOutTimeout as well).
  co_await push_.unregisterDevice();
  // 2. End the server session; any failure is ignored, and a server that does not answer is not
  // waited for long.
  if (session_.signedIn()) {
    // The token is copied before `signOut` clears it.
    const QString held = *session_.token();
    try {
      (void)co_await client_.del(QStringLiteral("/v1/sessions/current"), held, std::nullopt,
                                 ApiClient::kLogOutTimeout);
    } catch (const ApiError&) {
    }
  }
  // 3. Local sign-out; the records and the last account stay.
  LogOutResult result;
  // An empty result means the keyring removed the token.
  result.tokenKept = co_await session_.signOut();
  co_return result;
}

QCoro::Task<LogOutResult> AccountService::logOutAndErase() {
  LogOutResult result = co_await logOut();
  // `logOut` keeps the last account and the records. This variant then forgets the account, erases
  // the records and removes the first-run preferences.
  session_.forgetLastAccount();
  records_.eraseAll();
  // Only the keys listed in `kFirstRunPrefs` are removed. Other preferences, such as the server
  // address, stay.
  prefs_.remove(std::vector<std::string>(std::begin(kFirstRunPrefs), std::end(kFirstRunPrefs)));
  co_return result;
}

QCoro::Task<std::int64_t> AccountService::unsentAfterSync() {
  // Syncs only when signed in. The count is read afterwards, so it reflects what that pass sent.
  if (session_.signedIn()) (void)co_await sync_.syncNow();
  co_return records_.pendingCount();
}

}  // namespace vantory
