// POST /v1/sync: numbering, byte-for-byte bodies, the chain head, re-pushes, refusals, paging,
// repair and concurrent pushes.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "domain/chain.h"
#include "server_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

using nlohmann::json;
// Used as the last_hash of a device that has nothing yet.
const std::string zero(zeroHash);

class SyncTest : public ServerTest {
 protected:
  // Sends position (lastSeq, lastHash) with the given record texts and returns the parsed answer.
  static json sync(DeviceClient& d, std::uint64_t lastSeq, const std::string& lastHash,
                   const std::vector<std::string>& pendingTexts = {}) {
    // Built by hand so that each record's text is sent exactly as given.
    std::string body =
        R"({"last_seq":)" + std::to_string(lastSeq) + R"(,"last_hash":")" + lastHash + R"(","pending":[)";
    // Texts are joined with commas and go into the array unchanged.
    for (std::size_t i = 0; i < pendingTexts.size(); ++i) body += (i ? "," : "") + pendingTexts[i];
    body += "]}";
    auto r = d.raw("POST", "/v1/sync", body);
    EXPECT_EQ(r.status, 200) << r.body;
    // Every answer is written as its ordered tree writes itself: keys in their order, strings escaped
    // and numbers written one way, a record id named once.
    if (r.status == 200) {
      // Compact dump reproduces the body only if the server wrote no extra spaces and used the
      // same key order and escaping.
      EXPECT_EQ(nlohmann::ordered_json::parse(r.body).dump(), r.body);
    }
    // On a non-200 answer, which has already been reported, callers continue with an empty object.
    return r.status == 200 ? r.json() : json::object();
  }

  // Pulls the whole log from 0, following "more", checking the numbering and the chain on the way.
  static std::vector<ChainedRecord> pullAll(DeviceClient& d, ChainPosition* position = nullptr) {
    ChainPosition at;
    std::vector<ChainedRecord> all;
    // Capped at 100 rounds. If "more" is still true after that, the loop ends without the head
    // checks.
    for (int round = 0; round < 100; ++round) {
      auto answer = sync(d, at.lastSeq, at.lastHash);
      std::vector<ChainedRecord> batch;
      for (const auto& r : answer["records"]) batch.push_back({r["seq"].get<std::uint64_t>(), r["body"]});
      // The position advances, so the next request asks for the records after this batch.
      at = followChain(at, batch);
      all.insert(all.end(), batch.begin(), batch.end());
      if (answer["more"] != true) {
        EXPECT_EQ(answer["head_seq"], at.lastSeq);
        EXPECT_EQ(answer["head_hash"], at.lastHash);
        break;
      }
    }
    if (position) *position = at;
    return all;
  }
};

TEST_P(SyncTest, NumbersRecordsAndReturnsTheirTextByteForByte) {
  auto a = account("uma", "dev-uma-000001");
  // Odd spacing, an escaped character, non-ASCII text and a real number written with a trailing zero:
  // the server must neither reformat nor re-encode any of it.
  const auto now = nowInstant();
  // This text is hand-built so that the spacing, the escape and the 1.0 are exactly as written.
  const std::string first = std::string(R"({ "record_id" : ")") + newId(now) +
                            R"(", "kind":"portfolio.create","entity_id":")" + newId(now) +
                            R"(","device_id":"dev-uma-000001","client_time":")" + isoUtc(now) +
                            R"(","v":1.0,"payload":{"name":"Sparkonto \u00e5 \"Göteborg\""}})";
  // dump(2) gives an indented multi-line text, another layout the server must keep as it is.
  const std::string second = portfolioRecord("dev-uma-000001", "Två").dump(2);
  const auto answer = sync(*a, 0, zero, {first, second});
  const auto firstId = json::parse(first)["record_id"].get<std::string>();
  const auto secondId = json::parse(second)["record_id"].get<std::string>();
  // "accepted" maps each record_id to its number, in the order the texts were sent: 1, then 2.
  EXPECT_EQ(answer["accepted"], json({{firstId, 1}, {secondId, 2}}));
  EXPECT_EQ(answer["rejected"], json::object());
  EXPECT_FALSE(answer.contains("repair"));
  EXPECT_EQ(answer["more"], false);
  ASSERT_EQ(answer["records"].size(), 2U);
  EXPECT_EQ(answer["records"][0]["seq"], 1);
  EXPECT_EQ(answer["records"][0]["body"], first);
  EXPECT_EQ(answer["records"][1]["body"], second);
  // The head hash is nextHash folded from zeroHash over each (seq, exact text). Any change to a
  // stored byte would give a different head.
  const auto head = nextHash(nextHash(zeroHash, 1, first), 2, second);
  EXPECT_EQ(answer["head_seq"], 2);
  EXPECT_EQ(answer["head_hash"], head);

  // Another device of the account receives the same text and the same chain.
  auto b = device("dev-uma-000002");
  ASSERT_EQ(b->logIn("uma", "password-uma").status, 200);
  ChainPosition at;
  const auto pulled = pullAll(*b, &at);
  ASSERT_EQ(pulled.size(), 2U);
  EXPECT_EQ(pulled[0].body, first);
  EXPECT_EQ(at.lastHash, head);
  // In step: nothing to send, nothing to receive.
  const auto again = sync(*b, 2, head);
  EXPECT_EQ(again["records"].size(), 0U);
  EXPECT_FALSE(again.contains("repair"));
}

