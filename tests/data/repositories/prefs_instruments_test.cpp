/*
 * Tests two SQLite-backed repositories, each over a database opened in a temporary directory.
 * Preferences change in memory and are written to the table on set and remove. A second repository
 * over the same database, once loaded, shows only what reached the table. Instruments are stored
 * with an update time taken from an injected fixed clock, and rows holding an unknown kind or
 * unreadable facts still load.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "data/repositories/instrument_repository.h"
#include "data/repositories/prefs_repository.h"
#include "tests/support/temp_dir.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::TempDir;

TEST(PrefsRepositoryTest, SetGetRemoveAndReload) {
  TempDir dir;
  auto db = AppDatabase::open(dir.file("vantory.sqlite"));
  PrefsRepository prefs(*db);
  prefs.load();
  EXPECT_FALSE(prefs.get("welcomed"));
  for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{{"welcomed", "true"},
                                                                             {"selected_portfolio", "p1"},
                                                                             {"last_broker", "Avanza"},
                                                                             {"theme", "dark"}}) {
    prefs.set(k, v);
    EXPECT_EQ(prefs.get(k), v);
  }
  prefs.set("theme", "light");  // replaces the row
  // Removing "never-set", a key that was never stored, must not throw. "theme" is left out so the
  // reload shows its replaced value.
  prefs.remove({"welcomed", "selected_portfolio", "last_broker", "never-set"});
  // A fresh repository over the same database proves the changes reached the table, not only the
  // first object's memory.
  PrefsRepository again(*db);
  again.load();
  EXPECT_FALSE(again.get("welcomed"));
  EXPECT_FALSE(again.get("last_broker"));
  EXPECT_EQ(again.get("theme"), "light");
}

TEST(PrefsRepositoryTest, MemoryChangesEvenWhenTheWriteFails) {
  TempDir dir;
  auto db = AppDatabase::open(dir.file("vantory.sqlite"));
  PrefsRepository prefs(*db);
  // With the table dropped, the write throws, but the in-memory value is already set, so get still
  // returns "sv".
  db->db().exec("DROP TABLE prefs");
  EXPECT_THROW(prefs.set("locale", "sv"), SQLite::Exception);
  EXPECT_EQ(prefs.get("locale"), "sv");
}

TEST(InstrumentRepositoryTest, PutLoadAndReplace) {
  TempDir dir;
  auto db = AppDatabase::open(dir.file("vantory.sqlite"));
  // The clock starts at 1'700'000'000 seconds. Advancing it by 60'000 ms later gives the expected
  // updated_at of 1'700'000'060.
  FixedClock clock(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
  InstrumentRepository repo(*db, clock);
  Instrument volvo{"VOLV-B.ST", "VOLV B", "Volvo B",           AssetKind::stock,
                   "STO",       "SEK",    "Trucks and buses.", {{"sector", "Industrials"}},
                   "Stockholm"};
  Instrument gold{"GC=F", "GC=F", "Gold", AssetKind::future, "CMX", "USD", std::nullopt, {}, std::nullopt};
  repo.putAll({volvo, gold});
  EXPECT_EQ(repo.get("GC=F")->name, "Gold");

  InstrumentRepository loaded(*db, clock);
  loaded.load();
  Instrument expected = volvo;
  expected.exchDisp.reset();  // a search-result text, not stored
  EXPECT_EQ(loaded.get("VOLV-B.ST"), expected);
  EXPECT_EQ(loaded.get("GC=F")->kind, AssetKind::future);
  EXPECT_FALSE(loaded.get("GC=F")->about);

  clock.advance(60'000);
  volvo.name = "AB Volvo ser. B";
  repo.put(volvo);
  // Putting the same ticker again replaces its row, so the count stays at two.
  EXPECT_EQ(db->db().execAndGet("SELECT COUNT(*) FROM instruments").getInt(), 2);
  EXPECT_EQ(db->db().execAndGet("SELECT updated_at FROM instruments WHERE ticker = 'VOLV-B.ST'").getInt64(),
            1'700'000'060);
}

TEST(InstrumentRepositoryTest, UnknownKindsLoadAsStock) {
  TempDir dir;
  auto db = AppDatabase::open(dir.file("vantory.sqlite"));
  // Neither 'cryptocurrency' nor 'not json' is readable, yet load keeps the row with kind stock
  // and empty facts.
  db->db().exec(
      "INSERT INTO instruments (ticker, symbol, name, kind, exchange, currency, facts, updated_at)"
      " VALUES ('X', 'X', 'X', 'cryptocurrency', '', '', 'not json', 1)");
  FixedClock clock(QDateTime::currentDateTimeUtc());
  InstrumentRepository repo(*db, clock);
  repo.load();
  EXPECT_EQ(repo.get("X")->kind, AssetKind::stock);
  EXPECT_TRUE(repo.get("X")->facts.empty());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
