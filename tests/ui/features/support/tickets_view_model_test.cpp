// The ticket client and the program-wide ticket list against a real vantory-server on loopback,
// answered through `vantory-server admin`; and, against a loopback responder that holds its answer,
// the races a slow answer can lose: a sign-out or an account switch while a refresh is in flight.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "data/services/ticket_service.h"
#include "l10n/language.h"
#include "responder.h"
#include "sync_fixture.h"
#include "ui/features/support/view_models/tickets_view_model.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

// The reference of the newest ticket the operator's list shows (its first word).
std::string adminOutput(const ServerProcess& server, const std::vector<std::string>& words) {
  std::string output;
  EXPECT_EQ(server.admin(words, &output), 0) << output;
  return output;
}

class TicketsTest : public DeviceSyncTest {
 protected:
  void SetUp() override {
    DeviceSyncTest::SetUp();
    Language::instance().setPreference(QStringLiteral("en"));
    d = signedUp("d", QStringLiteral("wren"));
    service = std::make_unique<TicketService>(d->api, d->session);
    model = std::make_unique<TicketsViewModel>(*service, d->session);
  }
  void TearDown() override {
    model.reset();
    service.reset();
    d.reset();
    DeviceSyncTest::TearDown();
  }
  void answer(const QString& displayId, const std::string& body, bool close = false) {
    std::vector<std::string> words{"answer-ticket", displayId.toStdString(), "--body", body};
    if (close) words.emplace_back("--close");
    ASSERT_EQ(server->admin(words), 0);
  }

  std::unique_ptr<Device> d;
  std::unique_ptr<TicketService> service;
  std::unique_ptr<TicketsViewModel> model;
};

TEST_F(TicketsTest, ReportAnswerReplyAndReadThroughTheService) {
  EXPECT_EQ(get(service->list()), TicketList{});

  // Without details no "device" goes with the report; with them, the object as given.
  const QString plain = get(service->create(QStringLiteral("The chart is empty"), std::nullopt));
  EXPECT_TRUE(plain.startsWith(QStringLiteral("VT-"))) << plain.toStdString();
  EXPECT_EQ(adminOutput(*server, {"show-ticket", plain.toStdString()}).find("device:"), std::string::npos);
  Json details = Json::object();
  details["app_version"] = "0.9.11";
  details["notifications"] = false;
  const QString detailed = get(service->create(QStringLiteral("Crash on start"), details));
  EXPECT_NE(adminOutput(*server, {"show-ticket", detailed.toStdString()})
                .find(R"(device: {"app_version":"0.9.11","notifications":false})"),
            std::string::npos);

  answer(plain, "Fixed in the next build");
  TicketList list = get(service->list());
  ASSERT_EQ(list.tickets.size(), 2U);
  EXPECT_TRUE(list.hasReplies);
  // Newest activity first: the answered ticket.
  const TicketSummary& answered = list.tickets[0];
  EXPECT_EQ(answered.displayId, plain);
  EXPECT_EQ(answered.status, QStringLiteral("answered"));
  EXPECT_EQ(answered.unread, 1);
  EXPECT_EQ(answered.body, QStringLiteral("Fixed in the next build"));
  EXPECT_TRUE(answered.updatedAt.isValid());
  EXPECT_EQ(list.tickets[1].status, QStringLiteral("open"));
  EXPECT_EQ(list.tickets[1].unread, 0);

  TicketThread thread = get(service->get(answered.id));
  EXPECT_EQ(thread.displayId, plain);
  ASSERT_EQ(thread.messages.size(), 2U);
  EXPECT_EQ(thread.messages[0].author, QStringLiteral("user"));
  EXPECT_TRUE(thread.messages[0].read);
  EXPECT_TRUE(thread.messages[1].fromSupport());
  EXPECT_FALSE(thread.messages[1].read);
  EXPECT_TRUE(hasUnreadSupport(thread));
  EXPECT_EQ(lastSupportMessage(thread)->body, QStringLiteral("Fixed in the next build"));

  get(service->reply(answered.id, QStringLiteral("Thanks!")));
  get(service->markRead(answered.id));
  thread = get(service->get(answered.id));
  EXPECT_EQ(thread.status, QStringLiteral("open"));
  ASSERT_EQ(thread.messages.size(), 3U);
  EXPECT_FALSE(hasUnreadSupport(thread));
  // The last answer by support, not the user's reply after it.
  EXPECT_EQ(lastSupportMessage(thread)->body, QStringLiteral("Fixed in the next build"));
  EXPECT_EQ(get(service->list()).tickets[0].unread, 0);

  // Another account's ticket is a missing one.
  auto other = signedUp("other", QStringLiteral("yara"));
  TicketService otherService(other->api, other->session);
  EXPECT_THROW(get(otherService.get(answered.id)), ServerError);
}

