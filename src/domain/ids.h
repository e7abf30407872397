#pragma once

// Identifiers and instants shared by every record: canonical UUID text, the derived entity ids that
// every device computes alike, and the ISO 8601 instants written into records.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantory {

// An instant in UTC with microsecond resolution, the finest a record can carry.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// A random UUID version 7: 48 bits of `now` in Unix milliseconds, then random bits. The domain never
// reads the clock itself, so the caller passes the instant.
std::string newId(Instant now);

// UUID version 5 of the UTF-8 bytes of `text` in the system's own namespace.
std::string derivedId(std::string_view text);

// True for lower-case canonical UUID text (8-4-4-4-12 hexadecimal digits).
bool isUuid(std::string_view value);

std::string tickerEntity(std::string_view ticker);
std::string settingEntity(std::string_view key);
// `ticker` empty or absent means a pool for the whole portfolio ("*").
std::string deductionEntity(std::string_view portfolioId, std::optional<std::string_view> ticker,
                            std::string_view pool);
// The portfolio that takes trades whose own portfolio is missing or deleted.
const std::string& recoveredPortfolioId();

// ISO 8601 in UTC with milliseconds, microseconds only when not zero, and "Z".
std::string isoUtc(Instant instant);

// Reads a timezone-aware ISO 8601 date-time: date, "T" or space, hours and minutes, optional seconds
// with up to six fractional digits, and "Z" or a signed offset with or without a colon. Returns
// nothing for text without a zone, of another shape, or naming an impossible date or time.
std::optional<Instant> parseIsoInstant(std::string_view text);

// Days since 1970-01-01 of a proleptic Gregorian date (no validation); Howard Hinnant's
// days_from_civil. Inline: instant readers on hot paths use it.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace vantory
