#pragma once

// Reading the date-times of a log one after another: the fold reads every trade's time.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantory {

// Microseconds since 1970-01-01T00:00:00Z of timezone-aware ISO 8601 date-times, as instantMicros
// reads each (the form the system writes directly, anything else through the general reader). The
// times of a log mostly fall on the day of the one before, so the day of the last time read in the
// system's form is kept and not worked out again when the next one shares it.
class InstantReader {
 public:
  std::optional<std::int64_t> read(std::string_view text);

 private:
  std::uint64_t dayHead_ = 0;  // "YYYY-MM-" of the kept day, as read from the text; 0: none kept
  std::uint16_t dayTail_ = 0;  // its "DD"
  std::int64_t daySeconds_ = 0;
};

}  // namespace vantory