TEST_F(TicketsTest, ListFollowsAnswersAndReadsAndLightsTheBell) {
  QSignalSpy changed(model.get(), &TicketsViewModel::changed);
  const QString first = get(service->create(QStringLiteral("One"), std::nullopt));
  const QString second = get(service->create(QStringLiteral("Two"), std::nullopt));
  get(model->refresh());
  EXPECT_EQ(model->list().tickets.size(), 2U);
  EXPECT_FALSE(model->list().hasReplies);
  EXPECT_TRUE(model->unreadTickets().empty());
  EXPECT_EQ(model->unreadCount(), 0);

  answer(first, "First answer");
  answer(first, "Second answer");
  answer(second, "Closing this one", true);
  get(model->refresh());
  EXPECT_TRUE(model->list().hasReplies);
  const auto unread = model->unreadTickets();
  ASSERT_EQ(unread.size(), 2U);
  EXPECT_EQ(unread[0].displayId, second);  // in list order: newest activity first
  EXPECT_EQ(unread[1].displayId, first);
  EXPECT_EQ(model->unreadCount(), 3);
  EXPECT_EQ(ticketStatusLabel(unread[0].status), QStringLiteral("Closed"));
  EXPECT_EQ(ticketStatusLabel(unread[1].status), QStringLiteral("Answered"));

  const int before = static_cast<int>(changed.size());
  get(model->markRead(unread[1].id));
  EXPECT_GT(changed.size(), before);  // the refresh after the mark replaced the list
  EXPECT_EQ(model->unreadCount(), 1);
  ASSERT_EQ(model->unreadTickets().size(), 1U);
  EXPECT_EQ(model->unreadTickets()[0].displayId, second);
  EXPECT_TRUE(model->list().hasReplies);  // read answers are still answers
}

TEST_F(TicketsTest, UnreachableServerKeepsTheListAndSaysSo) {
  const QString id = get(service->create(QStringLiteral("Help"), std::nullopt));
  answer(id, "On it");
  get(model->refresh());
  ASSERT_EQ(model->unreadCount(), 1);

  server->stop();
  get(model->refresh());
  EXPECT_EQ(model->list().tickets.size(), 1U);
  EXPECT_EQ(model->unreadCount(), 1);
  EXPECT_EQ(model->trouble(), TicketsTrouble::unreachable);
  EXPECT_EQ(troubleText(model->trouble()),
            QStringLiteral("Couldn't reach the server. Check your connection and try again."));
  // A mark that cannot reach the server fails to its caller, with the text the answer view shows.
  Outcome<int> outcome = run([&]() -> QCoro::Task<int> {
    co_await model->markRead(model->list().tickets[0].id);
    co_return 0;
  }());
  EXPECT_THROW(outcome.rethrow(), Unreachable);
  EXPECT_EQ(markReadFailureText(outcome.error),
            QStringLiteral("Couldn't reach the server. Check your connection and try again."));

  server->start();
  get(model->refresh());
  EXPECT_EQ(model->trouble(), TicketsTrouble::none);
  EXPECT_EQ(model->unreadCount(), 1);
}

TEST_F(TicketsTest, SigningOutClearsTheListAtOnce) {
  const QString id = get(service->create(QStringLiteral("Help"), std::nullopt));
  answer(id, "On it");
  get(model->refresh());
  ASSERT_EQ(model->unreadCount(), 1);
  (void)get(d->account.logOut());
  EXPECT_TRUE(model->list().tickets.empty());
  EXPECT_FALSE(model->list().hasReplies);
  EXPECT_EQ(model->unreadCount(), 0);
  // Signed out, the service sends nothing and says why.
  EXPECT_THROW(get(service->list()), Unauthenticated);
  get(model->refresh());
  EXPECT_TRUE(model->list().tickets.empty());
  // Back in: the account's tickets return.
  logIn(*d, QStringLiteral("wren"));
  get(model->refresh());
  EXPECT_EQ(model->unreadCount(), 1);
}

