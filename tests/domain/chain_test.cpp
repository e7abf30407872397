#include "domain/chain.h"

#include <gtest/gtest.h>

namespace vantory {
namespace {

// A body with Swedish letters: hashed as its UTF-8 bytes.
const std::string kBody =
    R"({"record_id":"0190a1b2-0000-7000-8000-000000000001","kind":"portfolio.create","payload":{"name":"Långsiktig sparportfölj"}})";

// Known answers computed independently with Python's hashlib.
TEST(NextHashTest, MatchesIndependentKnownAnswers) {
  const std::string h1 = nextHash(zeroHash, 1, kBody);
  EXPECT_EQ(h1, "c406616861217c8ce7ebeccfd3534b3931aea9550ec983e129c18c825254000e");
  EXPECT_EQ(nextHash(h1, 2, R"({"x":1})"), "ff399c26efe3a54bc3ca5bc1c13552cdec63c748a1dc0820fa601908fb8fe155");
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
  EXPECT_NE(nextHash(zeroHash, 0xFFFFFFFFFFFFFFFFULL, kBody), nextHash(zeroHash, 0x7FFFFFFFFFFFFFFFULL, kBody));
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

TEST(FollowChainTest, AGapOrRepeatFailsWithoutMovingThePosition) {
  const ChainPosition start = followChain(ChainPosition{}, {{1, kBody}});
  const std::vector<std::vector<ChainedRecord>> bad = {
      {{3, "a"}},              // starts at last_seq + 2
      {{2, "a"}, {2, "b"}},    // repeat inside the batch
      {{1, "a"}},              // repeat of the position
      {{2, "a"}, {4, "b"}},    // gap after a good record
  };
  for (const auto& batch : bad) {
    ChainPosition position = start;
    try {
      position = followChain(position, batch);
      ADD_FAILURE() << "batch starting at " << batch.front().seq << " was accepted";
    } catch (const RecordsOutOfOrder& e) {
      EXPECT_STREQ(e.what(), "records out of order");
    }
    EXPECT_EQ(position, start);
  }
}

}  // namespace
}  // namespace vantory
