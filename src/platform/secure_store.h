#pragma once

// Secure credential storage (the session token): read, write and delete a secret by key.
// The platform's keyring keeps it; nothing here ever writes a secret to a plain file.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

namespace vantory {

// No secure storage answers (no Secret Service on the session bus, the keyring refused, ...). The
// message says why, in words a user can act on.
class SecureStoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SecureStore {
 public:
  virtual ~SecureStore() = default;

  // The secret under `key`, or nothing when none is stored. Throws SecureStoreUnavailable.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // Stores (or replaces) the secret. Throws SecureStoreUnavailable.
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  // Deletes the secret; a missing one is no failure. Throws SecureStoreUnavailable.
  virtual QCoro::Task<> remove(QString key) = 0;
};

}  // namespace vantory
