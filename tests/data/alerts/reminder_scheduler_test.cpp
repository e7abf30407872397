// Reminder dates in the local zone and the passes that keep scheduled notifications in step.

#include "data/services/reminder_scheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimeZone>
#include <map>

#include "data/repositories/prefs_repository.h"
#include "data/services/notifier.h"
#include "data/storage/database.h"
#include "recording_platform.h"
#include "tests/support/test_device.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

const QTimeZone kStockholm("Europe/Stockholm");

QDateTime local(int y, int m, int d, int h, int min) {
  return QDateTime(QDate(y, m, d), QTime(h, min), kStockholm);
}

TEST(NextOccurrence, Table) {
  struct Case {
    const char* name;
    QDateTime due;
    const char* repeat;
    QDateTime now;
    std::optional<QDateTime> next;
  } cases[] = {
      {"daily, yesterday's time still ahead today", local(2026, 3, 9, 9, 30), "daily",
       local(2026, 3, 10, 8, 0), local(2026, 3, 10, 9, 30)},
      {"daily, today's time passed", local(2026, 3, 9, 9, 30), "daily", local(2026, 3, 10, 10, 0),
       local(2026, 3, 11, 9, 30)},
      {"daily, exactly now is not next", local(2026, 3, 9, 9, 30), "daily", local(2026, 3, 10, 9, 30),
       local(2026, 3, 11, 9, 30)},
      // 2026-03-02 is a Monday, 2026-03-11 a Wednesday.
      {"weekly, Monday seen on a Wednesday", local(2026, 3, 2, 18, 0), "weekly", local(2026, 3, 11, 12, 0),
       local(2026, 3, 16, 18, 0)},
      {"weekly, same weekday before its time", local(2026, 3, 2, 18, 0), "weekly", local(2026, 3, 9, 17, 0),
       local(2026, 3, 9, 18, 0)},
      // Summer time starts on Sunday 2026-03-29 in Stockholm: the clock time stays 09:00.
      {"weekly across the change to summer time", local(2026, 3, 23, 9, 0), "weekly",
       local(2026, 3, 24, 9, 0), local(2026, 3, 30, 9, 0)},
      {"daily across the change back", local(2026, 10, 20, 7, 15), "daily", local(2026, 10, 25, 8, 0),
       local(2026, 10, 26, 7, 15)},
      {"monthly on the 31st in April", local(2026, 1, 31, 9, 0), "monthly", local(2026, 4, 2, 9, 0),
       local(2026, 4, 30, 9, 0)},
      {"monthly on the 31st, February passed", local(2026, 1, 31, 9, 0), "monthly", local(2026, 2, 28, 10, 0),
       local(2026, 3, 31, 9, 0)},
      {"monthly rolls into the next year", local(2026, 1, 15, 9, 0), "monthly", local(2026, 12, 20, 9, 0),
       local(2027, 1, 15, 9, 0)},
      {"future with a repeat: its due time", local(2026, 5, 1, 9, 0), "weekly", local(2026, 3, 10, 9, 0),
       local(2026, 5, 1, 9, 0)},
      {"future none", local(2026, 5, 1, 9, 0), "none", local(2026, 3, 10, 9, 0), local(2026, 5, 1, 9, 0)},
      {"past none", local(2026, 3, 1, 9, 0), "none", local(2026, 3, 10, 9, 0), std::nullopt},
      {"unknown repeat", local(2026, 3, 1, 9, 0), "yearly", local(2026, 3, 10, 9, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto next = nextOccurrence(c.due, c.repeat, c.now, kStockholm);
    ASSERT_EQ(next.has_value(), c.next.has_value()) << c.name;
    if (next) {
      EXPECT_EQ(*next, *c.next) << c.name << ": " << next->toString(Qt::ISODate).toStdString();
      EXPECT_EQ(next->toTimeZone(kStockholm).time(), c.next->time()) << c.name;
    }
  }
  // The change to summer time shortens that week by an hour.
  EXPECT_EQ(
      local(2026, 3, 23, 9, 0)
          .secsTo(*nextOccurrence(local(2026, 3, 23, 9, 0), "weekly", local(2026, 3, 24, 9, 0), kStockholm)),
      7 * 24 * 3600 - 3600);
}

TEST(MonthlyOccurrences, TwelveClampedToMonthEnds) {
  const auto dates = monthlyOccurrences(local(2026, 1, 31, 9, 0), local(2026, 2, 3, 12, 0), kStockholm);
  ASSERT_EQ(dates.size(), 12u);
  const int expectedDays[] = {28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(dates[i].date(), QDate(2 + i > 12 ? 2027 : 2026, (1 + i) % 12 + 1, expectedDays[i])) << i;
    EXPECT_EQ(dates[i].time(), QTime(9, 0)) << i;
  }
}

class ReminderSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<testing::TestDevice>(clock_);
    records_ = device_->records;
    prefs_ = device_->prefs;
    notifier_ = std::make_unique<LocalNotifier>(
        true, std::make_unique<testing::RecordingPlatform>(&shown_, &cancelled_), nullptr, prefs_, &clock_);
    notifier_->init(nullptr);
  }
  std::string reminder(const QDateTime& due, const char* repeat,
                       const std::string& text = "Check the portfolio") {
    const std::string id = newId(clock_.instant());
    records_->append(
        reminderSet(id, {.text = text, .dueTime = isoUtc(Clock::toInstant(due)), .repeat = repeat}));
    return id;
  }
  std::unique_ptr<ReminderScheduler> scheduler() {
    return std::make_unique<ReminderScheduler>(*notifier_, *prefs_, *records_, clock_, nullptr, kStockholm);
  }
  static void settle() { QCoreApplication::processEvents(); }
  std::string ids() { return prefs_->get(ReminderScheduler::kIdsPref).value_or("<unset>"); }

  FixedClock clock_{local(2026, 3, 10, 12, 0)};
  std::unique_ptr<testing::TestDevice> device_;
  RecordRepository* records_ = nullptr;
  PrefsRepository* prefs_ = nullptr;
  std::vector<PlatformNotification> shown_;
  std::vector<quint32> cancelled_;
  std::unique_ptr<LocalNotifier> notifier_;
};

