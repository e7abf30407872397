/*
 * Checks jsonTooDeepAt, which gives the offset of the first opener that goes past the depth limit
 * (64 unless narrowed) and ignores brackets inside strings, and parseJsonWithin, which refuses
 * such text with a parse error naming the limit, or yields a discarded value when its second
 * argument is false. Each case pairs a built text with the offset it expects, or with none.
 */
#include "domain/json_depth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/records.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Nested empty arrays: the n-th opener sits at index n - 1, so arrays(65) is refused at 64.
std::string arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Each level adds the five characters {"k": so the 65th brace opens at 64 * 5 = 320.
std::string objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"k":)";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

std::string repeat(const std::string& part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

TEST(JsonDepthTest, RefusesTheFirstLevelBeyondTheLimitAndNothingShallower) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::size_t> at;  // where the first level beyond 64 opens
  };
  // Each [{"a": pair adds two levels in six characters, so the 33rd pair's bracket at 6 * 32 opens
  // level 65. After a leading string the outer bracket already holds one level, so the inner 64th
  // opener is the one refused.
  const std::vector<Case> cases{
      {"arrays 64 deep", arrays(64), std::nullopt},
      {"arrays 65 deep", arrays(65), 64},
      {"arrays 20000 deep", arrays(20000), 64},
      {"objects 64 deep", objects(64), std::nullopt},
      {"objects 65 deep", objects(65), 64 * 5},
      {"arrays and objects mixed, 64", repeat(R"([{"a":)", 32) + "0" + repeat("}]", 32), std::nullopt},
      {"arrays and objects mixed, 66", repeat(R"([{"a":)", 33) + "0" + repeat("}]", 33), 6 * 32},
      {"wide but shallow", "[" + repeat("[],{},", 1000) + "0]", std::nullopt},
      {"brackets inside a string", R"(["a)" + std::string(100, '[') + R"("])", std::nullopt},
      {"escaped quote keeps the string open", R"(["\")" + std::string(100, '{') + R"("])", std::nullopt},
      {"escaped backslash ends the string", R"(["\\",)" + arrays(65) + "]", 6 + 63},
      {"brackets after a string are counted", R"(["x",)" + arrays(64) + "]", 5 + 63},
      {"unbalanced closers do not hide openers", std::string(100, ']') + std::string(65, '['), 100 + 64},
      {"truncated at 64 open levels", std::string(64, '['), std::nullopt},
      {"truncated at 65 open levels", std::string(65, '['), 64},
      {"unterminated string", "[\"" + std::string(100, '['), std::nullopt},
      {"trailing backslash", "[\"\\", std::nullopt},
      {"empty", "", std::nullopt},
      {"not JSON at all", "hello", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jsonTooDeepAt(c.text), c.at);
  }
}

TEST(JsonDepthTest, TheLimitCanBeNarrowed) {
  EXPECT_EQ(jsonTooDeepAt("[[1]]", 2), std::nullopt);
  // The third opener, at index 2, lies beyond a limit of 2; with a limit of 0 only a scalar is
  // allowed.
  EXPECT_EQ(jsonTooDeepAt("[[[1]]]", 2), 2U);
  EXPECT_EQ(jsonTooDeepAt("1", 0), std::nullopt);
  EXPECT_EQ(jsonTooDeepAt("[]", 0), 0U);
}

TEST(JsonDepthTest, ParsingRefusesDeepTextWithAMessageThatNamesTheLimit) {
  EXPECT_EQ(jsonTooDeepMessage(), "JSON nested deeper than 64 levels");
  for (const auto& text : {arrays(65), objects(65), arrays(20000)}) {
    try {
      (void)parseJsonWithin<nlohmann::json>(text);
      ADD_FAILURE() << "parsed text nested too deep";
    } catch (const nlohmann::json::parse_error& e) {
      EXPECT_NE(std::string(e.what()).find("JSON nested deeper than 64 levels"), std::string::npos)
          << e.what();
    }
    // With false the same text yields a discarded value instead of an exception.
    EXPECT_TRUE(parseJsonWithin<Json>(text, false).is_discarded());
  }
}

TEST(JsonDepthTest, ParsingAtTheLimitKeepsTheValueWhole) {
  for (const auto& text : {arrays(64), objects(64)}) {
    // Dumping gives back the exact text, so a value at the limit is kept whole.
    EXPECT_EQ(parseJsonWithin<nlohmann::json>(text).dump(), text);
    EXPECT_EQ(parseJsonWithin<Json>(text, false).dump(), text);
  }
  // What the parser refuses for other reasons is refused as before.
  EXPECT_THROW((void)parseJsonWithin<Json>("[1,"), nlohmann::json::parse_error);
  EXPECT_TRUE(parseJsonWithin<Json>("{\"a\"", false).is_discarded());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
