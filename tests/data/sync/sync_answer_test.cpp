// Reading the server's sync answer: the typed values a page gives the device, and the answers it
// refuses before anything is written.

#include "data/services/sync_answer.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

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

// What one reader made of an answer: the page and "more" and the head, or the failure of each.
struct Reading {
  std::string page;
  std::string more;
  std::string head;
};

template <class F>
std::string attempt(F read) {
  try {
    return read();
  } catch (const std::exception& e) {
    return std::string("failed: ") + e.what();
  }
}

Reading describe(const SyncPage& page) {
  Reading r;
  Json accepted = Json::array();
  for (const auto& [id, seq] : page.answer.accepted) accepted.push_back({id, seq});
  Json rejected = Json::array();
  for (const auto& [id, reason] : page.answer.rejected) rejected.push_back({id, reason});
  Json records = Json::array();
  for (const auto& record : page.answer.records) records.push_back({record.seq, record.body});
  r.page = Json{accepted, rejected, page.answer.repair, records}.dump();
  r.more = attempt([&] { return std::string(page.more() ? "more" : "no more"); });
  r.head = attempt([&] {
    const auto head = page.head();
    return std::to_string(head.lastSeq) + " " + head.lastHash;
  });
  return r;
}

// Reading an answer straight from its text gives what reading it as Json gives, or leaves it to that
// reader; a plain well-formed answer is always read from its text.
TEST(SyncAnswerTest, TheTextReaderAgreesWithTheJsonReader) {
  const std::string body =
      R"({\"record_id\":\"r-9\",\"kind\":\"k\",\"payload\":{\"name\":\"\u00e5 \\\"x\\\"\"}})";
  struct Case {
    const char* name;
    std::string text;
    bool plain;  // must be read from its text
  };
  const std::vector<Case> cases = {
      {"full page",
       R"({"accepted":{"r-1":7,"r-2":8},"rejected":{"r-3":"reserved \u00e5"},"repair":true,"records":[{"seq":1,"body":")" +
           body + R"("},{"seq":2,"body":"{\"b\": 2}"}],"more":true,"head_seq":9,"head_hash":"abcd"})",
       true},
      {"empty object", "{}", true},
      {"null parts", R"({"accepted":null,"rejected":null,"repair":null,"records":null,"more":null})", true},
      {"unknown keys and spacing",
       R"( { "later" : [1, {"x": 2}], "more" : false , "head_seq" : 0, "head_hash" : "0" } )", true},
      {"head half missing", R"({"head_seq": 3, "head_hash": null})", true},
      {"negative seq", R"({"records":[{"seq":-1,"body":"{}"}]})", true},
      {"record with other keys", R"({"records":[{"x":1,"body":"{}","seq":4,"y":null}]})", true},
      {"repeated top-level key", R"({"more":true,"more":false})", false},
      {"repeated accepted id", R"({"accepted":{"r-1":1,"r-1":2}})", false},
      {"repeated seq in a record", R"({"records":[{"seq":1,"seq":2,"body":"{}"}]})", false},
      {"seq beyond the signed range", R"({"records":[{"seq":18446744073709551615,"body":"{}"}]})", false},
      {"seq as a real number", R"({"records":[{"seq":1.0,"body":"{}"}]})", false},
      {"head seq as text", R"({"head_seq":"3","head_hash":"ab"})", false},
      {"more as text", R"({"more":"yes"})", false},
      {"body repeating a key", R"({"records":[{"seq":1,"body":"{\"a\":1,\"a\":2}"}]})", false},
      {"body not an object", R"({"records":[{"seq":1,"body":"[]"}]})", false},
      {"array", "[1,2]", false},
      {"not JSON", "{\"accepted\":", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    const auto fast = readSyncPageText(c.text);
    if (c.plain) {
      EXPECT_TRUE(fast.has_value()) << c.name;
    }
    if (!fast) continue;
    // The Json reader, as the pass uses it when the text reader leaves an answer to it.
    Json answer = c.text.empty() ? Json::object() : Json::parse(c.text);
    const Reading expected = describe(SyncPage(std::move(answer)));
    const Reading got = describe(*fast);
    EXPECT_EQ(got.page, expected.page) << c.name;
    EXPECT_EQ(got.more, expected.more) << c.name;
    EXPECT_EQ(got.head, expected.head) << c.name;
  }
}

TEST(SyncAnswerTest, TheTextReaderNamesTheRecordIdOfEachRecord) {
  const auto page = readSyncPageText(
      R"({"records":[{"seq":1,"body":"{\"record_id\":\"r-1\"}"},{"seq":2,"body":"{\"record_id\":5}"},)"
      R"({"seq":3,"body":"{}"}]})");
  ASSERT_TRUE(page.has_value());
  ASSERT_TRUE(page->recordIds.has_value());
  EXPECT_EQ(*page->recordIds, (std::vector<std::string>{"r-1", "", ""}));
  Json answer = Json::parse(R"({"records":[]})");
  EXPECT_FALSE(SyncPage(std::move(answer)).recordIds.has_value());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
