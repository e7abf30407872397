// Device identity and the version comparison of the ban guard: pure rules, as tables.

#include <gtest/gtest.h>

#include "data/services/ban_guard.h"
#include "data/services/device_identity.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Each case feeds `DeviceIdentity` a platform, a reader for the machine id or a failing one, and a
// host-name source, then calls `load` with the install id.
TEST(DeviceIdentity, PlatformIdentitiesAndFallbacks) {
  // This is raw registry-query output with its surrounding lines. Only the GUID value must be
  // picked out, and it is lowercased after the "windows-" prefix.
  const QString reg = QStringLiteral(
      "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography\r\n    MachineGuid    REG_SZ    "
      "1B4E28BA-2FA1-11D2-883F-0016D3CCA427\r\n\r\n");
  DeviceIdentity windows(
      DevicePlatform::windows, [&] { return std::optional<QString>(reg); },
      [] { return QStringLiteral("DESKTOP-1"); });
  windows.load("abc");
  EXPECT_EQ(windows.banId(), QStringLiteral("windows-1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
  EXPECT_EQ(windows.name(), QStringLiteral("DESKTOP-1"));

  DeviceIdentity failing(
      DevicePlatform::windows, [] { return std::optional<QString>(); },
      [] { return QString(64 + 10, QLatin1Char('h')); });
  // With no machine id, the install id is used. Braces and spaces are dropped, so "{01J0 ABC def}"
  // becomes "install-01J0ABCdef". The 74-character host name is cut to 64.
  failing.load("{01J0 ABC def}");
  EXPECT_EQ(failing.banId(), QStringLiteral("install-01J0ABCdef"));
  EXPECT_EQ(failing.name().size(), 64);

  DeviceIdentity garbage(DevicePlatform::windows,
                         [] { return std::optional<QString>(QStringLiteral("ERROR")); }, {});
  // An unusable registry answer also falls back to the install id. With 200 characters of input,
  // the result is capped at 128 characters, prefix included.
  garbage.load(std::string(200, 'x'));
  EXPECT_EQ(garbage.banId().size(), 128);
  EXPECT_TRUE(garbage.banId().startsWith(QStringLiteral("install-")));

  const QString machineId = QStringLiteral("0123456789abcdef0123456789abcdef\n");
  DeviceIdentity onLinux(
      DevicePlatform::gnuLinux, [&] { return std::optional<QString>(machineId); },
      [] { return QStringLiteral("box"); });
  onLinux.load("abc");
  EXPECT_TRUE(onLinux.banId().startsWith(QStringLiteral("linux-")));
  // "linux-" is 6 characters plus 32 more, and the raw machine-id text does not appear. The same
  // machine with a different install id must still give the same ban id.
  EXPECT_EQ(onLinux.banId().size(), 6 + 32);
  EXPECT_FALSE(onLinux.banId().contains(QStringLiteral("0123456789abcdef")));  // the raw id stays home
  DeviceIdentity same(DevicePlatform::gnuLinux, [&] { return std::optional<QString>(machineId); }, {});
  same.load("other install");
  EXPECT_EQ(same.banId(), onLinux.banId());  // stable per machine
  DeviceIdentity unreadable(DevicePlatform::gnuLinux, [] { return std::optional<QString>(); }, {});
  unreadable.load("id-1");
  EXPECT_EQ(unreadable.banId(), QStringLiteral("install-id-1"));

  // Other platforms never read a machine id or the host name. The ban id keeps dots, underscores
  // and hyphens, and the name is the fixed app name.
  DeviceIdentity other(DevicePlatform::other, {}, [] { return QStringLiteral("ignored"); });
  other.load("x.y_z-1");
  EXPECT_EQ(other.banId(), QStringLiteral("install-x.y_z-1"));
  EXPECT_EQ(other.name(), QStringLiteral("Vantory"));
}

TEST(BanGuard, VersionComparison) {
  struct Case {
    const char* minimum;
    bool older;
  };
  // The client is 0.9.11. Parts compare as numbers, so 0.10 is newer. A leading "v" is accepted.
  // An empty or unparseable minimum never counts as newer, and neither does 0.9.11-beta or
  // 0.9.11.5.
  for (const Case& c : {Case{"0.10", true}, Case{"0.9.12", true}, Case{"1", true}, Case{"0.9.11", false},
                        Case{"0.9.11-beta", false}, Case{"0.9.11.5", false}, Case{"0.9.10", false},
                        Case{"", false}, Case{"0.9.x", false}, Case{"v0.9.20", true}}) {
    EXPECT_EQ(BanGuard::versionOlderThan(QStringLiteral("0.9.11"), QString::fromLatin1(c.minimum)), c.older)
        << c.minimum;
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
