// When passes run: coalescing, the period in view, back-off and the server's retry-after. The timer
// is a fake that records what the scheduler armed; the passes are real requests to a loopback
// responder, so no test waits for a timer.

#include <QElapsedTimer>

#include "data/services/sync_scheduler.h"
#include "domain/chain.h"
#include "responder.h"
#include "sync_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

// Records only the last delay and callback armed, so each test can check what the scheduler would
// wait for without ever waiting.
class FakeTimer final : public SchedulerTimer {
 public:
  void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
    armed = delay;
    fire_ = std::move(fire);
  }
  // Keeps the callback but clears the delay, so a later elapse() fails its assertion instead of
  // firing a stopped timer.
  void stop() override { armed.reset(); }
  // Lets the armed delay pass.
  void elapse() {
    ASSERT_TRUE(armed.has_value());
    // Cleared before firing so that a pass which re-arms shows its new delay, and one that arms
    // nothing leaves armed empty.
    armed.reset();
    fire_();
  }
  std::optional<std::chrono::milliseconds> armed;

 private:
  std::function<void()> fire_;
};

// A page that accepts, rejects and returns nothing, with no more to pull and the head at seq 0
// with the zero hash, so a pass against it completes without changing the log.
std::string syncAnswer() {
  return Json{{"accepted", Json::object()},
              {"rejected", Json::object()},
              {"records", Json::array()},
              {"more", false},
              {"head_seq", 0},
              {"head_hash", std::string(zeroHash)}}
      .dump();
}

// Members are built in declaration order, so dir and responder exist before device is handed the
// responder's base address.
class SchedulerTest : public ::testing::Test {
 protected:
  SchedulerTest() : device(dir.file("d.sqlite"), responder.base()) {
    get(device.session.signIn(1, QStringLiteral("token"), QStringLiteral("someone")));
    auto owned = std::make_unique<FakeTimer>();
    // The scheduler owns the timer; this raw pointer lets the test drive it and stays valid only
    // while scheduler lives.
    timer = owned.get();
    scheduler = std::make_unique<SyncScheduler>(device.sync, device.records, std::move(owned));
  }
  ~SchedulerTest() override {
    // Destroyed before signing out, while device is still alive, since members are torn down only
    // after this body.
    scheduler.reset();
    get(device.session.signOut());
  }

  // Spins the event loop until no pass is in flight (each pass here is one quick loopback request).
  void settle() {
    QElapsedTimer waited;
    waited.start();
    // Runs the loop at least once and gives up after ten seconds even if a pass is still in
    // flight.
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (device.sync.passInFlight() && waited.elapsed() < 10000);
    // One more round for anything the finished pass queued, such as arming the next timer.
    QCoreApplication::processEvents();
  }
  void elapse() {
    timer->elapse();
    settle();
  }

  TempDir dir;
  Responder responder;
  Device device;
  FakeTimer* timer = nullptr;
  std::unique_ptr<SyncScheduler> scheduler;
};

TEST_F(SchedulerTest, RetryAfterFromTheServerSetsTheNextPass) {
  // 429 with retry-after 45 gives 45 s; a 500 still gives 45 s; success returns to the 20 s
  // period; the next 500 gives 30 s, the first table step.
  responder.set(raw(429, R"({"error":"rate_limited"})", {{"retry-after", "45"}}));
  scheduler->start();
  settle();
  EXPECT_EQ(device.sync.status().state, SyncState::unreachable);
  EXPECT_EQ(timer->armed, std::chrono::seconds(45));
  // The requested wait holds for later failures of any kind until a pass succeeds.
  responder.set(raw(500, ""));
  elapse();
  EXPECT_EQ(timer->armed, std::chrono::seconds(45));
  responder.set(raw(200, syncAnswer()));
  elapse();
  EXPECT_EQ(device.sync.status().state, SyncState::synced);
  EXPECT_EQ(timer->armed, std::chrono::seconds(20));
  responder.set(raw(500, ""));
  elapse();
  EXPECT_EQ(timer->armed, std::chrono::seconds(30));
}

TEST_F(SchedulerTest, PlainFailuresBackOffThroughTheTable) {
  responder.set(raw(503, ""));
  scheduler->start();
  settle();
  // Armed milliseconds divided by 1000, so 30000 ms is recorded as 30.
  std::vector<long> delays{static_cast<long>(timer->armed->count() / 1000)};
  for (int i = 0; i < 5; ++i) {
    elapse();
    delays.push_back(static_cast<long>(timer->armed->count() / 1000));
  }
  // Six failures: the first pass after start plus five elapses, with the table capped at 900 s.
  EXPECT_EQ(delays, (std::vector<long>{30, 60, 120, 300, 900, 900}));
  EXPECT_EQ(device.sync.failures(), 6);
}

