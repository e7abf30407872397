// Support tickets: the user's side over HTTP, the support side through the operator's commands.

#include <gtest/gtest.h>

#include "server_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

using nlohmann::json;

// Every test below runs once for each backend listed in the INSTANTIATE_TEST_SUITE_P call at the
// end of the file.
class TicketsTest : public ServerTest {};

// Follows one ticket through its life: an empty list, the user's report, a support answer that
// marks it answered and unread, a read, a user reply that reopens it, and a closing answer.
TEST_P(TicketsTest, ThreadFromReportToAnswerAndBack) {
  auto a = account("quinn", "dev-quinn-0001");
  auto r = a->call("GET", "/v1/me/tickets");
  ASSERT_EQ(r.status, 200);
  // The whole body is compared as one object, so a field that is missing, extra or different fails
  // the check.
  EXPECT_EQ(r.json(), json({{"tickets", json::array()}, {"has_replies", false}, {"unread", 0}}));

  r = a->call("POST", "/v1/me/tickets",
              json{{"body", "The chart is empty"}, {"device", {{"os", "Windows 11"}}}});
  ASSERT_EQ(r.status, 201) << r.body;
  // The operator's commands take display_id, while the numeric id builds the user's URL path; both
  // are needed further on.
  const auto displayId = r.json()["display_id"].get<std::string>();
  const auto id = r.json()["id"].get<std::int64_t>();
  const auto path = "/v1/me/tickets/" + std::to_string(id);

  r = a->call("GET", path);
  ASSERT_EQ(r.status, 200);
  auto thread = r.json();
  EXPECT_EQ(thread["id"], id);
  EXPECT_EQ(thread["display_id"], displayId);
  EXPECT_EQ(thread["status"], "open");
  ASSERT_EQ(thread["messages"].size(), 1U);
  EXPECT_EQ(thread["messages"][0]["author"], "user");
  // The device object sent with the report comes back on the user's message unchanged.
  EXPECT_EQ(thread["messages"][0]["device"], json({{"os", "Windows 11"}}));
  EXPECT_TRUE(thread["messages"][0]["id"].is_number_integer());
  EXPECT_TRUE(parseIsoInstant(thread["messages"][0]["created_at"].get<std::string>()).has_value());

  // A result of 0 counts as success, as the refused operator commands further on give a nonzero
  // result.
  ASSERT_EQ(admin({"answer-ticket", displayId, "--body", "Fixed in the next build"}), 0);
  auto list = a->call("GET", "/v1/me/tickets").json();
  ASSERT_EQ(list["tickets"].size(), 1U);
  EXPECT_EQ(list["has_replies"], true);
  // One support answer gives an unread count of 1 both on the list and on the ticket, and the
  // status moves from open to answered.
  EXPECT_EQ(list["unread"], 1);
  EXPECT_EQ(list["tickets"][0]["status"], "answered");
  EXPECT_EQ(list["tickets"][0]["unread"], 1);
  // last carries only the author and body of the newest message.
  EXPECT_EQ(list["tickets"][0]["last"], json({{"author", "developer"}, {"body", "Fixed in the next build"}}));
  thread = a->call("GET", path).json();
  ASSERT_EQ(thread["messages"].size(), 2U);
  EXPECT_EQ(thread["messages"][1]["read"], false);
  // The support message carries a null device, unlike the user's message.
  EXPECT_TRUE(thread["messages"][1]["device"].is_null());

  // Marking the thread read answers 204; unread then drops to 0, but has_replies stays true
  // because the answer is still in the thread.
  EXPECT_EQ(a->call("POST", path + "/read", json::object()).status, 204);
  list = a->call("GET", "/v1/me/tickets").json();
  EXPECT_EQ(list["unread"], 0);
  EXPECT_EQ(list["has_replies"], true);

  // A user reply on an answered ticket sets its status back to open, and the thread grows to three
  // messages.
  r = a->call("POST", path + "/messages", json{{"body", "Thanks!\nStill empty here though."}});
  EXPECT_EQ(r.status, 201) << r.body;
  thread = a->call("GET", path).json();
  EXPECT_EQ(thread["status"], "open");
  EXPECT_EQ(thread["messages"].size(), 3U);

  // --close stores the answer and closes the ticket in one command.
  ASSERT_EQ(admin({"answer-ticket", displayId, "--body", "Closing", "--close"}), 0);
  EXPECT_EQ(a->call("GET", path).json()["status"], "closed");
}

