// The local store every entry point opens: its steps in order, what an earlier run left found again,
// and the file VANTORY_DB picks.

#include "data/stack/local_store.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "data/storage/clock.h"
#include "tests/support/temp_dir.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::TempDir;

// Two stores open the same path in turn; the first lives in its own scope and is gone before the
// second opens, so the second can only find what the file kept.
TEST(LocalStoreTest, OpensInOrderAndFindsWhatAnEarlierRunLeft) {
  TempDir dir;
  FixedClock clock(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
  // The path has a subfolder whose name contains a space.
  const std::string path = dir.file("new folder/vantory.sqlite");
  std::vector<std::string> steps;
  std::string deviceId;
  {
    // The callback is handed each step's name as it completes, so the expected list fixes the
    // order: database, record log, stores.
    LocalStore store(path, clock, [&steps](const char* step) { steps.emplace_back(step); });
    EXPECT_EQ(steps, (std::vector<std::string>{"database open", "record log loaded", "stores loaded"}));
    EXPECT_EQ(store.path(), path);
    deviceId = store.records().deviceId();
    ASSERT_FALSE(deviceId.empty());
    store.prefs().set("theme", "dark");
    store.instruments().put(Instrument{
        "VOLV-B.ST", "VOLV B", "Volvo B", AssetKind::stock, "STO", "SEK", std::nullopt, {}, std::nullopt});
  }
  // Constructed without a progress callback, so that argument is optional.
  LocalStore again(path, clock);
  EXPECT_EQ(again.records().deviceId(), deviceId);
  EXPECT_EQ(again.prefs().get("theme"), "dark");
  ASSERT_TRUE(again.instruments().get("VOLV-B.ST"));
  EXPECT_EQ(again.instruments().get("VOLV-B.ST")->name, "Volvo B");
}

TEST(LocalStoreTest, VantoryDbPicksTheFileElseTheDefault) {
  // The old value and whether the variable existed are kept apart, because an empty value and an
  // unset variable are separate cases, and both fall back to the default path.
  const QByteArray saved = qgetenv("VANTORY_DB");
  const bool wasSet = qEnvironmentVariableIsSet("VANTORY_DB");
  qputenv("VANTORY_DB", "/tmp/elsewhere/ledger.sqlite");
  EXPECT_EQ(LocalStore::pathFromEnvironment(), "/tmp/elsewhere/ledger.sqlite");
  qputenv("VANTORY_DB", "");
  EXPECT_EQ(LocalStore::pathFromEnvironment(), AppDatabase::defaultPath().toStdString());
  qunsetenv("VANTORY_DB");
  EXPECT_EQ(LocalStore::pathFromEnvironment(), AppDatabase::defaultPath().toStdString());
  // The variable was unset just above, so only one that existed before the test is put back.
  if (wasSet) qputenv("VANTORY_DB", saved);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
