// The account settings follow the user to another device by sync, and the device's own preferences
// stay behind: two devices of one account against a real vantory-server on loopback.

#include <QSignalSpy>

#include "l10n/language.h"
#include "sync/sync_fixture.h"
#include "ui/features/settings/view_models/settings_view_model.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

using SettingsSyncTest = DeviceSyncTest;

TEST_F(SettingsSyncTest, AccountSettingsReachTheOtherDeviceAndPreferencesStay) {
  auto a = signedUp("a", QStringLiteral("sara"));
  auto b = device("b");
  logIn(*b, QStringLiteral("sara"));
  SettingsViewModel onA(a->prefs, a->records, a->clock);
  SettingsViewModel onB(b->prefs, b->records, b->clock);
  EXPECT_EQ(onB.referenceCurrency(), "SEK");

  ASSERT_FALSE(onA.setReferenceCurrency("USD").has_value());
  ASSERT_FALSE(onA.setQuietHours("21:15", "06:30").has_value());
  ASSERT_FALSE(onA.setLocale(QStringLiteral("sv")).has_value());
  ASSERT_FALSE(onA.setThemeMode(QStringLiteral("light")).has_value());
  QSignalSpy changed(&onB, &SettingsViewModel::changed);
  ASSERT_TRUE(a->syncNow());
  ASSERT_TRUE(b->syncNow());

  // The other device shows the new settings as soon as they arrive.
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(onB.referenceCurrency(), "USD");
  EXPECT_EQ(onB.quietHours(), QuietHours("21:15", "06:30"));
  // Language and theme are this device's own.
  EXPECT_EQ(onB.locale(), QString());
  EXPECT_EQ(onB.themeMode(), QStringLiteral("system"));
  EXPECT_EQ(onA.locale(), QStringLiteral("sv"));
  Language::instance().setPreference(QStringLiteral("en"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
