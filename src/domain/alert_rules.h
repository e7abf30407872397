#pragma once

// The single rules an alert check is made of: which side of its target an alert lies on, whether it
// fires, quiet hours, sensitivity thresholds and day keys. Pure: "now" and the local time of day are
// passed in.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "domain/fold.h"
#include "domain/ids.h"

namespace vantory {

// Whether the current price satisfies an alert's condition.
enum class Side { inside, outside };

// A moment seen two ways: the instant (for stored times and intervals) and the wall-clock fields of
// the user's zone (for day keys and quiet hours).
struct LocalNow {
  Instant utc{};
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
};

inline constexpr int kDailyNoteCap = 3;
inline constexpr double kThresholdTolerance = 1e-9;
inline constexpr int kDefaultMinIntervalMinutes = 1440;

struct Thresholds {
  double insight = 5;  // the whole portfolio's day change, in percent
  double move = 10;    // one symbol's day change, in percent
};

// True when the alert fires now. `previous` is the side the last check stored, if any.
bool shouldFire(const Alert& alert, Instant now, Side side, std::optional<Side> previous);

// The quiet period as (start, end) hh:mm texts; both absent when there is none.
using QuietHours = std::pair<std::optional<std::string>, std::optional<std::string>>;
QuietHours quietHoursOf(const OrderedMap<SettingValue>& settings);

// Whether `minute` (of the day, 0–1439) lies in the quiet period; a period whose start is not before
// its end passes midnight.
bool inQuietHours(const std::optional<std::string>& start, const std::optional<std::string>& end, int minute);

// "calm", "normal", "active" or whatever the setting holds; "calm" when absent.
std::string sensitivityOf(const OrderedMap<SettingValue>& settings);
Thresholds thresholdsOf(std::string_view sensitivity);

// True when |value| reaches `threshold` within the tolerance; never for a value that is not a number.
bool reaches(double value, double threshold);

// The local date as "YYYY-MM-DD".
std::string dayKey(const LocalNow& now);

}  // namespace vantory