TEST_P(SyncTest, ARecordAlreadyInTheLogIsAcknowledgedWithItsNumber) {
  auto a = account("vic", "dev-vic-000001");
  const auto r1 = portfolioRecord("dev-vic-000001", "One").dump();
  const auto r2 = portfolioRecord("dev-vic-000001", "Two").dump();
  const auto id1 = json::parse(r1)["record_id"].get<std::string>();
  const auto id2 = json::parse(r2)["record_id"].get<std::string>();
  // The same record twice in one request, then again in later requests (the answer was lost).
  auto answer = sync(*a, 0, zero, {r1, r1});
  EXPECT_EQ(answer["accepted"], json({{id1, 1}}));
  EXPECT_EQ(answer["head_seq"], 1);
  // Resending r1 returns its existing number 1, and only r2 is new, getting 2.
  answer = sync(*a, 0, zero, {r1, r2});
  EXPECT_EQ(answer["accepted"], json({{id1, 1}, {id2, 2}}));
  // Even with a changed text the id decides: the stored record stays as it was.
  auto changed = json::parse(r2);
  changed["payload"]["name"] = "Changed";
  // The changed text still returns 2, and head_seq does not move. The pull below shows the
  // original r2 text.
  answer = sync(*a, 0, zero, {changed.dump()});
  EXPECT_EQ(answer["accepted"], json({{id2, 2}}));
  EXPECT_EQ(answer["head_seq"], 2);
  const auto all = pullAll(*a);
  ASSERT_EQ(all.size(), 2U);
  EXPECT_EQ(all[1].body, r2);
}

