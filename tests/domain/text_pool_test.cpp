#include "domain/text_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "domain/fold.h"
#include "domain/ordered_map.h"
#include "ledger_records.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::kMain;
using testing::rec;
using testing::uuid;

// Texts of many sizes, enough to fill several blocks, and one far larger than a block.
std::vector<std::string> manyTexts() {
  std::vector<std::string> out;
  for (int i = 0; i < 20000; ++i) out.push_back("text-" + std::to_string(i) + std::string(i % 40, 'x'));
  out.push_back(std::string(200000, 'L'));
  out.emplace_back();
  return out;
}

TEST(TextPoolTest, StoredTextsKeepTheirBytesWhileThePoolGrows) {
  TextPool pool;
  const auto texts = manyTexts();
  std::vector<std::string_view> stored;
  std::vector<std::string_view> interned;
  for (const std::string& t : texts) {
    stored.push_back(pool.store(t));
    interned.push_back(pool.intern(t));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(stored[i], texts[i]) << i;
    ASSERT_EQ(interned[i], texts[i]) << i;
    ASSERT_NE(stored[i].data(), texts[i].data()) << "a copy, not the caller's text";
    ASSERT_NE(stored[i].data(), nullptr);
  }
  // Interning gives the one copy of each text, whatever the caller's copy.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string again = texts[i];
    ASSERT_EQ(pool.intern(again).data(), interned[i].data()) << i;
  }
  EXPECT_NE(pool.intern("SEK").data(), pool.intern("SEKX").data());
}

TEST(TextPoolTest, CopiesShareWhatWasWrittenAndGrowApart) {
  auto original = std::make_unique<TextPool>();
  const std::string_view before = original->intern("USD");
  const std::string_view time = original->store("2025-05-02T09:00:00Z");
  TextPool copy(*original);
  // Both go on writing; neither may write over the other's texts.
  std::vector<std::string_view> fromOriginal;
  std::vector<std::string_view> fromCopy;
  for (int i = 0; i < 3000; ++i) {
    fromOriginal.push_back(original->store("o" + std::to_string(i)));
    fromCopy.push_back(copy.store("c" + std::to_string(i)));
  }
  EXPECT_EQ(copy.intern("USD").data(), before.data()) << "the copy knows the interned texts";
  original.reset();
  // The copy's views, and those it shares with the original, outlive the original.
  EXPECT_EQ(before, "USD");
  EXPECT_EQ(time, "2025-05-02T09:00:00Z");
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(fromCopy[i], "c" + std::to_string(i));

  TextPool assigned;
  assigned = copy;
  const std::string_view later = assigned.store("after assignment");
  EXPECT_EQ(copy.store("written by the copy"), "written by the copy");
  EXPECT_EQ(later, "after assignment");
}

TEST(TextPoolTest, InternedTextsAreNumberedInFirstUseOrderAndCopiesKeepTheNumbers) {
  TextPool pool;
  const std::vector<std::string> texts = {"SEK", "", "USD", "00000000-0000-7000-8000-000000000001", "SE"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const TextPool::Interned kept = pool.internWithId(texts[i]);
    EXPECT_EQ(kept.id, i) << texts[i];
    EXPECT_EQ(kept.text, texts[i]);
  }
  (void)pool.store("stored texts take no number");
  EXPECT_EQ(pool.internWithId("USD").id, 2u);
  EXPECT_EQ(pool.internWithId(std::string("SE")).id, 4u);
  EXPECT_EQ(pool.internedCount(), texts.size());
  EXPECT_EQ(pool.intern("").data(), pool.intern(std::string()).data());

  TextPool copy(pool);
  EXPECT_EQ(copy.internWithId("").id, 1u);
  EXPECT_EQ(copy.internWithId("NOK").id, 5u);
  EXPECT_EQ(pool.internWithId("EUR").id, 5u) << "copies number their own new texts";

  // Numbers stay dense and texts distinct as the table grows.
  for (int i = 0; i < 5000; ++i) {
    const TextPool::Interned kept = copy.internWithId("T" + std::to_string(i));
    ASSERT_EQ(kept.id, 6u + static_cast<unsigned>(i));
  }
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(copy.internWithId("T" + std::to_string(i)).id, 6u + unsigned(i));
}