TEST_F(ReminderSchedulerTest, PassesFollowTheReminders) {
  const std::string daily = reminder(local(2026, 3, 9, 9, 30), "daily", "Log the trades");
  const std::string monthly = reminder(local(2026, 1, 31, 9, 0), "monthly");
  reminder(local(2026, 3, 1, 9, 0), "none");
  auto s = scheduler();
  settle();
  const quint32 dailyId = notificationId("reminder:" + daily);
  const auto& scheduled = notifier_->scheduled();
  ASSERT_EQ(scheduled.size(), 13u);
  const auto find = [&](quint32 id) {
    return std::find_if(scheduled.begin(), scheduled.end(), [id](const auto& n) { return n.id == id; });
  };
  ASSERT_NE(find(dailyId), scheduled.end());
  EXPECT_EQ(find(dailyId)->at, local(2026, 3, 11, 9, 30));
  EXPECT_EQ(find(dailyId)->title, QStringLiteral("Log the trades"));
  EXPECT_EQ(find(dailyId)->body, QStringLiteral("Reminder"));
  EXPECT_EQ(find(dailyId)->payload, QStringLiteral("alerts"));
  ASSERT_NE(find(notificationId("reminder:" + monthly + ":m0")), scheduled.end());
  EXPECT_EQ(find(notificationId("reminder:" + monthly + ":m0"))->at, local(2026, 3, 31, 9, 0));
  EXPECT_EQ(find(notificationId("reminder:" + monthly + ":m1"))->at, local(2026, 4, 30, 9, 0));
  EXPECT_EQ(QString::fromStdString(ids()).split(QLatin1Char(',')).size(), 13);

  // A change that leaves the reminders alone schedules nothing.
  cancelled_.clear();
  records_->append(settingSet("notify_sensitivity", "normal"));
  settle();
  EXPECT_TRUE(cancelled_.empty());

  // Removing one cancels every id of the last pass and schedules the rest again.
  records_->append(reminderClear(monthly));
  settle();
  EXPECT_EQ(cancelled_.size(), 13u);
  ASSERT_EQ(notifier_->scheduled().size(), 1u);
  EXPECT_EQ(ids(), std::to_string(dailyId));

  // Due, it is shown once and the next day is scheduled at once, without withdrawing it; a restart
  // schedules the same.
  cancelled_.clear();
  clock_.set(local(2026, 3, 11, 9, 30));
  notifier_->showDue();
  settle();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].title, QStringLiteral("Log the trades"));
  ASSERT_EQ(notifier_->scheduled().size(), 1u);
  EXPECT_EQ(notifier_->scheduled()[0].at, local(2026, 3, 12, 9, 30));
  EXPECT_TRUE(cancelled_.empty());
  s = scheduler();
  settle();
  ASSERT_EQ(notifier_->scheduled().size(), 1u);
  EXPECT_EQ(notifier_->scheduled()[0].at, local(2026, 3, 12, 9, 30));
}

