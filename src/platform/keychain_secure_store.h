#pragma once

// SecureStore over QtKeychain: the Secret Service (GNOME Keyring, KWallet's bridge) on Linux, the
// Credential Manager on Windows, the Keychain on macOS. Never falls back to a plain file.

#include <QString>

#include "platform/secure_store.h"

namespace vantory {

class KeychainSecureStore final : public SecureStore {
 public:
  // `service` names the entries' owner in the keyring. The program's own database uses
  // serviceFor(the default path) = "Vantory"; another database file gets its own entries, so two
  // ledgers never share one session token.
  explicit KeychainSecureStore(QString service);

  // `defaultPath` is the program's own database file, whose entries keep the plain name.
  static QString serviceFor(const QString& databasePath, const QString& defaultPath);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  [[nodiscard]] const QString& service() const { return service_; }

  // Loads what the keyring's first use would load (on Linux the Secret Service client library), for
  // a moment when the program would otherwise wait. Nothing is read; a failure shows at first use.
  static void prepare();

 private:
  QString service_;
};

}  // namespace vantory
