/*
 * Derives the two values the server sees from a device: a stable identifier and a display name.
 * The constructor takes the platform and two injected readers, so forThisPlatform can supply the
 * real registry query, machine-id file or host name while other callers pass fixed functions. load
 * must run before banId and name return anything but empty strings. It parses the platform's raw
 * id with windowsIdFrom, linuxIdFrom or keepIdCharacters, falls back to the installation id, then
 * cuts both values to the server's length limits.
 */
#include "data/services/device_identity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <QProcess>
#endif

namespace vantory {

DeviceIdentity::DeviceIdentity(DevicePlatform platform, MachineIdReader machineId, HostNameSource hostName)
    : platform_(platform), machineId_(std::move(machineId)), hostName_(std::move(hostName)) {}

DeviceIdentity DeviceIdentity::forThisPlatform() {
  // Every platform uses this host-name reader; load trims its result and substitutes a default
  // name when it is empty.
  const HostNameSource host = [] { return QSysInfo::machineHostName(); };
#if defined(Q_OS_WIN)
  // reg query of the machine GUID: its output when it succeeds, else nothing.
  return DeviceIdentity(
      DevicePlatform::windows,
      []() -> std::optional<QString> {
        QProcess reg;
        reg.start(QStringLiteral("reg"),
                  {QStringLiteral("query"), QStringLiteral("HKLM\\SOFTWARE\\Microsoft\\Cryptography"),
                   QStringLiteral("/v"), QStringLiteral("MachineGuid")});
        // A query that runs past five seconds, crashes or exits non-zero gives no output, so load
        // falls back to the installation id.
        if (!reg.waitForFinished(5000) || reg.exitStatus() != QProcess::NormalExit || reg.exitCode() != 0) {
          return std::nullopt;
        }
        return QString::fromLocal8Bit(reg.readAllStandardOutput());
      },
      host);
#elif defined(Q_OS_LINUX)
  return DeviceIdentity(
      DevicePlatform::gnuLinux,
      []() -> std::optional<QString> {
        QFile file(QStringLiteral("/etc/machine-id"));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        // Reads at most 256 bytes; linuxIdFrom then trims the text and accepts only 32 hexadecimal
        // digits.
        return QString::fromLatin1(file.read(256));
      },
      host);
#else
  // An empty reader makes load skip straight to the installation id.
  return DeviceIdentity(DevicePlatform::other, {}, host);
#endif
}

std::optional<QString> DeviceIdentity::windowsIdFrom(const QString& regOutput) {
  // The capture needs at least eight hexadecimal digits or dashes after the value name and type,
  // so a query that printed only an error message matches nothing.
  static const QRegularExpression pattern(QStringLiteral("MachineGuid\\s+REG_SZ\\s+([0-9A-Fa-f-]{8,})"));
  const auto match = pattern.match(regOutput);
  if (!match.hasMatch()) return std::nullopt;
  return QStringLiteral("windows-") + match.captured(1).toLower();
}

std::optional<QString> DeviceIdentity::linuxIdFrom(const QString& machineIdFile) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
  const QString id = machineIdFile.trimmed().toLower();
  if (!pattern.match(id).hasMatch()) return std::nullopt;
  // The machine id itself stays on the machine (systemd asks programs not to expose it): the server
  // gets an application-specific, stable derivation of it, as sd_id128_get_machine_app_specific does.
  const QByteArray derived = QMessageAuthenticationCode::hash(
      "vantory-device-identity", QByteArray::fromHex(id.toLatin1()), QCryptographicHash::Sha256);
  // fromHex turns the 32 digits into 16 bytes, which are hashed under the fixed application key;
  // the 32-byte digest is 64 hex digits, and only the first 32 are kept.
  return QStringLiteral("linux-") + QString::fromLatin1(derived.toHex().left(32));
}

QString DeviceIdentity::keepIdCharacters(const QString& text) {
  QString out;
  // Works on UTF-16 units, so every non-ASCII character and every space is dropped: "ab é-1"
  // becomes "ab-1".
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_' ||
        u == '-') {
      out += c;
    }
  }
  return out;
}

void DeviceIdentity::load(const std::string& installId) {
  std::optional<QString> identity;
  const QString host = hostName_ ? hostName_().trimmed() : QString();
  switch (platform_) {
    case DevicePlatform::windows:
      if (machineId_) {
        if (auto output = machineId_()) identity = windowsIdFrom(*output);
      }
      name_ = host.isEmpty() ? QStringLiteral("Vantory") : host;
      break;
    case DevicePlatform::gnuLinux:
      if (machineId_) {
        if (auto text = machineId_()) identity = linuxIdFrom(*text);
      }
      name_ = host.isEmpty() ? QStringLiteral("Vantory") : host;
      break;
    case DevicePlatform::android:
      if (machineId_) {
        if (auto raw = machineId_()) {
          const QString kept = keepIdCharacters(*raw);
          // Fewer than eight usable characters counts as no device id; "unknown" has seven, so the
          // installation id is used instead.
          if (kept.size() >= 8) identity = QStringLiteral("android-") + kept;
        }
      }
      name_ = host.isEmpty() ? QStringLiteral("Android phone") : host;
      break;
    case DevicePlatform::other:
      // No host name is read here, so every such device reports the same fixed name.
      name_ = QStringLiteral("Vantory");
      break;
  }
  // 4. The installation's own id when the platform gave none.
  if (!identity) identity = QStringLiteral("install-") + keepIdCharacters(QString::fromStdString(installId));
  // 5. The server's limits.
  banId_ = identity->left(kMaxIdLength);
  name_ = name_.left(kMaxNameLength);
}

}  // namespace vantory
