#pragma once

// The device's identity for the server: `banId`, sent as "X-Device-Id" with every
// request, and `name`, sent as "device_name" at sign-up and log-in.

#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace vantory {

enum class DevicePlatform { windows, gnuLinux, android, other };

class DeviceIdentity {
 public:
  // Windows: the registry query's output; Linux: the machine-id file's text; Android: the device id.
  using MachineIdReader = std::function<std::optional<QString>()>;
  using HostNameSource = std::function<QString()>;

  static constexpr int kMaxIdLength = 128;
  static constexpr int kMaxNameLength = 64;

  DeviceIdentity(DevicePlatform platform, MachineIdReader machineId, HostNameSource hostName);

  // The identity for the platform this build runs on: the registry's MachineGuid on Windows,
  // /etc/machine-id on Linux, the installation's id elsewhere.
  static DeviceIdentity forThisPlatform();

  // Computes `banId` and `name`; `installId` is the record repository's device id.
  void load(const std::string& installId);

  [[nodiscard]] const QString& banId() const { return banId_; }
  [[nodiscard]] const QString& name() const { return name_; }

  // "windows-" + the MachineGuid in lower case, from `reg query` output; nothing when absent.
  static std::optional<QString> windowsIdFrom(const QString& regOutput);
  // "linux-" + 32 hexadecimal digits derived (HMAC-SHA-256, application-specific) from a machine-id
  // file's id; nothing when the file's text is malformed.
  static std::optional<QString> linuxIdFrom(const QString& machineIdFile);
  // Only ASCII letters, digits, ".", "_" and "-" are kept.
  static QString keepIdCharacters(const QString& text);

 private:
  DevicePlatform platform_;
  MachineIdReader machineId_;
  HostNameSource hostName_;
  QString banId_;
  QString name_;
};

}  // namespace vantory