// A lane remembers the last text interned through it; it must answer exactly as the pool does,
// also for texts that share their size and first and last eight bytes with the one remembered.
TEST(TextPoolTest, ALaneAnswersAsThePoolDoes) {
  const std::vector<std::string> texts = {"SEK",
                                          "SEK",
                                          "SEL",
                                          "",
                                          "",
                                          "aba",
                                          "aab",
                                          "ab",
                                          "b",
                                          "abcd",
                                          "abcdabcd",
                                          "abcdabcd",
                                          "AAAAAAAA-x-BBBBBBBB",
                                          "AAAAAAAA-y-BBBBBBBB",
                                          "AAAAAAAA-y-BBBBBBBB",
                                          "AAAAAAAA--BBBBBBBB",
                                          "0123456789abcdef",
                                          "0123456789abcdeF",
                                          "0123456789abcdef",
                                          "SEK"};
  TextPool pool;
  TextPool plain;
  for (const std::size_t lane : {std::size_t{0}, TextPool::kLanes - 1}) {
    for (const std::string& text : texts) {
      const std::string copy = text;  // the caller's own bytes, elsewhere each time
      const TextPool::Interned viaLane = pool.internWithId(copy, lane);
      const TextPool::Interned direct = pool.internWithId(text);
      ASSERT_EQ(viaLane.text, text) << lane;
      ASSERT_EQ(viaLane.text.data(), direct.text.data()) << text;
      ASSERT_EQ(viaLane.id, direct.id) << text;
      ASSERT_EQ(viaLane.id, plain.internWithId(text).id) << text;
    }
  }

  // A pool that was moved from or assigned to starts its lanes afresh: they never name texts of the
  // blocks it held before.
  TextPool moved(std::move(pool));
  EXPECT_EQ(moved.intern("SEK", 0), "SEK");
  const TextPool::Interned fresh = pool.internWithId("SEK", 0);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(fresh.text, "SEK");
  EXPECT_EQ(fresh.id, 0u);
  TextPool other;
  (void)other.intern("USD", 1);
  TextPool target;
  (void)target.intern(std::string(100, 'x'), 1);
  target = other;
  EXPECT_EQ(target.intern(std::string(100, 'x'), 1), std::string(100, 'x'));
  EXPECT_EQ(target.internWithId("USD", 1).id, 0u);
  target = std::move(moved);
  EXPECT_EQ(target.internWithId("SEK", 1).id, plain.internWithId("SEK").id);
}

// The hash and comparison the maps and the pool look texts up by: every byte counts, at every length
// (the word-wise reading has separate paths below 4, 8 and 16 bytes and for longer texts).
TEST(TextHashTest, EveryByteCountsAtEveryLength) {
  for (std::size_t n = 0; n <= 80; ++n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + (i * 7) % 26);
    const std::string same = text;
    ASSERT_TRUE(sameText(text, same)) << n;
    ASSERT_EQ(textHash(text), textHash(same)) << n;
    // A view inside a larger buffer reads only its own bytes.
    const std::string padded = "##" + text + "##";
    ASSERT_TRUE(sameText(std::string_view(padded).substr(2, n), text)) << n;
    ASSERT_EQ(textHash(std::string_view(padded).substr(2, n)), textHash(text)) << n;
    for (std::size_t i = 0; i < n; ++i) {
      std::string changed = text;
      changed[i] = static_cast<char>(changed[i] ^ 0x20);
      ASSERT_FALSE(sameText(text, changed)) << n << " at " << i;
      ASSERT_NE(textHash(text), textHash(changed)) << n << " at " << i;
    }
    ASSERT_FALSE(sameText(text, text + "a")) << n;
    ASSERT_NE(textHash(text), textHash(text + "a")) << n;
    ASSERT_NE(textHash(text), textHash(text + '\0')) << n;
  }
}

