#include "domain/instant_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/ids.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// The general reader's answer, which the reader must give for every text.
std::optional<std::int64_t> general(const std::string& text) {
  const auto parsed = parseIsoInstant(text);
  return parsed ? std::optional(parsed->time_since_epoch().count()) : std::nullopt;
}

// The reader keeps the day of the last time it read; whatever came before, each text must read as
// it reads alone. Texts that share a day with another but differ in the time, the zone, or in a
// way that makes them unreadable; days the calendar has in one year and not in the next.
TEST(InstantReaderTest, EachTextReadsAsAloneWhateverWasReadBefore) {
  const std::vector<std::string> texts = {
      "2025-03-01T09:30:00Z",         "2025-03-01T09:30:00.120450Z",
      "2025-03-01T23:59:59.999999Z",  "2025-03-01T11:30:00.5+02:00",
      "2025-03-01T04:00:00-05:30",    "2025-03-01T24:00:00Z",
      "2025-03-01T09:60:00Z",         "2025-03-01T09:30:00.Z",
      "2025-03-01T09:30:00",          "2025-03-01T09:30:00+24:00",
      "2025-03-01 09:30:00Z",         "2025-03-01T09:30Z",
      "2025-03-02T09:30:00Z",         "2024-02-29T12:00:00Z",
      "2025-02-29T12:00:00Z",         "2025-02-28T12:00:00Z",
      "2025-0a-01T09:30:00Z",         "1970-01-01T00:00:00Z",
      "2025-03-01T09:30:00.1234567Z", "",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(InstantReader().read(text), general(text));
    for (const std::string& before : texts) {
      InstantReader reader;
      (void)reader.read(before);
      ASSERT_EQ(reader.read(text), general(text)) << "after " << before;
    }
  }
  EXPECT_EQ(InstantReader().read("2025-03-01T09:30:00Z"), 1740821400LL * 1'000'000);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