TEST_P(SyncTest, InvalidRecordsAreRefusedWithTheValidatorsMessage) {
  auto a = account("wes", "dev-wes-000001");
  auto good = portfolioRecord("dev-wes-000001", "Fine");
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::string reason;
  };
  // Each case starts from a fresh valid record and changes one thing. Reasons are keyed by that
  // record's id.
  const std::vector<Case> cases{
      {"eighth key", [](Json& r) { r["extra"] = 1; },
       "record must have exactly: client_time, device_id, entity_id, kind, payload, record_id, v"},
      {"version 2", [](Json& r) { r["v"] = 2; }, "unsupported record version"},
      {"blank name", [](Json& r) { r["payload"]["name"] = "   "; },
       "payload.name: must be 1-64 printable characters"},
      {"short device id", [](Json& r) { r["device_id"] = "abc"; }, "device_id is malformed"},
      {"from the future", [](Json& r) { r["client_time"] = isoUtc(nowInstant() + std::chrono::hours(48)); },
       "client_time is out of range"},
      {"server's own device id", [](Json& r) { r["device_id"] = "server-alerts"; },
       "device_id is reserved for the server"},
  };
  std::vector<std::string> texts;
  std::map<std::string, std::string> expected;
  for (const auto& c : cases) {
    auto r = portfolioRecord("dev-wes-000001", c.name);
    c.change(r);
    texts.push_back(r.dump());
    expected[r["record_id"].get<std::string>()] = c.reason;
  }
  // The good record is sent last. It still gets number 1 because the rejected records take no
  // numbers.
  texts.push_back(good.dump());
  const auto answer = sync(*a, 0, zero, texts);
  for (const auto& [id, reason] : expected) {
    SCOPED_TRACE(reason);
    // The default makes a record that was not rejected show "(not rejected)" instead of failing
    // the lookup.
    EXPECT_EQ(answer["rejected"].value(id, std::string("(not rejected)")), reason);
  }
  EXPECT_EQ(answer["accepted"], json({{good["record_id"].get<std::string>(), 1}}));
  EXPECT_EQ(answer["head_seq"], 1);

  // Requests the server cannot read at all are refused whole.
  struct Bad {
    const char* name;
    std::string body;
  };
  for (const auto& bad :
       std::vector<Bad>{{"no last_seq", R"({"last_hash":"00"})"},
                        {"negative last_seq", R"({"last_seq":-1,"last_hash":"00"})"},
                        {"pending not an array", R"({"last_seq":0,"pending":{}})"},
                        {"pending without record_id", R"({"last_seq":0,"pending":[{"v":1}]})"},
                        {"not an object", "[1,2]"}}) {
    SCOPED_TRACE(bad.name);
    EXPECT_EQ(a->raw("POST", "/v1/sync", bad.body).status, 400);
  }
  // 501 entries are refused as a whole with 400. Requests of 500, as in the paging test, are
  // accepted.
  std::vector<json> tooMany(501, json::parse(good.dump()));
  auto r = a->call("POST", "/v1/sync", json{{"last_seq", 0}, {"last_hash", zero}, {"pending", tooMany}});
  EXPECT_EQ(r.status, 400);
}

TEST_P(SyncTest, PullsComeInPagesOfFiveHundredWithMore) {
  auto a = account("xena", "dev-xena-00001");
  std::vector<std::string> texts;
  for (int i = 0; i < 1234; ++i)
    texts.push_back(portfolioRecord("dev-xena-00001", "P" + std::to_string(i)).dump());
  // The 1234 records go in three requests: 500, 500 and 234.
  for (std::size_t from = 0; from < texts.size(); from += 500) {
    std::vector<std::string> batch(texts.begin() + static_cast<long>(from),
                                   texts.begin() + static_cast<long>(std::min(from + 500, texts.size())));
    // Send from the current head so the answers stay small.
    sync(*a, 0, zero, batch);
  }
  auto b = device("dev-xena-00002");
  ASSERT_EQ(b->logIn("xena", "password-xena").status, 200);
  ChainPosition at;
  std::vector<std::size_t> pages;
  for (int round = 0; round < 10; ++round) {
    auto answer = sync(*b, at.lastSeq, at.lastHash);
    std::vector<ChainedRecord> batch;
    for (const auto& r : answer["records"]) batch.push_back({r["seq"].get<std::uint64_t>(), r["body"]});
    at = followChain(at, batch);
    pages.push_back(batch.size());
    // head_seq reports the full log on every page, not only on the last one.
    EXPECT_EQ(answer["head_seq"], 1234);
    if (answer["more"] != true) {
      EXPECT_EQ(answer["head_hash"], at.lastHash);
      break;
    }
  }
  // "more" is true after the first two pages and false after the 234.
  EXPECT_EQ(pages, (std::vector<std::size_t>{500, 500, 234}));
  EXPECT_EQ(at.lastSeq, 1234U);
}