// Ids that differ only in a few hex digits spread over the slots a map takes from the low bits,
// and their high bits (the tags that spare most probes a comparison) differ as well.
TEST(TextHashTest, SimilarIdsSpreadOverLowAndHighBits) {
  constexpr std::size_t kIds = 1 << 14;
  std::vector<int> low(kIds, 0);
  std::vector<int> high(kIds, 0);
  char buf[40];
  for (std::size_t i = 0; i < kIds; ++i) {
    std::snprintf(buf, sizeof buf, "0190a1b2-c3d4-7%03zx-8000-%012zx", i % 4096, i / 7);
    const std::uint64_t h = textHash(buf);
    ++low[h & (kIds - 1)];
    ++high[(h >> 32) & (kIds - 1)];
  }
  // A uniform spread fills about 1 - 1/e of the slots; a hash that ignored some of the varying
  // digits would fill far fewer.
  for (const auto* counts : {&low, &high}) {
    const auto used =
        static_cast<double>(std::count_if(counts->begin(), counts->end(), [](int c) { return c > 0; }));
    EXPECT_GT(used / kIds, 0.6);
    EXPECT_LT(*std::max_element(counts->begin(), counts->end()), 12);
  }
}

Json trade(int id, const std::string& ticker, const std::string& broker) {
  return rec(tradeAdd(uuid(id), {.portfolioId = kMain,
                                 .ticker = ticker,
                                 .shares = 10,
                                 .priceNative = 100,
                                 .nativeCurrency = "SEK",
                                 .enteredPrice = 100,
                                 .enteredCurrency = "SEK",
                                 .tradeTime = "2025-05-02T09:00:00Z",
                                 .priceSource = "typed",
                                 .broker = broker}));
}

// The trades of a state view its own texts: a copy of the state must stand on its own when the
// original goes, and changes to either must not show in the other.
TEST(TextPoolTest, ACopiedStateOutlivesItsOriginalAndChangesApart) {
  auto original = std::make_unique<AccountState>();
  original->apply(rec(portfolioCreate(kMain, "Main")));
  for (int i = 10; i < 400; ++i) original->apply(trade(i, "T" + std::to_string(i % 7) + ".ST", "Avanza"));
  const std::string before = original->toJson().dump();

  AccountState copy = *original;
  copy.apply(trade(500, "COPY.ST", "Nordnet"));
  copy.apply(rec(tradeAmend(uuid(10), {.broker = "Degiro"})));
  original->apply(trade(501, "ORIG.ST", "Avanza"));
  original->apply(rec(tradeAmend(uuid(11), {.broker = "SEB"})));
  EXPECT_EQ(original->trades().find(uuid(10))->broker, "Avanza");
  EXPECT_EQ(original->trades().find(uuid(11))->broker, "SEB");
  EXPECT_EQ(copy.trades().find(uuid(11))->broker, "Avanza");
  EXPECT_FALSE(copy.trades().contains(uuid(501)));
  EXPECT_FALSE(original->trades().contains(uuid(500)));
  original.reset();

  const Trade* kept = copy.trades().find(uuid(12));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->ticker, "T5.ST");
  EXPECT_EQ(kept->tradeTime, "2025-05-02T09:00:00Z");
  EXPECT_EQ(copy.trades().find(uuid(10))->broker, "Degiro");
  EXPECT_EQ(copy.trades().find(uuid(500))->ticker, "COPY.ST");

  // Undoing the copy's own changes gives back the original's state, text for text.
  copy.apply(rec(tradeAmend(uuid(10), {.broker = "Avanza"})));
  AccountState moved = std::move(copy);
  Json j = moved.toJson();
  j["trades"].erase(uuid(500));
  EXPECT_EQ(j.dump(), before);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