// Reading the server's answers: what is optional, what counts as open, what is refused.
TEST(TicketAnswers, ReadWithTheirRules) {
  const Json list = Json::parse(R"({"tickets":[
      {"id":4,"display_id":"VT-A","status":"waiting","updated_at":"2026-12-15T10:04:00.000Z","unread":0,
       "last":{"author":"user","body":"Hello"}},
      {"id":5,"display_id":"VT-B","status":"closed","updated_at":"2026-12-15T11:00:00+01:00","unread":2,
       "last":null}],
    "has_replies":true,"unread":2})");
  const TicketList parsed = TicketService::parseList(list);
  ASSERT_EQ(parsed.tickets.size(), 2U);
  EXPECT_EQ(ticketStatusLabel(parsed.tickets[0].status), QStringLiteral("Open"));
  EXPECT_EQ(parsed.tickets[0].body, QStringLiteral("Hello"));
  EXPECT_EQ(parsed.tickets[1].body, QString());
  EXPECT_EQ(parsed.tickets[1].updatedAt, QDateTime(QDate(2026, 12, 15), QTime(10, 0), QTimeZone::utc()));

  const Json thread = Json::parse(R"({"id":4,"display_id":"VT-A","status":"open","messages":[
      {"id":1,"author":"user","body":"a","created_at":"2026-12-15T10:00:00Z","device":{"locale":"sv-SE"}},
      {"id":2,"author":"developer","body":"b","created_at":"2026-12-15T10:01:00Z","read":null,"device":null},
      {"id":3,"author":"developer","body":"c","created_at":"2026-12-15T10:02:00Z","read":false,"device":null}]})");
  const TicketThread t = TicketService::parseThread(thread);
  ASSERT_EQ(t.messages.size(), 3U);
  EXPECT_TRUE(t.messages[0].read);  // no "read": read
  EXPECT_TRUE(t.messages[1].read);  // null: read
  EXPECT_FALSE(t.messages[2].read);

  // Each of these breaks one promise of the answer's shape.
  const std::vector<std::pair<const char*, std::string>> broken{
      {"thread id as text", R"({"id":"4","display_id":"VT-A","status":"open","messages":[]})"},
      {"message id missing",
       R"({"id":4,"display_id":"VT-A","status":"open","messages":[{"author":"user","body":"a","created_at":"2026-12-15T10:00:00Z","device":null}]})"},
      {"device as text",
       R"({"id":4,"display_id":"VT-A","status":"open","messages":[{"id":1,"author":"user","body":"a","created_at":"2026-12-15T10:00:00Z","device":"PC"}]})"},
      {"time without zone",
       R"({"id":4,"display_id":"VT-A","status":"open","messages":[{"id":1,"author":"user","body":"a","created_at":"2026-12-15T10:00:00","device":null}]})"},
  };
  for (const auto& [name, body] : broken) {
    EXPECT_THROW(TicketService::parseThread(Json::parse(body)), TicketAnswerInvalid) << name;
  }
  EXPECT_THROW(TicketService::parseList(Json::parse(R"({"tickets":[],"has_replies":true})")),
               TicketAnswerInvalid)
      << "unread missing";
  EXPECT_THROW(TicketService::parseList(Json::parse(R"({"tickets":[],"has_replies":1,"unread":0})")),
               TicketAnswerInvalid)
      << "has_replies as a number";
}

// Every failure of a report has its own words; the server's own retry time never changes them.
TEST(TicketFailures, ReportTextsFollowTheServersAnswer) {
  Language::instance().setPreference(QStringLiteral("en"));
  TempDir dir;
  Responder responder;
  Device device(dir.file("r.sqlite"), responder.base());
  get(device.session.signIn(7, QStringLiteral("token"), QStringLiteral("someone")));
  TicketService service(device.api, device.session);
  const std::vector<std::pair<net::Response, QString>> cases{
      {raw(400, R"({"error":"invalid","message":"body has characters that are not allowed"})"),
       QStringLiteral("This text can't be sent. Remove unusual characters and try again.")},
      {raw(429, "{}", {{"retry-after", "5"}}),
       QStringLiteral("You've sent a lot in a short time. Please try again in an hour.")},
      {raw(429, "{}"), QStringLiteral("You've sent a lot in a short time. Please try again in an hour.")},
      {raw(500, "{}"), QStringLiteral("Couldn't send. Check your connection and try again.")},
      {raw(201, R"({"id":1})"), QStringLiteral("Couldn't send. Check your connection and try again.")},
  };
  for (const auto& [response, expected] : cases) {
    responder.set(response);
    Outcome<QString> outcome = run(service.create(QStringLiteral("hi"), std::nullopt));
    ASSERT_TRUE(outcome.error) << response.status;
    EXPECT_EQ(reportFailureText(outcome.error), expected) << response.status;
  }
  // What went over the wire: the body and the token, and no "device" key at all.
  EXPECT_EQ(responder.last().body, R"({"body":"hi"})");
  get(device.session.signOut());
}