TEST_F(SchedulerTest, LocalEditsCoalesceButWaitOutABackOff) {
  responder.set(raw(200, syncAnswer()));
  scheduler->start();
  settle();
  EXPECT_EQ(timer->armed, std::chrono::seconds(20));
  const int before = responder.count();
  device.addPortfolio("one");
  device.addPortfolio("two");
  // The two edits replace the 20 s period with a 1 s coalescing delay, and nothing is sent before
  // it fires.
  EXPECT_EQ(timer->armed, std::chrono::seconds(1));
  EXPECT_EQ(responder.count(), before);  // nothing sent until the second has passed

  // In back-off an edit leaves the back-off timer alone; hiding keeps it; showing runs at once.
  responder.set(raw(413, ""));
  elapse();
  // A 413 counts as a plain failure: first back-off step, 30 s; the second failure, after showing,
  // gives 60 s.
  EXPECT_EQ(timer->armed, std::chrono::seconds(30));
  const std::string refusedBody = responder.last().body;
  device.addPortfolio("three");
  EXPECT_EQ(timer->armed, std::chrono::seconds(30));
  scheduler->inView(false);
  EXPECT_EQ(timer->armed, std::chrono::seconds(30));
  const int hidden = responder.count();
  scheduler->inView(true);
  settle();
  EXPECT_EQ(responder.count(), hidden + 1);
  EXPECT_EQ(timer->armed, std::chrono::seconds(60));
  // The retried request carries the same batch, and the newer record after it.
  const Json first = Json::parse(refusedBody);
  const Json again = Json::parse(responder.last().body);
  // Two records, one and two, in the refused request; the retry repeats them in order and adds
  // three after them.
  ASSERT_EQ(first.at("pending").size(), 2U);
  ASSERT_EQ(again.at("pending").size(), 3U);
  EXPECT_EQ(again.at("pending")[0], first.at("pending")[0]);
  EXPECT_EQ(again.at("pending")[1], first.at("pending")[1]);
}

TEST_F(SchedulerTest, HidingStopsThePeriodAndStopEndsEverything) {
  responder.set(raw(200, syncAnswer()));
  scheduler->start();
  settle();
  EXPECT_EQ(timer->armed, std::chrono::seconds(20));
  scheduler->inView(false);
  EXPECT_FALSE(timer->armed.has_value());
  device.addPortfolio("edit while hidden");
  EXPECT_EQ(timer->armed, std::chrono::seconds(1));
  scheduler->stop();
  EXPECT_FALSE(timer->armed.has_value());
  device.addPortfolio("after stop");
  EXPECT_FALSE(timer->armed.has_value());
}

TEST_F(SchedulerTest, OutOfOrderRecordsFailThePassWithoutTouchingTheStatusOrArmingATimer) {
  responder.set(raw(200, syncAnswer()));
  scheduler->start();
  settle();
  const SyncStatus before = device.sync.status();
  // Records starting at seq 2 while the device's lastSeq is 0 make the pass throw
  // RecordsOutOfOrder.
  responder.set(raw(200, Json{{"accepted", Json::object()},
                              {"rejected", Json::object()},
                              {"records", Json::array({Json{{"seq", 2}, {"body", "{}"}}})},
                              {"more", false},
                              {"head_seq", 2},
                              {"head_hash", std::string(zeroHash)}}
                             .dump()));
  auto outcome = run(device.sync.syncNow());
  ASSERT_TRUE(outcome.error);
  EXPECT_THROW(outcome.rethrow(), RecordsOutOfOrder);
  EXPECT_EQ(device.sync.status(), before);
  EXPECT_EQ(device.session.lastSeq(), 0);
  // The timer armed by the earlier successful pass fires, that pass fails the same way and leaves
  // nothing armed.
  elapse();
  EXPECT_FALSE(timer->armed.has_value());
}

TEST(SchedulerDelay, Table) {
  const auto s = [](long v) { return std::chrono::milliseconds(v * 1000); };
  // The first argument is the failure count: zero and one both give 30 s, three gives 120 s, five
  // or more 900 s; a retry-after replaces the table value.
  EXPECT_EQ(SyncScheduler::nextDelay(0, std::nullopt), s(30));
  EXPECT_EQ(SyncScheduler::nextDelay(1, std::nullopt), s(30));
  EXPECT_EQ(SyncScheduler::nextDelay(3, std::nullopt), s(120));
  EXPECT_EQ(SyncScheduler::nextDelay(5, std::nullopt), s(900));
  EXPECT_EQ(SyncScheduler::nextDelay(40, std::nullopt), s(900));
  EXPECT_EQ(SyncScheduler::nextDelay(4, std::chrono::seconds(45)), s(45));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
