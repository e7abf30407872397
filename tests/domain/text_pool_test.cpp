#include "domain/text_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "domain/fold.h"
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
