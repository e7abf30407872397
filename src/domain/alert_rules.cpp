/*
 * Holds the individual checks an alert run applies, each working only on values passed in: whether
 * an alert fires, the quiet period and whether a minute falls in it, the sensitivity setting and
 * its thresholds, and the local day key. Settings are looked up by key, and only text values are
 * used; any other value type counts as missing.
 */
#include "domain/alert_rules.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace vantory {
namespace {

// Minute of the day of an hh:mm text; digits that are not digits count as 0.
int minutesOf(std::string_view text) {
  auto digit = [&text](std::size_t i) {
    return i < text.size() && text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0;
  };
  // Reads positions 0, 1, 3 and 4, skipping the separator: "07:30" gives (0*10+7)*60 + 3*10+0 =
  // 450.
  return (digit(0) * 10 + digit(1)) * 60 + digit(3) * 10 + digit(4);
}

const std::string* textSetting(const OrderedMap<SettingValue>& settings, std::string_view key) {
  const SettingValue* v = settings.find(key);
  return v != nullptr ? std::get_if<std::string>(v) : nullptr;
}

}  // namespace

bool shouldFire(const Alert& alert, Instant now, Side side, std::optional<Side> previous) {
  if (!alert.armed || side != Side::inside) return false;
  // Any repeat value other than "every" fires on each check that finds an armed alert inside its
  // zone.
  if (alert.repeat != "every") return true;
  // A repeating alert fires only when the price moves into its zone, not while it stays there.
  if (previous != Side::outside) return false;
  if (!alert.firedAt) return true;
  const auto firedAt = parseIsoInstant(*alert.firedAt);
  // An unreadable time cannot hold the alert back for ever.
  if (!firedAt) return true;
  // A fractional interval is cut toward zero (90.7 gives 90), while NaN or infinity falls back to
  // the default of 1440 minutes.
  const double minutes = std::isfinite(alert.minIntervalMinutes) ? std::trunc(alert.minIntervalMinutes)
                                                                 : kDefaultMinIntervalMinutes;
  const auto interval = std::chrono::minutes(static_cast<std::int64_t>(minutes));
  // Fired at 10:00 with a 90-minute interval, the alert can fire again from 11:30 on.
  return now >= *firedAt + interval;
}

QuietHours quietHoursOf(const OrderedMap<SettingValue>& settings) {
  const std::string* start = textSetting(settings, "quiet_hours_start");
  const std::string* end = textSetting(settings, "quiet_hours_end");
  // Either setting missing, or stored as a non-text value, gives the default period of 22:00 to
  // 08:00.
  if (start == nullptr || end == nullptr) return {"22:00", "08:00"};
  if (*start == *end) return {std::nullopt, std::nullopt};
  return {*start, *end};
}

bool inQuietHours(const std::optional<std::string>& start, const std::optional<std::string>& end,
                  int minute) {
  if (!start || !end || *start == *end) return false;
  const int s = minutesOf(*start);
  const int e = minutesOf(*end);
  // With 22:00 to 08:00, s is 1320 and e is 480, so minute 1400 and minute 300 are quiet and
  // minute 600 is not.
  if (s >= e) return minute >= s || minute < e;
  return s <= minute && minute < e;
}

std::string sensitivityOf(const OrderedMap<SettingValue>& settings) {
  const std::string* value = textSetting(settings, "notify_sensitivity");
  return value != nullptr ? *value : "calm";
}

Thresholds thresholdsOf(std::string_view sensitivity) {
  if (sensitivity == "active") return {2, 4};
  if (sensitivity == "normal") return {3, 6};
  // "calm", and any other unknown value, gets the widest thresholds.
  return {5, 10};
}

bool reaches(double value, double threshold) {
  if (std::isnan(value)) return false;
  // The sign is ignored, so -6 reaches 5, and the tolerance lets 4.9999999999 count as reaching 5.
  return std::fabs(value) >= threshold - kThresholdTolerance;
}

std::string dayKey(const LocalNow& now) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", now.year, now.month, now.day);
  return buffer;
}

}  // namespace vantory
