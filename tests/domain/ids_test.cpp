/*
 * Checks the id and time helpers: name-based version 5 ids and the entity helpers built on them,
 * time-ordered version 7 ids made from an Instant, the check for canonical UUID text, and writing
 * and parsing ISO-8601 UTC times. Known-answer tables pin the derived ids. Property checks cover
 * the random tails of new ids. The parser gets lists of aware forms that must agree and malformed
 * or impossible ones that must be refused.
 */
#include "domain/ids.h"

#include <gtest/gtest.h>

#include <set>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Builds an Instant from microseconds since the epoch, so tests can give sub-millisecond times.
Instant at(std::int64_t micros) {
  return Instant{std::chrono::microseconds{micros}};
}

// Known answers computed independently with Python's uuid.uuid5 in the namespace
// 5b0c6c1e-8f2a-4b8e-9d3f-1a2b3c4d5e6f.
TEST(DerivedIdTest, MatchesIndependentVersion5Answers) {
  // The empty text is included too: it still derives a fixed id.
  const std::pair<std::string, std::string> cases[] = {
      {"ticker:AAPL", "2c5df07a-f315-5eeb-9f88-48e742928443"},
      {"ticker:VOLV-B.ST", "5822ea14-0ea4-5a11-9afe-306cf6bcca6f"},
      {"setting:reference_currency", "ef3b74a1-40fb-56c7-b127-8da92f57e9b8"},
      {"portfolio:recovered", "cc0266d9-02ba-50a6-8d7d-16d7fafd8575"},
      {"", "d92249b2-400a-527f-a02a-a79a4952262b"},
      {"ticker:Göteborg", "234d3632-db8a-5ef6-ab05-2978c0b38517"},  // UTF-8 bytes of the name
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(derivedId(text), expected) << text;
}

TEST(DerivedIdTest, EntityHelpersDeriveFromTheirTexts) {
  EXPECT_EQ(tickerEntity("AAPL"), "2c5df07a-f315-5eeb-9f88-48e742928443");
  EXPECT_EQ(settingEntity("reference_currency"), "ef3b74a1-40fb-56c7-b127-8da92f57e9b8");
  EXPECT_EQ(recoveredPortfolioId(), "cc0266d9-02ba-50a6-8d7d-16d7fafd8575");
  const std::string portfolio = "0190a1b2-0000-7000-8000-000000000001";
  // The no-ticker case and the ticker case give different ids. The pool text is part of the input
  // as well.
  EXPECT_EQ(deductionEntity(portfolio, std::nullopt, "tax"), "f8123fab-f41e-5016-8f8d-13716c6300e4");
  EXPECT_EQ(deductionEntity(portfolio, "ERIC-B.ST", "before"), "0cbd765c-2063-5de3-a231-04b128a2a7dc");
}

TEST(NewIdTest, IsVersion7WithTheMillisecondPrefixAndRandomTail) {
  const std::int64_t ms = 1'733'000'000'123;  // 0x0193_7ed9_727b
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    // Adding 456 microseconds must not change the millisecond prefix.
    const std::string id = newId(at(ms * 1000 + 456));
    ASSERT_TRUE(isUuid(id)) << id;
    // Eight hex digits, a dash and four hex digits hold the 48-bit millisecond count.
    EXPECT_EQ(id.substr(0, 13), "01937ed9-727b") << id;
    EXPECT_EQ(id[14], '7') << id;                                          // version
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;  // RFC variant
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200U);  // 74 random bits: no repeats within one millisecond
}

TEST(IsUuidTest, AcceptsOnlyLowerCaseCanonicalText) {
  // Only lowercase hex, with dashes at the canonical places, and nothing around it is accepted.
  EXPECT_TRUE(isUuid("0190a1b2-0000-7000-8000-000000000001"));
  EXPECT_FALSE(isUuid("0190A1B2-0000-7000-8000-000000000001"));
  EXPECT_FALSE(isUuid("0190a1b200007000800000000000000001"));
  EXPECT_FALSE(isUuid("{0190a1b2-0000-7000-8000-000000000001}"));
  EXPECT_FALSE(isUuid("0190a1b2-0000-7000-8000-00000000000g"));
  EXPECT_FALSE(isUuid(""));
}

TEST(IsoUtcTest, WritesMillisecondsAndMicrosecondsOnlyWhenPresent) {
  const auto base = parseIsoInstant("2025-03-01T09:30:00Z").value();
  // 120 milliseconds are written with three digits, but 120450 microseconds need six.
  EXPECT_EQ(isoUtc(base + std::chrono::milliseconds(120)), "2025-03-01T09:30:00.120Z");
  EXPECT_EQ(isoUtc(base + std::chrono::microseconds(120450)), "2025-03-01T09:30:00.120450Z");
  // Whole seconds still get ".000".
  EXPECT_EQ(isoUtc(base), "2025-03-01T09:30:00.000Z");
  EXPECT_EQ(isoUtc(at(0)), "1970-01-01T00:00:00.000Z");
  // A "+00:00" offset is read and written back as Z, here on a leap day.
  EXPECT_EQ(isoUtc(parseIsoInstant("2024-02-29T23:59:59.999999+00:00").value()),
            "2024-02-29T23:59:59.999999Z");
}

TEST(ParseIsoInstantTest, ReadsEveryAwareFormToTheSameInstant) {
  const auto expected = parseIsoInstant("2025-06-01T08:00:00Z").value();
  // Offsets with and without a colon, a space separator, missing seconds, six fraction digits with
  // a negative offset, and Z without seconds all give the same instant.
  for (const char* text : {"2025-06-01T10:00:00+02:00", "2025-06-01T10:00:00+0200", "2025-06-01 10:00+02:00",
                           "2025-06-01T07:00:00.000000-01:00", "2025-06-01T08:00Z"}) {
    const auto parsed = parseIsoInstant(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, expected) << text;
  }
  // A single fraction digit 5 means 500 milliseconds.
  EXPECT_EQ(parseIsoInstant("2025-06-01T08:00:00.5Z").value() - expected, std::chrono::milliseconds(500));
  // Times before the epoch give a negative count of microseconds: -1'000'000 is one second.
  EXPECT_EQ(parseIsoInstant("1969-12-31T23:59:59Z").value().time_since_epoch().count(), -1'000'000);
}

TEST(ParseIsoInstantTest, RefusesNaiveMalformedAndImpossibleTimes) {
  for (const char* text : {
           "2025-06-01T08:00:00",           // no zone
           "2025-06-01T08:00:00.1234567Z",  // seven fractional digits
           "2025-06-01T08:00:00.Z",         // empty fraction
           "2025-06-01",                    // date only
           "2025-6-01T08:00:00Z",           // one-digit month
           "2025-06-01T08:00:00+2",         // short offset
           "2025-06-01T08:00:00ZZ",         // trailing text
           "2025-02-30T08:00:00Z",          // no such day
           "2025-06-01T25:00:00Z",          // no such hour
           "2023-02-29T00:00:00Z",          // not a leap year
           "2025-06-01T08:00:00+24:00",     // no such offset
           "2025-06-01t08:00:00Z",          // lower-case separator
       }) {
    EXPECT_FALSE(parseIsoInstant(text)) << text;
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
