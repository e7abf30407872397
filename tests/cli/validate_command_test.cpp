// Runs the real vantory-cli program, as a person checking record files would.

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "domain/record_builders.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using ValidateCommandTest = CliTest;

// Builds a full portfolio.create envelope with fixed portfolio, record and device ids and the
// given client time.
Json created(const std::string& name, const std::string& clientTime = "2025-06-01T10:00:00Z") {
  return portfolioCreate("0190a1b2-0000-7000-8000-0000000000aa", name)
      .toRec("0190a1b2-0000-7000-8000-0000000000ff", "device-0001", parseIsoInstant(clientTime).value())
      .toJson();
}

// --now is the reference for the client_time range check. Against 2025-06-01T12:00Z, the future
// record (2025-06-03T10:00Z, 46 hours ahead) is out of range. Against 2025-06-02T12:00+02:00,
// which is 10:00Z, the same record is 24 hours ahead and passes.
TEST_F(ValidateCommandTest, PrintsOneLinePerRecordAndExitsByOutcome) {
  const Json valid = created("Pension");
  const Json invalid = created("   ");
  const Json future = created("Later", "2025-06-03T10:00:00Z");

  const CliRun allGood = run("validate --now 2025-06-01T12:00:00Z '" +
                             write("good.json", Json::array({valid, valid}).dump()).string() + "'");
  EXPECT_EQ(allGood.exitCode, 0);
  EXPECT_EQ(allGood.out, "ok\nok\n");

  // Input comes from standard input as one array, and the program writes one line per element in
  // order. Any invalid element makes it exit 1, and a bare number gets the exact-keys message.
  const CliRun mixed =
      run("validate --now 2025-06-01T12:00:00Z", Json::array({valid, invalid, future, Json(5)}).dump());
  EXPECT_EQ(mixed.exitCode, 1);
  EXPECT_EQ(mixed.out,
            "ok\n"
            "payload.name: must be 1-64 printable characters\n"
            "client_time is out of range\n"
            "record must have exactly: client_time, device_id, entity_id, kind, payload, record_id, v\n");

  // A single envelope (not in an array) from standard input; --now moves the range check.
  const CliRun single = run("validate --now 2025-06-02T12:00:00+02:00", future.dump());
  EXPECT_EQ(single.exitCode, 0);
  EXPECT_EQ(single.out, "ok\n");
}

// Unparsable JSON and nesting deeper than 64 levels both exit 2, with nothing on standard output
// and exactly one line on standard error.
TEST_F(ValidateCommandTest, InputThatIsNotJsonExitsTwoWithOneLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"{\"record_id\": ", "not JSON"},
      {std::string(20000, '[') + std::string(20000, ']'), "JSON nested deeper than 64 levels"},
  };
  for (const auto& [input, says] : cases) {
    const CliRun r = run("validate", input);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// A bad --now value, a missing file and an unknown command all exit 2. An empty array passes with
// no output.
TEST_F(ValidateCommandTest, UsageErrorsExitTwo) {
  EXPECT_EQ(run("validate --now yesterday", "[]").exitCode, 2);
  EXPECT_EQ(run("validate '" + (dir_ / "missing.json").string() + "'").exitCode, 2);
  EXPECT_EQ(run("frobnicate").exitCode, 2);
  // An empty array has nothing invalid in it.
  const CliRun empty = run("validate", "[]");
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "");
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
