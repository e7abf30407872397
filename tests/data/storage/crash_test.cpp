// A process that appends and imports is killed at random moments; after every kill the file must be
// intact, every append that had returned must be there, and no import may be half-applied.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "data/repositories/record_repository.h"
#include "tests/support/temp_dir.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// One round per kill: each round forks a writer child, kills it and then checks the file.
constexpr int kKills = 200;
// Records per import file; a batch counts as whole only when all of them are stored.
constexpr int kImportSize = 40;
const std::string kPortfolio = "0190a1b2-0000-7000-8000-000000000001";
const Instant kImportTime = parseIsoInstant("2025-01-01T00:00:00Z").value();

// Built from round, batch and index, so the parent can recompute every id of a batch that was
// reported as begun; round 5, batch 12, record 3 comes from "crash:5:12:3".
std::string importRecordId(int round, int batch, int i) {
  return derivedId("crash:" + std::to_string(round) + ":" + std::to_string(batch) + ":" + std::to_string(i));
}

// An export document of kImportSize renames of one portfolio, all with the same device and
// instant, returned as text for importJson.
std::string importFile(int round, int batch) {
  Json records = Json::array();
  for (int i = 0; i < kImportSize; ++i) {
    records.push_back(portfolioRename(kPortfolio, "Batch " + std::to_string(batch))
                          .toRec(importRecordId(round, batch, i), "crash-test-device", kImportTime)
                          .toJson());
  }
  return Json{{"format", "vantory-records"},
              {"version", 1},
              {"exported_at", "2025-01-01T00:00:00.000Z"},
              {"records", records}}
      .dump();
}

// The child: appends and imports until it is killed, telling the parent what has returned.
[[noreturn]] void work(const std::string& path, int round, int out) {
  auto say = [&](const std::string& line) {
    const std::string l = line + "\n";
    (void)!::write(out, l.data(), l.size());
  };
  try {
    SystemClock clock;
    auto db = AppDatabase::open(path);
    RecordRepository repo(*db, clock);
    repo.load();
    say("R 0");
    // Seeded with the round number; roughly one step in four is an import, the rest are appends.
    std::mt19937 rng(static_cast<unsigned>(round));
    for (int step = 0;; ++step) {
      if (rng() % 4 == 0) {
        say("I " + std::to_string(step));
        repo.importJson(importFile(round, step));
        say("D " + std::to_string(step));
      } else {
        const Rec r = repo.append(portfolioRename(kPortfolio, "Step " + std::to_string(step)));
        say("A " + r.recordId);
      }
    }
  } catch (const std::exception& e) {
    // After an exception the child ends by itself through _exit(3), which the parent's signal
    // check then reports along with the messages.
    say(std::string("E ") + e.what());
  }
  ::_exit(3);
}

TEST(StorageCrashTest, KilledWritersNeverLoseOrHalfApplyWork) {
  testing::TempDir dir;
  const std::string path = dir.file("vantory.sqlite");
  // Creates the file and its schema once, before any child is forked.
  AppDatabase::open(path);
  // A fixed seed makes the number of waited steps and the delays repeat from run to run.
  std::mt19937 rng(20261215);
  std::size_t acknowledged = 0;
  std::size_t importsChecked = 0;
  for (int round = 0; round < kKills; ++round) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      work(path, round, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    // Wait until the writer has opened the file and finished a random number of steps, then let it
    // work a random while longer, so kills land among appends, imports and commits at any load of
    // the machine rather than during start-up.
    std::string said;
    char buf[4096];
    // 0 to 3 finished steps to wait for after the child reports it has loaded.
    const auto steps = static_cast<std::size_t>(rng() % 4);
    auto finished = [&] {
      return static_cast<std::size_t>(std::count(said.begin(), said.end(), 'A') +
                                      std::count(said.begin(), said.end(), 'D'));
    };
    while (said.find("R 0\n") == std::string::npos || finished() < steps) {
      const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
      // Zero or a failed read means the child has closed its end or died, so the wait ends.
      if (n <= 0) break;
      said.append(buf, static_cast<std::size_t>(n));
    }
    ::usleep(static_cast<useconds_t>(rng() % 20000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Reads whatever was sent before the kill; the parent closed its own write end and the child
    // is dead, so read returns 0 instead of blocking.
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
      said.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    // A child that exited without being killed means this round checked nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << " ended by itself: " << said;

    // Opened read-only, so the checks see the file exactly as the killed writer left it.
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    ASSERT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok") << "round " << round;
    std::set<std::string> stored;
    SQLite::Statement ids(db, "SELECT record_id FROM records");
    while (ids.executeStep()) stored.insert(ids.getColumn(0).getString());

    std::istringstream lines(said);
    std::string tag;
    std::string value;
    std::set<int> started;
    std::set<int> done;
    // Every A must be stored, because append had returned before the id was sent.
    while (lines >> tag >> value) {
      if (tag == "A") {
        EXPECT_TRUE(stored.contains(value)) << "round " << round << ": acknowledged append lost";
        ++acknowledged;
      } else if (tag == "I") {
        started.insert(std::stoi(value));
      } else if (tag == "R") {
        continue;
      } else if (tag == "D") {
        done.insert(std::stoi(value));
      } else {
        ADD_FAILURE() << "round " << round << ": " << said;
      }
    }
    // Only batches that were begun are checked; in each one, count how many of its records are
    // stored.
    for (const int batch : started) {
      int present = 0;
      for (int i = 0; i < kImportSize; ++i)
        present += stored.contains(importRecordId(round, batch, i)) ? 1 : 0;
      // Either none or all kImportSize records, e.g. 17 of 40 means a half-applied import.
      EXPECT_TRUE(present == 0 || present == kImportSize)
          << "round " << round << ": import half applied (" << present << ")";
      // D means importJson had returned, so the whole batch must be there.
      if (done.contains(batch)) {
        EXPECT_EQ(present, kImportSize) << "round " << round << ": finished import lost";
      }
      ++importsChecked;
    }
  }
  // Fails a run in which every kill landed before any import began, which would leave the
  // all-or-nothing check untested.
  EXPECT_GT(importsChecked, 0U);
  std::cout << "crash test: " << kKills << " kills, " << acknowledged << " acknowledged appends, "
            << importsChecked << " imports checked\n";
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