// A program left open: the clock moves on day by day and each occurrence is shown when it comes,
// never withdrawn by the next one's scheduling. 2026-03-16 and 2026-03-23 are Mondays; the monthly
// one falls on the 20th.
TEST_F(ReminderSchedulerTest, RepeatingRemindersKeepFiringInAProgramLeftOpen) {
  reminder(local(2026, 3, 9, 9, 30), "daily", "Daily");
  reminder(local(2026, 3, 2, 18, 0), "weekly", "Weekly");
  reminder(local(2026, 2, 20, 12, 0), "monthly", "Monthly");
  reminder(local(2026, 3, 12, 7, 0), "none", "Once");
  auto s = scheduler();
  settle();
  std::map<QString, int> seen;
  for (int day = 0; day < 16; ++day) {
    const QDate date = QDate(2026, 3, 11).addDays(day);
    for (const QTime time : {QTime(7, 0), QTime(9, 30), QTime(12, 0), QTime(18, 0), QTime(23, 59)}) {
      clock_.set(QDateTime(date, time, kStockholm));
      notifier_->showDue();
      settle();
    }
  }
  for (const PlatformNotification& n : shown_) ++seen[n.title];
  EXPECT_EQ(seen[QStringLiteral("Daily")], 16);   // 11 to 26 March
  EXPECT_EQ(seen[QStringLiteral("Weekly")], 2);   // 16 and 23 March
  EXPECT_EQ(seen[QStringLiteral("Monthly")], 1);  // 20 March
  EXPECT_EQ(seen[QStringLiteral("Once")], 1);
  EXPECT_TRUE(cancelled_.empty());
  // Still ahead: tomorrow's daily, the next Monday, April's 20th and eleven months after it.
  EXPECT_EQ(notifier_->scheduled().size(), 14u);
  EXPECT_EQ(notifier_->scheduled().front().at, local(2026, 3, 27, 9, 30));
}

TEST_F(ReminderSchedulerTest, ARestartReArmsTheSchedule) {
  reminder(local(2026, 3, 10, 18, 0), "none", "Sell before close");
  {
    auto s = scheduler();
    settle();
    ASSERT_EQ(notifier_->scheduled().size(), 1u);
  }
  // A new program on the same database, no pass yet.
  notifier_.reset();
  device_->reopen();
  records_ = device_->records;
  prefs_ = device_->prefs;
  notifier_ = std::make_unique<LocalNotifier>(
      true, std::make_unique<testing::RecordingPlatform>(&shown_, &cancelled_), nullptr, prefs_, &clock_);
  notifier_->init(nullptr);
  ASSERT_EQ(notifier_->scheduled().size(), 1u);
  clock_.set(local(2026, 3, 10, 17, 59));
  notifier_->showDue();
  settle();
  EXPECT_TRUE(shown_.empty());
  clock_.set(local(2026, 3, 10, 18, 0));
  notifier_->showDue();
  settle();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].title, QStringLiteral("Sell before close"));
}

// However many reminders there are, a pass writes the schedule once and the ids once: one durable
// write each, not one per notification.
TEST_F(ReminderSchedulerTest, APassWritesTheScheduleOnce) {
  std::vector<std::string> ids;
  const char* repeats[] = {"daily", "weekly", "monthly", "none"};
  for (int i = 0; i < 40; ++i) {
    ids.push_back(reminder(local(2026, 3, 11 + i % 20, 8 + i % 10, 0), repeats[i % 4],
                           "Reminder " + std::to_string(i)));
  }
  auto s = scheduler();
  SQLite::Database& db = device_->db->db();
  int before = db.getTotalChanges();
  s->sync();
  EXPECT_EQ(db.getTotalChanges() - before, 2);
  const std::size_t scheduled = notifier_->scheduled().size();
  EXPECT_EQ(scheduled, 10u * 12u + 30u);
  settle();  // the queued pass finds nothing changed and writes nothing
  EXPECT_EQ(notifier_->scheduled().size(), scheduled);

  // A changed reminder cancels every id of the last pass and schedules them all again: still one
  // write of each.
  records_->append(reminderClear(ids.front()));
  before = db.getTotalChanges();
  settle();
  EXPECT_EQ(db.getTotalChanges() - before, 2);
  EXPECT_EQ(cancelled_.size(), scheduled);
  EXPECT_EQ(notifier_->scheduled().size(), scheduled - 1);

  // What was written is what a restart reads back.
  LocalNotifier restarted(true, std::make_unique<testing::RecordingPlatform>(&shown_), nullptr, prefs_,
                          &clock_);
  restarted.init(nullptr);
  EXPECT_EQ(restarted.scheduled(), notifier_->scheduled());
}