TEST_P(TicketsTest, RefusedTicketRequests) {
  auto a = account("rita", "dev-rita-00001");
  // A blank body, a body of 5001 characters, a device given as a string instead of an object, and
  // a missing body field are each refused with 400.
  EXPECT_EQ(a->call("POST", "/v1/me/tickets", json{{"body", "   "}}).status, 400);
  EXPECT_EQ(a->call("POST", "/v1/me/tickets", json{{"body", std::string(5001, 'x')}}).status, 400);
  EXPECT_EQ(a->call("POST", "/v1/me/tickets", json{{"body", "hi"}, {"device", "Windows"}}).status, 400);
  EXPECT_EQ(a->call("POST", "/v1/me/tickets", json{{"text", "hi"}}).status, 400);
  // Unknown and non-numeric ticket ids both answer 404.
  EXPECT_EQ(a->call("GET", "/v1/me/tickets/999").status, 404);
  EXPECT_EQ(a->call("GET", "/v1/me/tickets/abc").status, 404);
  EXPECT_EQ(a->call("POST", "/v1/me/tickets/999/messages", json{{"body", "hi"}}).status, 404);
  // The operator command fails for a display id that names no ticket.
  EXPECT_NE(admin({"answer-ticket", "VT-NOPE", "--body", "x"}), 0);
}

// The operator's list holds every account's tickets waiting for support, longest waiting first; an
// answer takes a ticket off it, and a reply from the user puts it back at the end.
TEST_P(TicketsTest, OperatorListsTheTicketsWaitingForAnAnswer) {
  // Runs list-tickets, expects a result of 0, and splits the output at each '\n'; text after the
  // last newline is dropped, so every listed line has to end in one.
  const auto listed = [this] {
    std::string output;
    EXPECT_EQ(server->admin({"list-tickets"}, &output), 0);
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Worked example: for output "a\nb\n", end is 1 and then 3, giving "a" and "b"; from then
    // becomes 4, find returns npos, and the loop stops.
    for (std::size_t end; (end = output.find('\n', from)) != std::string::npos; from = end + 1) {
      lines.push_back(output.substr(from, end - from));
    }
    return lines;
  };
  EXPECT_EQ(listed(), std::vector<std::string>{"no tickets waiting for an answer"});

  auto a = account("uma", "dev-uma-000001");
  auto b = account("vic", "dev-vic-000001");
  // Opens a ticket as the given device and returns its numeric id and display id.
  const auto open = [](DeviceClient& d, const std::string& body) {
    auto r = d.call("POST", "/v1/me/tickets", json{{"body", body}});
    EXPECT_EQ(r.status, 201) << r.body;
    return std::make_pair(r.json()["id"].get<std::int64_t>(), r.json()["display_id"].get<std::string>());
  };
  const auto [id1, t1] = open(*a, "The chart is empty");
  // Line breaks stay off the one-line list, and a long text is cut after 60 characters (counted as
  // characters, so the cut never splits the two bytes of an "ö").
  const std::string longText = "Import fails\non my ledger: " + std::string(30, 'x') + "ööööö" + "tail";
  const auto [id2, t2] = open(*b, longText);
  const auto [id3, t3] = open(*a, "How do I export?");
  // Answering the third ticket takes it off the list, which leaves two lines.
  ASSERT_EQ(admin({"answer-ticket", t3, "--body", "Settings, then Export"}), 0);

  auto lines = listed();
  ASSERT_EQ(lines.size(), 2U);
  // rfind(prefix, 0) returns 0 only when the line starts with prefix, so this checks that the
  // display id and user name lead the line, in the order the tickets were opened.
  EXPECT_EQ(lines[0].rfind(t1 + "  uma  ", 0), 0U) << lines[0];
  EXPECT_NE(lines[0].find("  1 message  The chart is empty"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind(t2 + "  vic  ", 0), 0U) << lines[1];
  // The newline became a space, and the text is cut after 60 characters: 27 of "Import fails on my
  // ledger: ", 30 x's and three ö, followed by "...".
  EXPECT_NE(lines[1].find("  1 message  Import fails on my ledger: " + std::string(30, 'x') + "ööö..."),
            std::string::npos)
      << lines[1];

  // The user writes again on the answered ticket: support's turn once more, behind the others.
  ASSERT_EQ(a->call("POST", "/v1/me/tickets/" + std::to_string(id3) + "/messages",
                    json{{"body", "Thanks, found it"}})
                .status,
            201);
  // Closing the first ticket removes it, so vic's ticket moves to the front and uma's reopened
  // ticket follows it.
  ASSERT_EQ(admin({"answer-ticket", t1, "--body", "Fixed", "--close"}), 0);
  lines = listed();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].rfind(t2 + "  vic  ", 0), 0U) << lines[0];
  EXPECT_EQ(lines[1].rfind(t3 + "  uma  ", 0), 0U) << lines[1];
  // The count covers all three messages on the ticket (question, answer and reply), and the text
  // shown is the newest message.
  EXPECT_NE(lines[1].find("  3 messages  Thanks, found it"), std::string::npos) << lines[1];

  // list-tickets fails when given an extra argument.
  EXPECT_NE(admin({"list-tickets", "extra"}), 0);
  (void)id1;
  (void)id2;
}

