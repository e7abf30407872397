// The single alert rules: firing, quiet hours, sensitivity, thresholds and day keys.

#include <gtest/gtest.h>

#include "domain/alert_rules.h"
#include "domain/record_builders.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

Instant at(const char* iso) {
  // Dereferences the parse result unchecked, so callers pass only well-formed instants.
  return *parseIsoInstant(iso);
}

// The alert as the fold holds it after its "alert.set" and, when `firedAt` is given, an "alert.fired":
// the firing time comes from that record, never from the alert's own payload.
Alert alertFrom(const AlertSet& alert, const char* firedAt) {
  AccountState s;
  const RecordDraft set = alertSet("a1", alert);
  s.apply(set.kind, set.entityId, set.payload);
  if (firedAt != nullptr) {
    // Applies the fired record after the set record, giving the alert its last firing time.
    const RecordDraft fired = alertFired("a1", firedAt, 1);
    s.apply(fired.kind, fired.entityId, fired.payload);
  }
  // a1 is always present here, because the set record was applied above.
  return *s.alerts().find("a1");
}

OrderedMap<SettingValue> settings(std::initializer_list<std::pair<const char*, SettingValue>> values) {
  OrderedMap<SettingValue> m;
  // insertOrAssign keeps the last value given for a repeated key.
  for (const auto& [k, v] : values) m.insertOrAssign(k, v);
  return m;
}

TEST(ShouldFire, Table) {
  const AlertSet once{.ticker = "AAPL",
                      .condition = "above",
                      .price = 100,
                      .currency = "USD",
                      .armed = true,
                      .repeat = "once"};
  AlertSet every = once;
  every.repeat = "every";
  AlertSet everyHour = every;
  everyHour.minIntervalMinutes = 60;
  AlertSet everyFractional = every;
  everyFractional.minIntervalMinutes = 60.9;
  AlertSet disarmed = once;
  disarmed.armed = false;
  const char* never = nullptr;
  const char* tenUtc = "2026-03-10T10:00:00.000Z";
  const std::optional<Side> none;
  struct Case {
    const char* name;
    AlertSet alert;
    const char* firedAt;
    const char* now;
    Side side;
    std::optional<Side> previous;
    bool fires;
  } cases[] = {
      {"once inside without a previous side", once, never, "2026-03-10T10:00:00Z", Side::inside, none, true},
      {"once inside after inside", once, never, "2026-03-10T10:00:00Z", Side::inside, Side::inside, true},
      {"once outside", once, never, "2026-03-10T10:00:00Z", Side::outside, Side::outside, false},
      {"disarmed", disarmed, never, "2026-03-10T10:00:00Z", Side::inside, Side::outside, false},
      {"every without a previous side", every, never, "2026-03-10T10:00:00Z", Side::inside, none, false},
      {"every staying inside", every, never, "2026-03-10T10:00:00Z", Side::inside, Side::inside, false},
      {"every crossing in, never fired", every, never, "2026-03-10T10:00:00Z", Side::inside, Side::outside,
       true},
      {"every 60 min, 59 min later", everyHour, tenUtc, "2026-03-10T10:59:00Z", Side::inside, Side::outside,
       false},
      {"every 60 min, 60 min later", everyHour, tenUtc, "2026-03-10T11:00:00Z", Side::inside, Side::outside,
       true},
      {"every 60.9 min truncates to 60", everyFractional, tenUtc, "2026-03-10T11:00:00Z", Side::inside,
       Side::outside, true},
      {"every default day, 23:59 later", every, tenUtc, "2026-03-11T09:59:00Z", Side::inside, Side::outside,
       false},
      {"every default day, a day later", every, tenUtc, "2026-03-11T10:00:00Z", Side::inside, Side::outside,
       true},
      {"every, fired time in another zone", everyHour, "2026-03-10T11:00:00+01:00", "2026-03-10T10:59:00Z",
       Side::inside, Side::outside, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shouldFire(alertFrom(c.alert, c.firedAt), at(c.now), c.side, c.previous), c.fires) << c.name;
  }
}

