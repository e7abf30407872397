#include "data/storage/fast_json.h"

#include <gtest/gtest.h>

#include <string>

#include "domain/json_depth.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

std::string nested(std::size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// The nesting limit holds in front of simdjson whatever the text's size and wherever its brackets
// are: brackets are counted in blocks before the full check, and that count must never hide a text
// that is too deep, nor refuse one that is not.
TEST(FastJsonTest, TheNestingLimitHoldsWhereverTheBracketsAre) {
  const std::string padding(300, ' ');
  const std::string bracketsInText = "\"" + std::string(300, '[') + std::string(300, '{') + "\"";
  struct Case {
    const char* name;
    std::string text;
    bool tooDeep;
  };
  const Case cases[] = {
      {"at the limit", nested(maxJsonDepth), false},
      {"one beyond", nested(maxJsonDepth + 1), true},
      {"objects one beyond", std::string(maxJsonDepth, '[') + R"({"a":1})" + std::string(maxJsonDepth, ']'),
       true},
      {"255 levels, one count block", nested(255), true},
      {"256 levels, past a block of 255", nested(256), true},
      {"deep after a long start", padding + nested(maxJsonDepth + 1), true},
      {"deep across block edges", std::string(250, ' ') + nested(maxJsonDepth + 1), true},
      {"many brackets inside a string", nested(3, bracketsInText), false},
      {"many brackets, shallow",
       "[" + std::string(200, ' ') +
           [] {
             std::string s;
             for (int i = 0; i < 300; ++i) s += i ? ",[]" : "[]";
             return s;
           }() +
           "]",
       false},
  };
  // Through the reader, which holds its own parser (simdjson's types are private to the library).
  FastJsonReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tooDeep) {
      try {
        static_cast<void>(reader.parse(c.text));
        ADD_FAILURE() << "read";
      } catch (const FastJsonError& e) {
        EXPECT_EQ(e.what(), jsonTooDeepMessage());
      }
    } else {
      EXPECT_EQ(reader.parse(c.text).dump(), Json::parse(c.text).dump());
    }
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
