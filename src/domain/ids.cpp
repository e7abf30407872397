/*
 * Makes and reads the ids and time texts that records carry. newId builds a random UUID whose
 * first six bytes hold the creation time in milliseconds, marked as version 7. derivedId hashes a
 * fixed namespace followed by a text with SHA-1 and marks the result as version 5, so the same
 * text gives the same id on every device. The entity helpers put a kind prefix before the text and
 * derive from that. isoUtc and parseIsoInstant write and read instants as ISO 8601 text, down to
 * the microsecond.
 */
#include "domain/ids.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "domain/civil.h"

namespace vantory {
namespace {

// Hashed ahead of every derived text; changing these bytes changes every derived id, the recovered
// portfolio's included.
constexpr std::array<unsigned char, 16> kNamespace = {0x5b, 0x0c, 0x6c, 0x1e, 0x8f, 0x2a, 0x4b, 0x8e,
                                                      0x9d, 0x3f, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f};

// Writes the bytes as lowercase hex with a dash before bytes 4, 6, 8 and 10: the 36-character
// 8-4-4-4-12 shape that isUuid accepts.
std::string uuidText(const std::array<unsigned char, 16>& b) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0f]);
  }
  return out;
}

// Reads `n` decimal digits at `pos`; nothing when any is not a digit.
std::optional<int> digits(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!vantory::civil::isDigit(s[i])) return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

}  // namespace

std::string newId(Instant now) {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    throw std::runtime_error("no random bytes available for a new id");
  }
  const auto ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
  // Big-endian, so ids made later sort later as text: a count of 0x010203040506 fills bytes 0 to 5
  // with 01 02 03 04 05 06.
  for (int i = 0; i < 6; ++i) b[static_cast<std::size_t>(i)] = static_cast<unsigned char>(ms >> (40 - 8 * i));
  // Byte 6 keeps its low nibble and takes 7 as its high one; byte 8 keeps six random bits below
  // the variant bits 10.
  b[6] = static_cast<unsigned char>(0x70 | (b[6] & 0x0f));
  b[8] = static_cast<unsigned char>(0x80 | (b[8] & 0x3f));
  return uuidText(b);
}

std::string derivedId(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx, kNamespace.data(), kNamespace.size()) == 1 &&
                  EVP_DigestUpdate(ctx, text.data(), text.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx, digest.data(), &len) == 1;
  EVP_MD_CTX_free(ctx);
  // Throws rather than return an id another device could not derive alike.
  if (!ok) throw std::runtime_error("SHA-1 is not available");
  std::array<unsigned char, 16> b{};
  // Only the first 16 of the digest's 20 bytes are used.
  std::copy_n(digest.begin(), 16, b.begin());
  b[6] = static_cast<unsigned char>(0x50 | (b[6] & 0x0f));
  b[8] = static_cast<unsigned char>(0x80 | (b[8] & 0x3f));
  return uuidText(b);
}

// Only lowercase hex passes, and the version and variant bits are not checked.
bool isUuid(std::string_view v) {
  if (v.size() != 36) return false;
  for (std::size_t i = 0; i < 36; ++i) {
    const char c = v[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!vantory::civil::isDigit(c) && !(c >= 'a' && c <= 'f')) {
      return false;
    }
  }
  return true;
}

std::string tickerEntity(std::string_view ticker) {
  return derivedId("ticker:" + std::string(ticker));
}

std::string settingEntity(std::string_view key) {
  return derivedId("setting:" + std::string(key));
}

std::string deductionEntity(std::string_view portfolioId, std::optional<std::string_view> ticker,
                            std::string_view pool) {
  std::string text = "deduction:";
  text += portfolioId;
  text += ':';
  // A missing ticker and an empty one both become "*", so both name one entity, e.g.
  // "deduction:p1:*:tax".
  text += ticker && !ticker->empty() ? *ticker : std::string_view("*");
  text += ':';
  text += pool;
  return derivedId(text);
}

const std::string& recoveredPortfolioId() {
  // Derived on the first call and kept for the rest of the process.
  static const std::string id = derivedId("portfolio:recovered");
  return id;
}

