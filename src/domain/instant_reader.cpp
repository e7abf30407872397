#include "domain/instant_reader.h"

#include <cstring>

#include "domain/civil.h"
#include "domain/ids.h"

namespace vantory {
namespace {

using civil::isDigit;

// 1 when `c` is not a digit: checks to be combined with `|` and tested once.
inline unsigned notDigit(char c) {
  return isDigit(c) ? 0u : 1u;
}

constexpr std::int64_t kReaderMicrosPerSecond = 1'000'000;

inline int readTwoDigits(const char* p) {
  return (p[0] - '0') * 10 + (p[1] - '0');
}

// The start of the day "YYYY-MM-DD" at `p`, in seconds since the epoch; nothing for any other shape
// or a day the calendar does not have.
std::optional<std::int64_t> daySeconds(const char* p) {
  // Every check made, then one branch: the checks are cheap, mispredicted branches are not.
  const unsigned bad = static_cast<unsigned>(p[4] != '-') | static_cast<unsigned>(p[7] != '-') |
                       notDigit(p[0]) | notDigit(p[1]) | notDigit(p[2]) | notDigit(p[3]) | notDigit(p[5]) |
                       notDigit(p[6]) | notDigit(p[8]) | notDigit(p[9]);
  if (bad != 0) return std::nullopt;
  const int year = readTwoDigits(p) * 100 + readTwoDigits(p + 2);
  const int month = readTwoDigits(p + 5);
  const int day = readTwoDigits(p + 8);
  if (month < 1 || month > 12 || day < 1 ||
      static_cast<unsigned>(day) > civil::daysInMonth(year, static_cast<unsigned>(month))) {
    return std::nullopt;
  }
  return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400;
}

// The rest of the system's form after the day, from the "T" at p[10] to the end (n bytes in all):
// HH:MM:SS, an optional fraction of one to six digits, then "Z" or "+HH:MM"/"-HH:MM". Microseconds
// from the start of the day in UTC; nothing for any other shape or an impossible value.
std::optional<std::int64_t> timeOfDayMicros(const char* p, std::size_t n) {
  const unsigned bad = static_cast<unsigned>(p[10] != 'T') | static_cast<unsigned>(p[13] != ':') |
                       static_cast<unsigned>(p[16] != ':') | notDigit(p[11]) | notDigit(p[12]) |
                       notDigit(p[14]) | notDigit(p[15]) | notDigit(p[17]) | notDigit(p[18]);
  if (bad != 0) return std::nullopt;
  const int hour = readTwoDigits(p + 11);
  const int minute = readTwoDigits(p + 14);
  const int second = readTwoDigits(p + 17);
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;

  std::size_t pos = 19;
  std::int64_t fraction = 0;
  if (p[pos] == '.') {
    ++pos;
    std::int64_t weight = 100000;
    const std::size_t start = pos;
    while (pos < n && pos - start < 6 && isDigit(p[pos])) {
      fraction += (p[pos] - '0') * weight;
      weight /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  std::int64_t offsetMinutes = 0;
  if (pos + 1 == n && p[pos] == 'Z') {
    offsetMinutes = 0;
  } else if (pos + 6 == n && (p[pos] == '+' || p[pos] == '-') && isDigit(p[pos + 1]) && isDigit(p[pos + 2]) &&
             p[pos + 3] == ':' && isDigit(p[pos + 4]) && isDigit(p[pos + 5])) {
    const int oh = readTwoDigits(p + pos + 1);
    const int om = readTwoDigits(p + pos + 4);
    if (oh > 23 || om > 59) return std::nullopt;
    offsetMinutes = (p[pos] == '-' ? -1 : 1) * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  const std::int64_t seconds = hour * 3600 + minute * 60 + second - offsetMinutes * 60;
  return seconds * kReaderMicrosPerSecond + fraction;
}

}  // namespace

std::optional<std::int64_t> InstantReader::read(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n > 19) {
    std::uint64_t head = 0;
    std::uint16_t tail = 0;
    std::memcpy(&head, p, sizeof head);
    std::memcpy(&tail, p + 8, sizeof tail);
    std::optional<std::int64_t> day;
    if (head == dayHead_ && tail == dayTail_ && dayHead_ != 0) {
      day = daySeconds_;
    } else if ((day = daySeconds(p))) {
      dayHead_ = head;
      dayTail_ = tail;
      daySeconds_ = *day;
    }
    if (day) {
      if (const auto time = timeOfDayMicros(p, n)) return *day * kReaderMicrosPerSecond + *time;
    }
  }
  const auto parsed = parseIsoInstant(text);
  if (!parsed) return std::nullopt;
  return parsed->time_since_epoch().count();
}

}  // namespace vantory
