#include "domain/chain.h"

#include <gtest/gtest.h>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// A body with Swedish letters: hashed as its UTF-8 bytes.
const std::string kBody =
    R"({"record_id":"0190a1b2-0000-7000-8000-000000000001","kind":"portfolio.create","payload":{"name":"Långsiktig sparportfölj"}})";

// Known answers computed independently with Python's hashlib.
TEST(NextHashTest, MatchesIndependentKnownAnswers) {
  const std::string h1 = nextHash(zeroHash, 1, kBody);
  EXPECT_EQ(h1, "c406616861217c8ce7ebeccfd3534b3931aea9550ec983e129c18c825254000e");
  EXPECT_EQ(nextHash(h1, 2, R"({"x":1})"),
            "ff399c26efe3a54bc3ca5bc1c13552cdec63c748a1dc0820fa601908fb8fe155");
}

TEST(NextHashTest, FromZeroIsTheDigestOfZeroBytesSequenceAndBody) {
  std::string bytes(32, '\0');
  bytes += std::string("\0\0\0\0\0\0\0\x01", 8);
  bytes += kBody;
  EXPECT_EQ(nextHash(zeroHash, 1, kBody), sha256Hex(bytes));
}

TEST(NextHashTest, EveryInputChangesTheHash) {
  const std::string base = nextHash(zeroHash, 1, kBody);
  std::string changedBody = kBody;
  changedBody[changedBody.size() - 3] = 'X';
  EXPECT_NE(nextHash(zeroHash, 2, kBody), base);
  EXPECT_NE(nextHash(zeroHash, 1, changedBody), base);
  EXPECT_NE(nextHash(base, 1, kBody), base);
  // The 8-byte sequence number covers the full unsigned range.
  EXPECT_NE(nextHash(zeroHash, 0xFFFFFFFFFFFFFFFFULL, kBody),
            nextHash(zeroHash, 0x7FFFFFFFFFFFFFFFULL, kBody));
}

TEST(NextHashTest, RefusesAPreviousHashThatIsNotHex) {
  EXPECT_THROW(nextHash("xyz0", 1, kBody), std::invalid_argument);
  EXPECT_THROW(nextHash("000", 1, kBody), std::invalid_argument);
}

TEST(FollowChainTest, AdvancesThroughAContiguousBatch) {
  const std::vector<ChainedRecord> batch = {{1, kBody}, {2, R"({"x":1})"}};
  const ChainPosition end = followChain(ChainPosition{}, batch);
  EXPECT_EQ(end.lastSeq, 2U);
  EXPECT_EQ(end.lastHash, "ff399c26efe3a54bc3ca5bc1c13552cdec63c748a1dc0820fa601908fb8fe155");
  // Continuing from the middle gives the same head.
  const ChainPosition mid = followChain(ChainPosition{}, {batch[0]});
  EXPECT_EQ(followChain(mid, {batch[1]}), end);
  EXPECT_EQ(followChain(end, {}), end);
}

// The genuine log's records from any point of it reach the server's head. A changed body, swapped
// bodies or a wrong starting hash reach the same number with another hash: each hash covers the one
// before, so the device's comparison with the head catches them.
TEST(FollowChainTest, ReachesTheHeadOnlyAlongTheGenuineLog) {
  const std::vector<ChainedRecord> log = {
      {1, kBody}, {2, R"({"x":1})"}, {3, R"({"x":2})"}, {4, R"({"x":3})"}};
  std::vector<ChainPosition> genuine(1);  // the position after each record, from the start
  for (const auto& r : log) genuine.push_back({r.seq, nextHash(genuine.back().lastHash, r.seq, r.body)});
  ASSERT_EQ(genuine[2].lastHash, "ff399c26efe3a54bc3ca5bc1c13552cdec63c748a1dc0820fa601908fb8fe155");
  std::vector<ChainedRecord> changed = log;
  changed[1].body = R"({"x":9})";
  std::vector<ChainedRecord> swapped = log;
  std::swap(swapped[1].body, swapped[2].body);

  struct Case {
    const char* name;
    ChainPosition from;
    std::vector<ChainedRecord> batch;
    std::uint64_t endSeq;
    bool onTheLog;
  };
  const std::vector<Case> cases = {
      {"the whole log from the start", {}, log, 4, true},
      {"from a known head", genuine[2], {log[2], log[3]}, 4, true},
      {"nothing from the start", {}, {}, 0, true},
      {"nothing from a known head", genuine[3], {}, 3, true},
      {"one body changed", {}, changed, 4, false},
      {"two bodies swapped", {}, swapped, 4, false},
      {"a known head with the wrong hash", {2, genuine[1].lastHash}, {log[2], log[3]}, 4, false},
  };
  for (const Case& c : cases) {
    const ChainPosition end = followChain(c.from, c.batch);
    EXPECT_EQ(end.lastSeq, c.endSeq) << c.name;
    EXPECT_EQ(end == genuine[c.endSeq], c.onTheLog) << c.name;
  }
}

// Where and why the numbering breaks: the first record that does not follow, the number it should
// have had, and whether records are missing before it or it repeats one already followed.
TEST(FollowChainTest, AGapOrRepeatFailsWithoutMovingThePosition) {
  const ChainPosition start = followChain(ChainPosition{}, {{1, kBody}});
  struct Case {
    const char* name;
    std::vector<ChainedRecord> batch;
    std::size_t index;
    std::uint64_t expected;
    bool gap;
  };
  const std::vector<Case> bad = {
      {"starts at last_seq + 2", {{3, "a"}}, 0, 2, true},
      {"repeat inside the batch", {{2, "a"}, {2, "b"}}, 1, 3, false},
      {"repeat of the position", {{1, "a"}}, 0, 2, false},
      {"gap after a good record", {{2, "a"}, {4, "b"}}, 1, 3, true},
      {"numbered from zero again", {{0, "a"}}, 0, 2, false},
  };
  for (const Case& c : bad) {
    ChainPosition position = start;
    try {
      position = followChain(position, c.batch);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const RecordsOutOfOrder& e) {
      EXPECT_STREQ(e.what(), "records out of order");
      EXPECT_EQ(e.index(), c.index) << c.name;
      EXPECT_EQ(e.expected(), c.expected) << c.name;
      EXPECT_EQ(e.found(), c.batch[c.index].seq) << c.name;
      EXPECT_EQ(e.gap(), c.gap) << c.name;
    }
    EXPECT_EQ(position, start) << c.name;
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
