// The start-up probe against the real server: the minimum version and the ban.

#include "sync_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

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

TEST_F(DeviceSyncTest, AnAccountBanLocksAtOnceAndTheStartUpProbeKeepsIt) {
  auto d = signedUp("d", QStringLiteral("chargeback"));
  ASSERT_EQ(server->admin({"ban-account", "chargeback", "--reason", "Chargeback"}), 0);
  EXPECT_FALSE(d->syncNow());
  ASSERT_TRUE(d->ban.locked());
  EXPECT_EQ(*d->ban.banReason(), QStringLiteral("Chargeback"));
  EXPECT_TRUE(d->session.signedIn());

  // The next start's probe hears the ban again instead of an ended session, so the lock stays.
  const QString service = d->store.service();
  d.reset();
  {
    Device again(dbPath("d"), base(), service);
    get(again.ban.check());
    ASSERT_TRUE(again.ban.locked());
    EXPECT_EQ(*again.ban.banReason(), QStringLiteral("Chargeback"));
  }
  // Lifted with the ban; the session carries on without a new log-in.
  ASSERT_EQ(server->admin({"unban-account", "chargeback"}), 0);
  Device later(dbPath("d"), base(), service);
  get(later.ban.check());
  EXPECT_FALSE(later.ban.locked());
  EXPECT_TRUE(later.syncNow());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