// A batch leaves the schedule and the stored preference exactly as the same calls one by one would:
// the same notifications, soonest first, and those due at the same time in the order they were
// scheduled.
TEST(NotifierBatch, EndsAsTheSameCallsOneByOne) {
  struct Step {
    enum { schedule, cancel } op;
    quint32 id;
    int minute = 0;  // past noon
  };
  struct Case {
    const char* name;
    std::vector<Step> before;  // one by one, on both, before the batch
    std::vector<Step> steps;   // in a batch on one, one by one on the other
  };
  const std::vector<Case> cases = {
      {"ties keep the order they were scheduled in",
       {},
       {{Step::schedule, 1, 30}, {Step::schedule, 2, 30}, {Step::schedule, 3, 10}, {Step::schedule, 1, 30}}},
      {"cancelled and scheduled again",
       {{Step::schedule, 1, 5}, {Step::schedule, 2, 5}, {Step::schedule, 3, 5}},
       {{Step::cancel, 1},
        {Step::cancel, 2},
        {Step::cancel, 3},
        {Step::schedule, 2, 5},
        {Step::schedule, 1, 5}}},
      {"earlier ones stay ahead of a later tie",
       {{Step::schedule, 7, 20}, {Step::schedule, 8, 20}},
       {{Step::schedule, 9, 20}, {Step::schedule, 7, 40}}},
      {"scheduled then cancelled", {{Step::schedule, 4, 0}}, {{Step::schedule, 5, 1}, {Step::cancel, 5}}},
      {"cancelling what is not there", {{Step::schedule, 6, 0}}, {{Step::cancel, 99}}},
      {"nothing ever scheduled", {}, {{Step::cancel, 1}}},
  };
  const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0), kStockholm);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedClock clock{noon};
    testing::TestDevice oneByOneDevice(clock);
    testing::TestDevice batchedDevice(clock);
    std::vector<PlatformNotification> shown;
    LocalNotifier oneByOne(true, std::make_unique<testing::RecordingPlatform>(&shown), nullptr,
                           oneByOneDevice.prefs, &clock);
    LocalNotifier batched(true, std::make_unique<testing::RecordingPlatform>(&shown), nullptr,
                          batchedDevice.prefs, &clock);
    oneByOne.init(nullptr);
    batched.init(nullptr);
    const auto apply = [&](LocalNotifier& n, const Step& step) {
      if (step.op == Step::cancel) {
        n.cancel(step.id);
      } else {
        n.scheduleAt(step.id, QStringLiteral("Title %1").arg(step.id), QStringLiteral("Body"),
                     noon.addSecs(step.minute * 60));
      }
    };
    for (const Step& step : c.before) {
      apply(oneByOne, step);
      apply(batched, step);
    }
    for (const Step& step : c.steps) apply(oneByOne, step);
    {
      LocalNotifier::Batch batch(batched);
      for (const Step& step : c.steps) apply(batched, step);
      batch.commit();
    }
    EXPECT_EQ(batched.scheduled(), oneByOne.scheduled());
    EXPECT_EQ(batchedDevice.prefs->get(LocalNotifier::kSchedulePref),
              oneByOneDevice.prefs->get(LocalNotifier::kSchedulePref));
  }
}

// Nothing is written until the batch ends; a write that fails then is thrown to whoever commits,
// and a batch left without commit still does not throw from its destructor.
TEST_F(ReminderSchedulerTest, ABatchWritesAtItsEndAndAFailedWriteIsThrown) {
  {
    LocalNotifier::Batch batch(*notifier_);
    notifier_->scheduleAt(1, QStringLiteral("t"), QStringLiteral("b"), local(2026, 3, 10, 13, 0));
    EXPECT_FALSE(prefs_->get(LocalNotifier::kSchedulePref).has_value());
    batch.commit();
  }
  ASSERT_TRUE(prefs_->get(LocalNotifier::kSchedulePref).has_value());
  ASSERT_EQ(notifier_->scheduled().size(), 1u);

  device_->db->db().exec("DROP TABLE prefs");
  {
    LocalNotifier::Batch batch(*notifier_);
    notifier_->scheduleAt(2, QStringLiteral("t"), QStringLiteral("b"), local(2026, 3, 10, 14, 0));
    EXPECT_ANY_THROW(batch.commit());
  }
  EXPECT_EQ(notifier_->scheduled().size(), 2u);
  EXPECT_NO_THROW({
    LocalNotifier::Batch batch(*notifier_);
    notifier_->cancel(2);
  });
  EXPECT_EQ(notifier_->scheduled().size(), 1u);
}

TEST_F(ReminderSchedulerTest, NotReadyNotifierDoesNothing) {
  LocalNotifier off(false, std::make_unique<testing::RecordingPlatform>(&shown_), nullptr, prefs_, &clock_);
  EXPECT_FALSE(off.permitted());
  off.init(nullptr);
  EXPECT_FALSE(off.permitted());
  off.scheduleAt(1, QStringLiteral("t"), QStringLiteral("b"), local(2026, 3, 10, 13, 0));
  EXPECT_TRUE(off.scheduled().empty());
  EXPECT_TRUE(notifier_->permitted());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
