// Reading the server's sync answer: the typed values a page gives the device, and the answers it
// refuses before anything is written.

#include "data/services/sync_answer.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantory {
namespace {

TEST(SyncAnswerTest, ReadsAPageIntoTypedValues) {
  Json answer = Json::parse(R"({
    "accepted": {"r-1": 7, "r-2": 8},
    "rejected": {"r-3": "device_id is reserved for the server"},
    "repair": true,
    "records": [{"seq": 1, "body": "{\"a\":1}"}, {"seq": 2, "body": "{\"b\": 2}"}],
    "more": true,
    "head_seq": 9,
    "head_hash": "abcd"
  })");
  const SyncAnswer page = readSyncAnswer(answer);
  using Accepted = std::pair<std::string, std::int64_t>;
  using Rejected = std::pair<std::string, std::string>;
  EXPECT_EQ(page.accepted, (std::vector<Accepted>{{"r-1", 7}, {"r-2", 8}}));
  EXPECT_EQ(page.rejected, (std::vector<Rejected>{{"r-3", "device_id is reserved for the server"}}));
  EXPECT_TRUE(page.repair);
  ASSERT_EQ(page.records.size(), 2U);
  EXPECT_EQ(page.records[1].seq, 2U);
  EXPECT_EQ(page.records[1].body, R"({"b": 2})");  // the text as sent, spacing and all
  EXPECT_TRUE(page.changesAnything());
  EXPECT_TRUE(moreToPull(answer));
  EXPECT_EQ(serverHead(answer), (ChainPosition{9, "abcd"}));
}

// Every part may be missing or null: the server leaves out what it has nothing to say about.
TEST(SyncAnswerTest, MissingOrNullPartsAreEmpty) {
  for (const char* text : {R"({})", R"({"accepted": null, "rejected": null, "repair": null, "records": null,
                                     "more": null})"}) {
    Json answer = Json::parse(text);
    const SyncAnswer page = readSyncAnswer(answer);
    EXPECT_FALSE(page.changesAnything()) << text;
    EXPECT_FALSE(moreToPull(answer)) << text;
  }
}

// The end of the page is read only when the pass needs it: a page that says "more" may leave the
// head out, and the page itself is read without looking at either.
TEST(SyncAnswerTest, TheHeadIsReadOnlyWhenAsked) {
  Json answer = Json::parse(R"({"records": [{"seq": 1, "body": "{}"}], "more": "soon"})");
  EXPECT_EQ(readSyncAnswer(answer).records.size(), 1U);
  EXPECT_THROW(moreToPull(answer), MalformedAnswer);
  EXPECT_THROW(serverHead(answer), MalformedAnswer);
}

TEST(SyncAnswerTest, MalformedAnswersAreRefusedWithWhatIsWrong) {
  const auto page = [](Json& answer) { readSyncAnswer(answer); };
  const auto more = [](Json& answer) { moreToPull(answer); };
  const auto head = [](Json& answer) { serverHead(answer); };
  struct Case {
    std::string text;
    std::function<void(Json&)> read;
    const char* error;
  };
  // A body as text: refused with the page, before anything is stored or parsed further.
  const std::string deepBody = Json(std::string(65, '[') + std::string(65, ']')).dump();
  const std::vector<Case> cases = {
      {R"([])", page, "not an object"},
      {R"("ok")", page, "not an object"},
      {R"({"accepted": [7]})", page, "accepted is not an object"},
      {R"({"accepted": {"r-1": "7"}})", page, "accepted seq is not a whole number"},
      {R"({"accepted": {"r-1": 7.5}})", page, "accepted seq is not a whole number"},
      {R"({"rejected": "no"})", page, "rejected is not an object"},
      {R"({"rejected": {"r-1": false}})", page, "a rejection reason is not text"},
      {R"({"repair": 1})", page, "repair is not a boolean"},
      {R"({"records": {"seq": 1}})", page, "records is not an array"},
      {R"({"records": [[1, "{}"]]})", page, "a record is not an object"},
      {R"({"records": [{"body": "{}"}]})", page, "a record lacks seq or body"},
      {R"({"records": [{"seq": 1}]})", page, "a record lacks seq or body"},
      {R"({"records": [{"seq": 1, "body": null}]})", page, "a record lacks seq or body"},
      {R"({"records": [{"seq": 1, "body": {"a": 1}}]})", page, "a record lacks seq or body"},
      {R"({"records": [{"seq": 1, "body": "{}"}, {"seq": "2", "body": "{}"}]})", page,
       "seq is not a whole number"},
      {R"({"records": [{"seq": 1, "body": )" + deepBody + "}]}", page,
       "a record body is JSON nested deeper than 64 levels"},
      // Bodies the device could read two ways, or not as a record at all.
      {R"({"records": [{"seq": 4, "body": "{\"payload\":{},\"kind\":\"k\",\"payload\":{\"a\":1}}"}]})", page,
       "record 4: the key \"payload\" appears more than once"},
      {R"({"records": [{"seq": 5, "body": "{\"payload\":{\"lots\":[{\"a\":1,\"a\":2}]}}"}]})", page,
       "record 5: the key \"a\" appears more than once"},
      {R"({"records": [{"seq": 6, "body": "[1, 2]"}]})", page, "record 6 is not a JSON object"},
      {R"({"records": [{"seq": 7, "body": "{\"cut\": "}]})", page, "record 7 is not a JSON object"},
      {R"({"more": "yes"})", more, "more is not a boolean"},
      {R"({"head_hash": "ab"})", head, "head_seq or head_hash is missing"},
      {R"({"head_seq": 3})", head, "head_seq or head_hash is missing"},
      {R"({"head_seq": 3, "head_hash": 3})", head, "head_seq or head_hash is missing"},
      {R"({"head_seq": 3.0, "head_hash": "ab"})", head, "head_seq is not a whole number"},
  };
  for (const Case& c : cases) {
    Json answer = Json::parse(c.text);
    try {
      c.read(answer);
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const MalformedAnswer& e) {
      EXPECT_EQ(std::string(e.what()), std::string("malformed sync answer: ") + c.error) << c.text;
    }
  }
}

}  // namespace
}  // namespace vantory