TEST_P(SyncTest, RepairWhenThePositionIsNotOnTheLog) {
  auto a = account("yves", "dev-yves-00001");
  std::vector<std::string> texts;
  for (int i = 0; i < 3; ++i)
    texts.push_back(portfolioRecord("dev-yves-00001", "R" + std::to_string(i)).dump());
  sync(*a, 0, zero, texts);
  ChainPosition at;
  pullAll(*a, &at);
  const auto hashAt2 = nextHash(nextHash(zeroHash, 1, texts[0]), 2, texts[1]);

  struct Case {
    const char* name;
    std::uint64_t lastSeq;
    std::string lastHash;
    bool repair;
  };
  const std::vector<Case> cases{
      {"in step at the head", 3, at.lastHash, false},
      {"behind, on the chain", 2, hashAt2, false},
      {"at the start", 0, zero, false},
      {"beyond the head", 4, at.lastHash, true},
      {"wrong hash at the head", 3, hashAt2, true},
      {"wrong hash behind the head", 2, at.lastHash, true},
      {"position 0 with a hash", 0, at.lastHash, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = sync(*a, c.lastSeq, c.lastHash);
    EXPECT_EQ(answer.value("repair", false), c.repair);
    // For example: "behind, on the chain" (lastSeq 2) gets records from 3, so count is 1. "in step
    // at the head" (lastSeq 3) gets count 0. Every repair case starts again from 1 with count 3.
    const std::uint64_t firstExpected = c.repair ? 1 : c.lastSeq + 1;
    const std::size_t count = 3 - (firstExpected - 1);
    ASSERT_EQ(answer["records"].size(), count);
    if (count > 0) {
      EXPECT_EQ(answer["records"][0]["seq"], firstExpected);
    }
    EXPECT_EQ(answer["head_seq"], 3);
  }

  // A repairing device pushes its own records again with the repair request: they keep their numbers.
  const auto answer = sync(*a, 7, zero, {texts[1]});
  EXPECT_EQ(answer["repair"], true);
  EXPECT_EQ(answer["accepted"][json::parse(texts[1])["record_id"].get<std::string>()], 2);
  EXPECT_EQ(answer["head_seq"], 3);
}

TEST_P(SyncTest, ConcurrentPushesFromSeveralDevicesLeaveNoGapsOrRepeats) {
  constexpr int devices = 6;
  constexpr int rounds = 15;
  constexpr int perRound = 4;
  auto first = account("zoe", "dev-zoe-000000");
  std::vector<std::unique_ptr<DeviceClient>> clients;
  for (int i = 0; i < devices; ++i) {
    clients.push_back(device("dev-zoe-00000" + std::to_string(i + 1)));
    ASSERT_EQ(clients.back()->logIn("zoe", "password-zoe").status, 200);
  }
  // One list per thread index: each thread writes only its own vector, so no lock is needed.
  std::vector<std::vector<std::pair<std::string, std::uint64_t>>> acks(devices);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < devices; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> texts;
        std::vector<std::string> ids;
        for (int k = 0; k < perRound; ++k) {
          auto r = portfolioRecord(clients[i]->deviceId(), "d" + std::to_string(i));
          ids.push_back(r["record_id"].get<std::string>());
          texts.push_back(r.dump());
        }
        // Every push uses position (0, zero). Only the numbers given in "accepted" are checked.
        std::string body = R"({"last_seq":0,"last_hash":")" + zero + R"(","pending":[)";
        for (std::size_t t = 0; t < texts.size(); ++t) body += (t ? "," : "") + texts[t];
        body += "]}";
        auto r = clients[i]->raw("POST", "/v1/sync", body);
        if (r.status != 200) {
          ++failures;
          continue;
        }
        const auto accepted = r.json()["accepted"];
        // 0 marks an id that was missing from "accepted". The EXPECT_NE below reports it.
        for (const auto& id : ids) acks[i].emplace_back(id, accepted.value(id, std::uint64_t{0}));
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(failures.load(), 0);

  std::set<std::uint64_t> seqs;
  std::map<std::string, std::uint64_t> byId;
  for (const auto& list : acks) {
    for (const auto& [id, seq] : list) {
      EXPECT_NE(seq, 0U) << id;
      // insert returns false for a number already in the set, that is, one given twice.
      EXPECT_TRUE(seqs.insert(seq).second) << "seq " << seq << " given twice";
      byId[id] = seq;
    }
  }
  constexpr std::uint64_t total = devices * rounds * perRound;
  ASSERT_EQ(seqs.size(), total);
  EXPECT_EQ(*seqs.begin(), 1U);
  // With 6 × 15 × 4 = 360 distinct numbers, smallest 1 and largest 360, they must be exactly
  // 1..360.
  EXPECT_EQ(*seqs.rbegin(), total);  // 1..N with N distinct numbers: no gap

  const auto log = pullAll(*first);  // checks numbering and chain against the head
  ASSERT_EQ(log.size(), total);
  for (const auto& r : log) {
    const auto id = json::parse(r.body)["record_id"].get<std::string>();
    // Each record's place in the pulled log matches the number its device was told.
    EXPECT_EQ(byId.at(id), r.seq);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, SyncTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