// A loopback answer that waits until the test lets it go: the races of a slow answer, without
// counting on time.
class HeldResponder {
 public:
  HeldResponder() {
    net::Router router;
    router.add("GET", "/v1/me/tickets", [this](net::Request&) {
      std::unique_lock lock(mutex_);
      net::Response out = next_;
      ++requests_;
      const int mine = requests_;
      released_.wait(lock, [&] { return releasedUpTo_ >= mine; });
      return out;
    });
    net::ServerOptions options;
    options.logRequests = false;
    options.log = [](const std::string&) {};
    options.stopGrace = 100ms;
    server_ = std::make_unique<net::HttpServer>(std::move(router), options);
    port_ = server_->start();
  }
  ~HeldResponder() {
    releaseAll();
    server_->stop();
  }
  // The list the next request gets; requests from now on wait for `release`.
  void answerWith(const std::string& displayId, int unread) {
    std::lock_guard lock(mutex_);
    next_ = raw(200,
                Json{{"tickets", Json::array({Json{{"id", 1},
                                                   {"display_id", displayId},
                                                   {"status", "answered"},
                                                   {"updated_at", "2026-12-15T10:00:00Z"},
                                                   {"unread", unread},
                                                   {"last", Json{{"author", "developer"}, {"body", "x"}}}}})},
                     {"has_replies", true},
                     {"unread", unread}}
                    .dump());
  }
  void releaseAll() {
    std::lock_guard lock(mutex_);
    releasedUpTo_ = 1 << 30;
    released_.notify_all();
  }
  void hold() {
    std::lock_guard lock(mutex_);
    releasedUpTo_ = requests_;
  }
  int requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  [[nodiscard]] QString base() const { return baseOf(port_); }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  net::Response next_;
  int requests_ = 0;
  int releasedUpTo_ = 1 << 30;
  std::unique_ptr<net::HttpServer> server_;
  std::uint16_t port_ = 0;
};

class HeldTicketsTest : public ::testing::Test {
 protected:
  HeldTicketsTest() : device(dir.file("h.sqlite"), held.base()), service(device.api, device.session) {
    get(device.session.signIn(7, QStringLiteral("token"), QStringLiteral("first")));
    model = std::make_unique<TicketsViewModel>(service, device.session);
    held.answerWith("VT-FIRST", 2);
    get(model->refresh());
  }
  ~HeldTicketsTest() override {
    held.releaseAll();
    if (device.session.signedIn()) get(device.session.signOut());
  }
  // Starts a refresh whose answer stays held until released.
  QCoro::Task<> heldRefresh() {
    held.hold();
    const int before = held.requests();
    auto task = model->refresh();
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.requests() > before; }));
    return task;
  }

  TempDir dir;
  HeldResponder held;
  Device device;
  TicketService service;
  std::unique_ptr<TicketsViewModel> model;
};

TEST_F(HeldTicketsTest, AnAnswerArrivingAfterSignOutDoesNotBringTheTicketsBack) {
  ASSERT_EQ(model->unreadCount(), 2);
  auto pending = heldRefresh();
  get(device.session.signOut());
  EXPECT_TRUE(model->list().tickets.empty());
  EXPECT_EQ(model->unreadCount(), 0);
  held.releaseAll();
  get(std::move(pending));
  get(model->refresh());
  EXPECT_TRUE(model->list().tickets.empty());
  EXPECT_EQ(model->unreadCount(), 0);
}

TEST_F(HeldTicketsTest, AnAnswerForAnAccountSwitchedAwayFromIsDropped) {
  held.answerWith("VT-STALE", 5);
  std::vector<QString> shown;
  QObject::connect(model.get(), &TicketsViewModel::changed, model.get(), [&] {
    for (const auto& t : model->list().tickets) shown.push_back(t.displayId);
  });
  auto pending = heldRefresh();
  // Another account signs in while the first one's answer is still on its way.
  get(device.session.signIn(8, QStringLiteral("token-2"), QStringLiteral("second")));
  held.answerWith("VT-SECOND", 1);
  held.releaseAll();
  get(std::move(pending));
  get(model->refresh());
  EXPECT_EQ(std::count(shown.begin(), shown.end(), QStringLiteral("VT-STALE")), 0);
  ASSERT_EQ(model->list().tickets.size(), 1U);
  EXPECT_EQ(model->list().tickets[0].displayId, QStringLiteral("VT-SECOND"));
  EXPECT_EQ(model->unreadCount(), 1);
}

TEST_F(HeldTicketsTest, RefreshesRunOneAtATimeInCallOrder) {
  std::vector<int> finished;
  const auto track = [&](int n) -> QCoro::Task<> {
    co_await model->refresh();
    finished.push_back(n);
  };
  const int before = held.requests();
  auto first = heldRefresh();
  auto second = track(2);
  auto third = track(3);
  // While the first answer is held, the next refresh has not asked the server.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(held.requests(), before + 1);
  held.releaseAll();
  get(std::move(third));
  EXPECT_EQ(held.requests(), before + 3);
  EXPECT_EQ(finished, (std::vector<int>{2, 3}));
  get(std::move(first));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
