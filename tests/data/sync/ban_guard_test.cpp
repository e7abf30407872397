// The start-up probe against the real server: the minimum version and the ban.

#include "sync_fixture.h"

namespace vantory::testing {
namespace {

TEST_F(DeviceSyncTest, ProbeSetsOutdatedFromTheMinimumVersion) {
  auto d = device("d");
  ASSERT_EQ(server->admin({"set-min-version", "0.9.11"}), 0);
  get(d->ban.check());
  EXPECT_FALSE(d->ban.outdated());
  ASSERT_EQ(server->admin({"set-min-version", "0.9.12"}), 0);
  get(d->ban.check());
  EXPECT_TRUE(d->ban.outdated());
  ASSERT_EQ(server->admin({"clear-min-version"}), 0);
  get(d->ban.check());
  EXPECT_FALSE(d->ban.outdated());
}

TEST_F(DeviceSyncTest, ProbeLocksABannedDeviceAndIgnoresAnEndedSession) {
  auto d = signedUp("d", QStringLiteral("probe"));
  ASSERT_EQ(server->admin({"force-password-change", "probe"}), 0);
  get(d->ban.check());
  EXPECT_FALSE(d->ban.locked());
  ASSERT_EQ(server->admin({"ban-device", d->identity.banId().toStdString(), "--reason", "Abuse"}), 0);
  get(d->ban.check());
  ASSERT_TRUE(d->ban.locked());
  EXPECT_EQ(*d->ban.banReason(), QStringLiteral("Abuse"));
}

}  // namespace
}  // namespace vantory::testing