// Nothing of one account is reachable with another account's session.
TEST_P(TicketsTest, AccountsSeeOnlyTheirOwnData) {
  auto a = account("sam", "dev-sam-000001");
  auto b = account("tess", "dev-tess-00001");
  auto r = a->call("POST", "/v1/me/tickets", json{{"body", "private matter"}});
  ASSERT_EQ(r.status, 201);
  const auto path = "/v1/me/tickets/" + std::to_string(r.json()["id"].get<std::int64_t>());
  const auto record = portfolioRecord("dev-sam-000001", "Sam's savings");
  ASSERT_EQ(
      a->call("POST", "/v1/sync",
              json{{"last_seq", 0}, {"last_hash", std::string(64, '0')}, {"pending", json::array({record})}})
          .status,
      200);

  // Reading, writing to and marking read another account's ticket all answer 404, the same as for
  // a ticket that does not exist.
  EXPECT_EQ(b->call("GET", path).status, 404);
  EXPECT_EQ(b->call("POST", path + "/messages", json{{"body", "hello"}}).status, 404);
  EXPECT_EQ(b->call("POST", path + "/read", json::object()).status, 404);
  EXPECT_EQ(b->call("GET", "/v1/me/tickets").json()["tickets"].size(), 0U);
  // Removing a's device through b's session is refused, and a's session still works afterwards.
  EXPECT_EQ(b->call("DELETE", "/v1/me/devices/dev-sam-000001").status, 404);
  EXPECT_EQ(a->call("GET", "/v1/me").status, 200);  // not revoked by b
  auto me = b->call("GET", "/v1/me").json();
  // b sees only its own single device.
  EXPECT_EQ(me["devices"].size(), 1U);

  // b's log is its own: empty, and a's record id pushed by b is a new record of b's log.
  r = b->call("POST", "/v1/sync", json{{"last_seq", 0}, {"last_hash", std::string(64, '0')}});
  EXPECT_EQ(r.json()["head_seq"], 0);
  EXPECT_EQ(r.json()["records"].size(), 0U);
  // Asking b's empty log for position 1 comes back with repair set and no records, so nothing of
  // a's log shows.
  r = b->call("POST", "/v1/sync", json{{"last_seq", 1}, {"last_hash", std::string(64, '0')}});
  EXPECT_EQ(r.json()["repair"], true);  // a's position means nothing on b's log
  EXPECT_EQ(r.json()["records"].size(), 0U);
  r = b->call("POST", "/v1/sync",
              json{{"last_seq", 0}, {"last_hash", std::string(64, '0')}, {"pending", json::array({record})}});
  EXPECT_EQ(r.json()["accepted"][record["record_id"].get<std::string>()], 1);
  // a can still read its ticket after all of b's attempts.
  EXPECT_EQ(a->call("GET", path).status, 200);
}

// backendName gives each instance its name from the backend parameter.
INSTANTIATE_TEST_SUITE_P(Stores, TicketsTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