TEST(QuietHours, SettingsAndMinutes) {
  // A missing or non-text setting falls back to the 22:00 to 08:00 pair, and equal values switch
  // quiet hours off altogether.
  EXPECT_EQ(quietHoursOf({}), QuietHours("22:00", "08:00"));
  EXPECT_EQ(quietHoursOf(settings({{"quiet_hours_start", std::string("23:00")}})),
            QuietHours("22:00", "08:00"));
  EXPECT_EQ(quietHoursOf(settings({{"quiet_hours_start", std::string("23:00")}, {"quiet_hours_end", true}})),
            QuietHours("22:00", "08:00"));
  EXPECT_EQ(quietHoursOf(settings(
                {{"quiet_hours_start", std::string("07:00")}, {"quiet_hours_end", std::string("07:00")}})),
            QuietHours(std::nullopt, std::nullopt));
  EXPECT_EQ(quietHoursOf(settings(
                {{"quiet_hours_start", std::string("08:00")}, {"quiet_hours_end", std::string("17:00")}})),
            QuietHours("08:00", "17:00"));

  struct Case {
    std::optional<std::string> start, end;
    int hour, minute;
    bool quiet;
  } cases[] = {
      {"22:00", "08:00", 7, 59, true},      {"22:00", "08:00", 8, 0, false},
      {"22:00", "08:00", 22, 0, true},      {"22:00", "08:00", 21, 59, false},
      {"22:00", "08:00", 0, 0, true},       {"22:00", "08:00", 12, 0, false},
      {"08:00", "17:00", 16, 59, true},     {"08:00", "17:00", 17, 0, false},
      {"08:00", "17:00", 8, 0, true},       {"08:00", "17:00", 7, 59, false},
      {"00:00", "00:00", 0, 0, false},      {"09:30", "09:30", 9, 30, false},
      {std::nullopt, "08:00", 3, 0, false}, {"23:45", "00:15", 0, 14, true},
      {"23:45", "00:15", 0, 15, false},
  };
  for (const Case& c : cases) {
    // Time of day is passed as minutes since midnight, e.g. 7:59 is 479.
    EXPECT_EQ(inQuietHours(c.start, c.end, c.hour * 60 + c.minute), c.quiet)
        << c.start.value_or("-") << "–" << c.end.value_or("-") << " at " << c.hour << ":" << c.minute;
  }
}

TEST(Sensitivity, ThresholdsAndReaching) {
  EXPECT_EQ(sensitivityOf({}), "calm");
  EXPECT_EQ(sensitivityOf(settings({{"notify_sensitivity", std::string("active")}})), "active");
  EXPECT_EQ(thresholdsOf("active").insight, 2);
  EXPECT_EQ(thresholdsOf("active").move, 4);
  EXPECT_EQ(thresholdsOf("normal").insight, 3);
  EXPECT_EQ(thresholdsOf("normal").move, 6);
  EXPECT_EQ(thresholdsOf("calm").move, 10);
  // An unknown name still yields thresholds, here an insight threshold of 5.
  EXPECT_EQ(thresholdsOf("wild").insight, 5);
  EXPECT_TRUE(reaches(-6.0, 6));
  // reaches compares the size of the move and allows a tiny shortfall, so 5.9999999999 counts for
  // 6 while 5.99 does not. NaN reaches nothing, not even 0.
  EXPECT_TRUE(reaches(5.9999999999, 6));
  EXPECT_FALSE(reaches(-5.99, 6));
  EXPECT_FALSE(reaches(std::nan(""), 0));
}

TEST(DayKey, ZeroPadded) {
  EXPECT_EQ(dayKey(LocalNow{{}, 2026, 3, 9, 23, 59}), "2026-03-09");
  // The year is padded to four digits, and month and day to two each.
  EXPECT_EQ(dayKey(LocalNow{{}, 987, 12, 31, 0, 0}), "0987-12-31");
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