std::string isoUtc(Instant instant) {
  using namespace std::chrono;
  const auto us = instant.time_since_epoch().count();
  // Days are rounded down for instants before the epoch: -1 µs gives days -1 and rem
  // 86,399,999,999, which is 23:59:59.999999 the day before.
  std::int64_t days = us / 86'400'000'000LL;
  std::int64_t rem = us % 86'400'000'000LL;
  if (rem < 0) {
    rem += 86'400'000'000LL;
    --days;
  }
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  const auto secOfDay = rem / 1'000'000;
  const auto micros = rem % 1'000'000;
  char buf[40];
  const int y = static_cast<int>(ymd.year());
  const unsigned mo = static_cast<unsigned>(ymd.month());
  const unsigned d = static_cast<unsigned>(ymd.day());
  const auto h = static_cast<int>(secOfDay / 3600);
  const auto mi = static_cast<int>(secOfDay / 60 % 60);
  const auto s = static_cast<int>(secOfDay % 60);
  int n = 0;
  // Three fraction digits when the time falls on a whole millisecond, six otherwise: 1.5 s writes
  // ".500Z", 1.000001 s writes ".000001Z".
  if (micros % 1000 == 0) {
    n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", y, mo, d, h, mi, s,
                      static_cast<int>(micros / 1000));
  } else {
    n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ", y, mo, d, h, mi, s,
                      static_cast<int>(micros));
  }
  return {buf, static_cast<std::size_t>(n)};
}

std::optional<Instant> parseIsoInstant(std::string_view s) {
  // Shape: YYYY-MM-DD(T| )HH:MM(:SS(.f{1,6})?)?(Z|[+-]HH:?MM)
  const auto year = digits(s, 0, 4);
  // 17 characters is the shortest accepted text: date, separator, hours, minutes and a
  // one-character zone.
  if (!year || s.size() < 17 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') ||
      s[13] != ':') {
    return std::nullopt;
  }
  const auto month = digits(s, 5, 2);
  const auto day = digits(s, 8, 2);
  const auto hour = digits(s, 11, 2);
  const auto minute = digits(s, 14, 2);
  if (!month || !day || !hour || !minute) return std::nullopt;
  std::size_t pos = 16;
  int second = 0;
  std::int64_t fraction = 0;
  if (pos < s.size() && s[pos] == ':') {
    const auto sec = digits(s, pos + 1, 2);
    if (!sec) return std::nullopt;
    second = *sec;
    pos += 3;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      int n = 0;
      while (pos < s.size() && vantory::civil::isDigit(s[pos])) {
        // A seventh fraction digit refuses the text instead of rounding it.
        if (++n > 6) return std::nullopt;
        fraction = fraction * 10 + (s[pos] - '0');
        ++pos;
      }
      if (n == 0) return std::nullopt;
      // Scales the fraction to microseconds: ".5" becomes 500000.
      for (int i = n; i < 6; ++i) fraction *= 10;
    }
  }
  if (pos >= s.size()) return std::nullopt;  // no zone
  std::int64_t offsetMinutes = 0;
  if (s[pos] == 'Z') {
    if (pos + 1 != s.size()) return std::nullopt;
  } else if (s[pos] == '+' || s[pos] == '-') {
    const int sign = s[pos] == '-' ? -1 : 1;
    const auto oh = digits(s, pos + 1, 2);
    if (!oh) return std::nullopt;
    std::size_t mpos = pos + 3;
    // The colon inside the offset is optional, so "+0530" and "+05:30" read alike.
    if (mpos < s.size() && s[mpos] == ':') ++mpos;
    const auto om = digits(s, mpos, 2);
    if (!om || mpos + 2 != s.size() || *oh > 23 || *om > 59) return std::nullopt;
    offsetMinutes = sign * (*oh * 60 + *om);
  } else {
    return std::nullopt;
  }
  // Impossible calendar values are refused rather than rolled into the next unit.
  if (*month < 1 || *month > 12 || *day < 1 ||
      static_cast<unsigned>(*day) > vantory::civil::daysInMonth(*year, static_cast<unsigned>(*month)) ||
      *hour > 23 || *minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t days = daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  // Subtracting the offset turns local time into UTC: 10:00 at "+02:00" is 08:00 UTC.
  const std::int64_t secs = days * 86400 + *hour * 3600 + *minute * 60 + second - offsetMinutes * 60;
  return Instant{std::chrono::microseconds{secs * 1'000'000 + fraction}};
}

}  // namespace vantory
