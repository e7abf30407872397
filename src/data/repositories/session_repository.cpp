/*
 * Keeps what this device knows of its server session in three places: the token in secure storage,
 * the server address as a preference, and everything else as key/value rows of the device table,
 * each mirrored in a member. `load` must run first; it reads the token, then every row through
 * `readRows`. Each setter writes its rows through `put` in one transaction before changing the
 * matching members, so the members follow what is stored. Sign-in, sign-out, load and the address,
 * username and password-flag setters emit `changed`; `savePosition`, the contact marks and
 * `forgetLastAccount` do not.
 */
#include "data/repositories/session_repository.h"

#include <QDebug>
#include <QTimeZone>

#include "data/logging.h"
#include "data/repositories/prefs_repository.h"
#include "data/services/endpoints.h"
#include "domain/chain.h"
#include "platform/secure_store.h"

namespace vantory {
namespace {

std::optional<std::int64_t> parseInteger(const std::optional<std::string>& text) {
  // Text longer than 19 characters is refused before `stoll` runs. A 19-digit value above the
  // int64 maximum, such as "9999999999999999999", still makes `stoll` throw out_of_range, which is
  // caught below and gives nullopt.
  if (!text || text->empty() || text->size() > 19) return std::nullopt;
  // A leading "-" is skipped for the digit check. A lone "-" is refused.
  std::size_t i = (*text)[0] == '-' ? 1 : 0;
  if (i == text->size()) return std::nullopt;
  // Only digits may follow. This refuses "+5", " 5" and "12abc", which `stoll` would otherwise
  // accept or read in part.
  for (std::size_t k = i; k < text->size(); ++k) {
    if ((*text)[k] < '0' || (*text)[k] > '9') return std::nullopt;
  }
  try {
    return std::stoll(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<QDateTime> parseTime(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // A stored time that does not parse as ISO with milliseconds reads as absent rather than failing
  // the load.
  QDateTime t = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODateWithMs);
  if (!t.isValid()) return std::nullopt;
  return t;
}

std::string isoTime(const QDateTime& t) {
  // Times are converted to UTC before formatting, so every stored time has one zone and parses
  // back the same way.
  return t.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

std::optional<QString> qtext(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

}  // namespace

SessionRepository::SessionRepository(AppDatabase& database, PrefsRepository& prefs, SecureStore& secureStore,
                                     QString defaultServerUrl, QObject* parent)
    : QObject(parent),
      db_(database),
      prefs_(prefs),
      secure_(secureStore),
      defaultServerUrl_(std::move(defaultServerUrl)),
      lastHash_(zeroHash) {}

// Gives nullopt when no row has the key. Otherwise it gives the value column as text.
std::optional<std::string> SessionRepository::row(const std::string& key) {
  SQLite::Statement select(db_.db(), "SELECT value FROM device WHERE key = ?");
  select.bind(1, key);
  if (!select.executeStep()) return std::nullopt;
  return select.getColumn(0).getString();
}

void SessionRepository::readRows() {
  accountId_ = parseInteger(row("account_id"));
  username_ = qtext(row("username"));
  // Only the exact text "true" sets the flag. An absent row or any other value reads as false.
  mustChangePassword_ = row("must_change_password") == std::optional<std::string>("true");
  lastAccountId_ = parseInteger(row("last_account_id"));
  lastUsername_ = qtext(row("last_username"));
  // A missing, unparsable or negative `last_seq` becomes 0, and a missing `last_hash` becomes
  // `zeroHash`, which is what `signOut` resets them to.
  lastSeq_ = parseInteger(row("last_seq")).value_or(0);
  if (lastSeq_ < 0) lastSeq_ = 0;
  lastHash_ = row("last_hash").value_or(std::string(zeroHash));
  unreachableSince_ = parseTime(row("unreachable_since"));
  lastContact_ = parseTime(row("last_contact"));
}

QCoro::Task<> SessionRepository::load() {
  std::optional<QString> token;
  try {
    // When secure storage does not answer, `token` stays empty and the device reads as signed out.
    // A successful read clears any earlier problem text.
    token = co_await secure_.read(QString::fromLatin1(kTokenKey));
    secureStorageProblem_.clear();
  } catch (const SecureStoreUnavailable& e) {
    secureStorageProblem_ = QString::fromStdString(e.what());
    qCWarning(lcSync).noquote() << "Session:" << secureStorageProblem_;
  }
  // An empty stored token counts as no token.
  if (token && token->isEmpty()) token.reset();
  readRows();
  // A token with no `account_id` row. This is what `signOut` leaves when the keyring refuses the
  // removal.
  if (token && !accountId_) {
    // Signed out already: the keyring kept the token when the device signed out. It goes now, or
    // stays unused.
    try {
      co_await secure_.remove(QString::fromLatin1(kTokenKey));
    } catch (const SecureStoreUnavailable& e) {
      qCWarning(lcSync).noquote() << "Session: a token left from an earlier log-out is still in the keyring:"
                                  << e.what();
    }
    token.reset();
  }
  // The token is assigned only after the rows are read and a leftover token is handled. After
  // `load`, `signedIn()` therefore implies an account id.
  token_ = std::move(token);
  Q_EMIT changed();
}

QString SessionRepository::serverUrl() const {
  if (auto stored = prefs_.get("server_url"); stored && !stored->empty()) {
    const QString text = QString::fromStdString(*stored);
    // The session token goes wherever this points: a stored value obeys the rules a typed one does.
    (void)endpoints::checkedServerUrl(text, "the stored server address (server_url)");
    return text;
  }
  // The built-in default is used only when it is https. Any other default gives "".
  if (defaultServerUrl_.startsWith(QLatin1String("https://"))) return defaultServerUrl_;
  return QString();
}

void SessionRepository::setServerUrl(const QString& url) {
  // The check throws before `prefs_.set`, so a bad address stores nothing.
  const QString clean = endpoints::checkedServerUrl(url, "the server address").toString();
  prefs_.set("server_url", clean.toStdString());
  Q_EMIT changed();
}

void SessionRepository::put(const std::map<std::string, std::optional<std::string>>& values) {
  // Both statements are prepared once and reset before each rebind, so any number of keys share
  // them inside the one transaction.
  db_.transaction([&] {
    SQLite::Statement upsert(db_.db(), "INSERT OR REPLACE INTO device (key, value) VALUES (?, ?)");
    SQLite::Statement erase(db_.db(), "DELETE FROM device WHERE key = ?");
    for (const auto& [key, value] : values) {
      if (value) {
        upsert.reset();
        upsert.bind(1, key);
        upsert.bind(2, *value);
        upsert.exec();
      } else {
        erase.reset();
        erase.bind(1, key);
        erase.exec();
      }
    }
  });
}

QCoro::Task<> SessionRepository::signIn(std::int64_t accountId, QString token, QString username) {
  // The secure write comes first. If it throws, `put` never runs and no member changes.
  co_await secure_.write(QString::fromLatin1(kTokenKey), token);
  const std::string id = std::to_string(accountId);
  // The last account rows get the same values. `signOut` keeps them, so a later sign-in can tell
  // whether it is the same account.
  put({{"account_id", id},
       {"username", username.toStdString()},
       {"last_account_id", id},
       {"last_username", username.toStdString()}});
  token_ = token;
  accountId_ = accountId;
  username_ = username;
  lastAccountId_ = accountId;
  lastUsername_ = username;
  secureStorageProblem_.clear();
  Q_EMIT changed();
}

void SessionRepository::setMustChangePassword(bool mustChange) {
  // False deletes the row rather than storing "false". `readRows` reads an absent row as false.
  put({{"must_change_password", mustChange ? std::optional<std::string>("true") : std::nullopt}});
  mustChangePassword_ = mustChange;
  Q_EMIT changed();
}

void SessionRepository::setUsername(const QString& username) {
  put({{"username", username.toStdString()}, {"last_username", username.toStdString()}});
  username_ = username;
  lastUsername_ = username;
  Q_EMIT changed();
}

void SessionRepository::savePosition(std::int64_t seq, const std::string& hash) {
  put({{"last_seq", std::to_string(seq)}, {"last_hash", hash}});
  lastSeq_ = seq;
  lastHash_ = hash;
}

QDateTime SessionRepository::markUnreachable(const QDateTime& now) {
  // Both rows are read again from the table first, so an outage start already stored is kept even
  // if the members are stale.
  unreachableSince_ = parseTime(row("unreachable_since"));
  lastContact_ = parseTime(row("last_contact"));
  // Only the first call of an outage stores `now`. For example, calls at 10:00 and 10:05 both
  // return 10:00 until `markReached` clears it.
  if (!unreachableSince_) {
    put({{"unreachable_since", isoTime(now)}});
    // The member round-trips through `isoTime`, so it equals what a later `readRows` parses: UTC,
    // millisecond precision.
    unreachableSince_ = parseTime(isoTime(now));
  }
  return *unreachableSince_;
}

void SessionRepository::markReached(const QDateTime& now) {
  // Clearing the outage start and recording the contact time happen in one transaction.
  put({{"unreachable_since", std::nullopt}, {"last_contact", isoTime(now)}});
  unreachableSince_.reset();
  lastContact_ = parseTime(isoTime(now));
}

void SessionRepository::forgetLastAccount() {
  put({{"last_account_id", std::nullopt}, {"last_username", std::nullopt}});
  lastAccountId_.reset();
  lastUsername_.reset();
}

QCoro::Task<QString> SessionRepository::signOut() {
  QString tokenKept;
  try {
    // A failed removal does not stop the sign-out. Its reason is returned instead.
    co_await secure_.remove(QString::fromLatin1(kTokenKey));
  } catch (const SecureStoreUnavailable& e) {
    tokenKept = QString::fromStdString(e.what());
    qCWarning(lcSync).noquote() << "Session: the token could not be deleted from the keyring:" << tokenKept;
  }
  // `last_account_id` and `last_username` are not in this list, so the last account survives the
  // sign-out.
  put({{"account_id", std::nullopt},
       {"username", std::nullopt},
       {"last_seq", std::nullopt},
       {"last_hash", std::nullopt},
       {"must_change_password", std::nullopt},
       {"unreachable_since", std::nullopt},
       {"last_contact", std::nullopt}});
  token_.reset();
  accountId_.reset();
  username_.reset();
  mustChangePassword_ = false;
  lastSeq_ = 0;
  // This resets to the same value `readRows` gives for a missing row.
  lastHash_ = std::string(zeroHash);
  unreachableSince_.reset();
  lastContact_.reset();
  Q_EMIT changed();
  co_return tokenKept;
}

// Reads the token key only to surface `SecureStoreUnavailable`. The value is discarded and nothing
// stored changes.
QCoro::Task<> SessionRepository::checkSecureStorage() {
  (void)co_await secure_.read(QString::fromLatin1(kTokenKey));
}

}  // namespace vantory
