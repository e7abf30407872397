// The quote service client against a real quote-standin over loopback HTTP.

#include "data/services/yahoo/yahoo_client.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QThread>

#include "data/services/endpoints.h"
#include "tests/data/market/standin.h"
#include "tests/support/run_task.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using nlohmann::json;
using testing::run;
using testing::Standin;

// The fixed clock starts here, and the rate-limit deadline is checked against this instant plus 60
// s.
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2024-03-12T10:00:00Z"), Qt::ISODate);

// All tests share one standin. SetUp clears its faults and request log, so each test starts from
// no faults and an empty log.
class YahooClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = new Standin(); }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }
  void SetUp() override {
    standin_->clearFaults();
    standin_->clearLog();
  }

  // The 150 ms retry delay is what ServerErrorsAreRetriedOnceAfterTheDelay times, and baseOverride
  // sends every host to the standin.
  YahooClient::Options options(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) const {
    YahooClient::Options o;
    o.retryDelay = std::chrono::milliseconds(150);
    o.requestTimeout = timeout;
    o.baseOverride = standin_->base();
    return o;
  }

  // Always asks the primary quote host; `crumb` tells the client to get a crumb if needed and add
  // it to the query.
  testing::Outcome<Json> get(YahooClient& client, const std::string& path, QueryItems query,
                             bool crumb = false) {
    return run(client.getJson(endpoints::kQuotePrimaryHost, path, std::move(query), crumb));
  }

  static Standin* standin_;
  QNetworkAccessManager http_;
  FixedClock clock_{kStart};
};

Standin* YahooClientTest::standin_ = nullptr;

// Returns the caught exception of type E. Any other exception is reported and rethrown, and a call
// that throws nothing is reported and ends the test with logic_error, so no caller goes on with a
// value.
template <typename E>
E thrown(testing::Outcome<Json> outcome) {
  try {
    outcome.get();
  } catch (const E& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception: " << e.what();
    throw;
  }
  ADD_FAILURE() << "nothing thrown";
  throw std::logic_error("nothing thrown");
}

TEST_F(YahooClientTest, CrumbFlowSendsCookieHeadersAndCrumbLast) {
  YahooClient client(http_, clock_, options());
  const Json answer = get(client, "/v7/finance/quote", {{"symbols", "VOLV-B.ST"}}, true).get();
  EXPECT_EQ(answer["quoteResponse"]["result"][0]["symbol"], "VOLV-B.ST");

  const auto log = standin_->requests();
  // A first crumb call costs three requests: the front page for cookies, getcrumb, then the call
  // itself.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["path"], "/");
  EXPECT_FALSE(log[0].contains("cookie")) << "no cookie is stored before the first crumb fetch";
  EXPECT_EQ(log[1]["path"], "/v1/test/getcrumb");
  EXPECT_EQ(log[2]["path"], "/v7/finance/quote");
  // Every request, the front page included, carries the same user-agent and accept headers.
  for (const auto& r : log) {
    EXPECT_EQ(r["user-agent"],
              "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile "
              "Safari/537.36");
    EXPECT_EQ(r["accept"], "application/json,text/plain,*/*");
  }
  // The two cookies of the front page, without their attributes, joined by "; ".
  const std::string cookie = log[1]["cookie"];
  EXPECT_TRUE(cookie.starts_with("A3=d=")) << cookie;
  EXPECT_NE(cookie.find("; A1S=d="), std::string::npos) << cookie;
  EXPECT_EQ(cookie.find("Expires"), std::string::npos) << cookie;
  EXPECT_EQ(log[2]["cookie"], cookie);
  // The crumb is appended as the last query item, after the caller's own items.
  ASSERT_EQ(log[2]["query"].size(), 2u);
  EXPECT_EQ(log[2]["query"][0][0], "symbols");
  EXPECT_EQ(log[2]["query"][1][0], "crumb");
  EXPECT_EQ(log[2]["query"][1][1], *client.crumb());

  // The crumb is kept: the next call sends one request.
  standin_->clearLog();
  get(client, "/v7/finance/quote", {{"symbols", "AAPL"}}, true).get();
  EXPECT_EQ(standin_->count(), 1u);
}

TEST_F(YahooClientTest, QueryValuesArePercentEncoded) {
  YahooClient client(http_, clock_, options());
  get(client, "/v7/finance/spark", {{"symbols", "^OMX,EURSEK=X,A B&C"}, {"range", "1d"}}).get();
  const auto log = standin_->requests("/v7/finance/spark");
  ASSERT_EQ(log.size(), 1u);
  // The standin logs decoded values, so a match shows that ^, comma, =, space and & all survived
  // encoding.
  EXPECT_EQ(Standin::queryValue(log[0], "symbols"), "^OMX,EURSEK=X,A B&C");
  EXPECT_EQ(Standin::queryValue(log[0], "range"), "1d");
}

// A 401 on a crumb call fetches one new crumb and repeats the call once. The standin's
// expireCrumbs makes the old crumb fail: one getcrumb and two quote requests.
TEST_F(YahooClientTest, A401OnACrumbCallRefreshesOnceThenGivesUp) {
  YahooClient client(http_, clock_, options());
  get(client, "/v7/finance/quote", {{"symbols", "AAPL"}}, true).get();
  const std::string firstCrumb = *client.crumb();

  // The service stops accepting the crumb: one new crumb, one repeat, success.
  standin_->expireCrumbs();
  standin_->clearLog();
  get(client, "/v7/finance/quote", {{"symbols", "AAPL"}}, true).get();
  EXPECT_EQ(standin_->count("/v1/test/getcrumb"), 1u);
  EXPECT_EQ(standin_->count("/v7/finance/quote"), 2u);
  EXPECT_NE(*client.crumb(), firstCrumb);

  // A 401 that persists after the refresh.
  standin_->clearLog();
  // With "times" 2, both the first try and the retry after the refresh get 401, so the client
  // throws with no third try and only one refresh.
  standin_->fault({{"path", "/v7/finance/quote"}, {"status", 401}, {"times", 2}});
  thrown<YahooUnauthorized>(get(client, "/v7/finance/quote", {{"symbols", "AAPL"}}, true));
  EXPECT_EQ(standin_->count("/v7/finance/quote"), 2u);
  EXPECT_EQ(standin_->count("/v1/test/getcrumb"), 1u);
}

// Without the crumb flag, a 401 neither refreshes nor retries: one request is sent and the stored
// crumb is unchanged.
TEST_F(YahooClientTest, A401WithoutCrumbThrowsAtOnceAndKeepsTheCrumb) {
  YahooClient client(http_, clock_, options());
  get(client, "/v7/finance/quote", {{"symbols", "AAPL"}}, true).get();
  const auto crumb = client.crumb();
  standin_->clearLog();
  // The rule's path "/v8/finance/chart/" also matches "/v8/finance/chart/AAPL", as it does in the
  // tests below.
  standin_->fault({{"path", "/v8/finance/chart/"}, {"status", 401}});
  thrown<YahooUnauthorized>(get(client, "/v8/finance/chart/AAPL", {{"range", "1d"}, {"interval", "1d"}}));
  EXPECT_EQ(standin_->count(), 1u);
  EXPECT_EQ(client.crumb(), crumb);
}

// One 503 is retried after at least the 150 ms delay and then succeeds. A 503 on every request
// fails after two tries, with reason "HTTP 503".
TEST_F(YahooClientTest, ServerErrorsAreRetriedOnceAfterTheDelay) {
  YahooClient client(http_, clock_, options());
  standin_->fault({{"path", "/v8/finance/chart/"}, {"status", 503}, {"times", 1}});
  QElapsedTimer timer;
  timer.start();
  const Json answer = get(client, "/v8/finance/chart/AAPL", {{"range", "1d"}, {"interval", "1d"}}).get();
  EXPECT_GE(timer.elapsed(), 150);
  EXPECT_EQ(answer["chart"]["result"][0]["meta"]["symbol"], "AAPL");
  EXPECT_EQ(standin_->count("/v8/finance/chart/"), 2u);

  standin_->clearLog();
  standin_->fault({{"path", "/v8/finance/chart/"}, {"status", 503}, {"times", -1}});
  const auto e = thrown<YahooUnavailable>(get(client, "/v8/finance/chart/AAPL", {{"range", "1d"}}));
  EXPECT_EQ(e.reason(), "HTTP 503");
  EXPECT_STREQ(e.what(), "Yahoo unavailable: HTTP 503");
  EXPECT_EQ(standin_->count("/v8/finance/chart/"), 2u);
}

// The standin answers the unknown symbol with 404, which is thrown after a single request.
TEST_F(YahooClientTest, ClientErrorsAreNotRetried) {
  YahooClient client(http_, clock_, options());
  const auto e = thrown<YahooUnavailable>(get(client, "/v8/finance/chart/ZZZNOPE", {{"range", "1d"}}));
  EXPECT_EQ(e.reason(), "HTTP 404");
  EXPECT_EQ(standin_->count(), 1u);
}

// Each failure kind gets its own single retry: a 401, a 503, then success, for three quote
// requests in one call.
TEST_F(YahooClientTest, A401AndA503InOneCallEachGetTheirSecondChance) {
  YahooClient client(http_, clock_, options());
  get(client, "/v7/finance/quote", {{"symbols", "AAPL"}}, true).get();
  standin_->clearLog();
  standin_->fault({{"path", "/v7/finance/quote"}, {"status", 401}, {"times", 1}});
  standin_->fault({{"path", "/v7/finance/quote"}, {"status", 503}, {"times", 1}});
  get(client, "/v7/finance/quote", {{"symbols", "AAPL"}}, true).get();
  EXPECT_EQ(standin_->count("/v7/finance/quote"), 3u);
}

// A 429 sets a deadline 60 s after the clock's time, and every call before it throws at once
// without sending.
TEST_F(YahooClientTest, A429PausesEveryCallForSixtySeconds) {
  YahooClient client(http_, clock_, options());
  standin_->fault({{"path", "/v7/finance/spark"}, {"status", 429}, {"times", 1}});
  thrown<YahooRateLimited>(get(client, "/v7/finance/spark", {{"symbols", "AAPL"}}));
  ASSERT_TRUE(client.rateLimitDeadline());
  EXPECT_EQ(*client.rateLimitDeadline(), kStart.addSecs(60));
  EXPECT_EQ(standin_->count(), 1u);

  // Within the minute nothing is sent, whatever the endpoint.
  clock_.advance(59'999);
  thrown<YahooRateLimited>(get(client, "/v7/finance/spark", {{"symbols", "AAPL"}}));
  thrown<YahooRateLimited>(get(client, "/v8/finance/chart/AAPL", {{"range", "1d"}}));
  thrown<YahooRateLimited>(get(client, "/v7/finance/quote", {{"symbols", "AAPL"}}, true));
  EXPECT_EQ(standin_->count(), 1u);

  // At exactly 60,000 ms the deadline has passed and the request goes out.
  clock_.advance(1);
  get(client, "/v7/finance/spark", {{"symbols", "AAPL"}}).get();
  EXPECT_EQ(standin_->count(), 2u);
}

// The client gives up after 300 ms while the reply is delayed 1500 ms. The 1400 ms bound shows
// that it does not wait for the reply.
TEST_F(YahooClientTest, ASlowReplyTimesOut) {
  YahooClient client(http_, clock_, options(std::chrono::milliseconds(300)));
  standin_->fault({{"path", "/v8/finance/chart/"}, {"delay_ms", 1500}, {"times", 1}});
  QElapsedTimer timer;
  timer.start();
  const auto e = thrown<YahooUnavailable>(get(client, "/v8/finance/chart/AAPL", {{"range", "1d"}}));
  EXPECT_EQ(e.reason(), "timeout");
  EXPECT_LT(timer.elapsed(), 1400) << "the pending request is abandoned, not awaited";
  // The stand-in logs a request once it has answered it: wait for the slow one, which was sent once.
  QElapsedTimer wait;
  wait.start();
  while (standin_->count("/v8/finance/chart/") == 0 && wait.elapsed() < 5000) QThread::msleep(50);
  EXPECT_EQ(standin_->count("/v8/finance/chart/"), 1u);
}

// Valid JSON that is not an object gives "unexpected response", HTML gives the decoder's
// parse_error, and 20000 nested brackets give a parse_error naming the 64-level limit.
TEST_F(YahooClientTest, BodiesThatAreNotAnObject) {
  YahooClient client(http_, clock_, options());
  for (const char* body : {"[1, 2]", "42", "null"}) {
    SCOPED_TRACE(body);
    standin_->fault({{"path", "/v8/finance/chart/"},
                     {"status", 200},
                     {"body", body},
                     {"content_type", "application/json"}});
    EXPECT_EQ(thrown<YahooUnavailable>(get(client, "/v8/finance/chart/AAPL", {})).reason(),
              "unexpected response");
  }
  // Not JSON at all: the decoder's own error.
  standin_->fault({{"path", "/v8/finance/chart/"}, {"status", 200}, {"body", "<html>busy</html>"}});
  thrown<Json::parse_error>(get(client, "/v8/finance/chart/AAPL", {}));
  // Nested too deep to be read, quote and report answers alike: the decoder's error names the limit.
  for (const char* path : {"/v8/finance/chart/AAPL", "/v10/finance/quoteSummary/AAPL"}) {
    SCOPED_TRACE(path);
    standin_->fault({{"path", path},
                     {"status", 200},
                     {"body", R"({"chart":)" + std::string(20000, '[') + std::string(20000, ']') + "}"},
                     {"content_type", "application/json"}});
    const std::string what = thrown<Json::parse_error>(get(client, path, {})).what();
    EXPECT_NE(what.find("JSON nested deeper than 64 levels"), std::string::npos) << what;
  }
}

// HTML, a blank body and a 403 from getcrumb each end in YahooUnauthorized with no crumb stored.
// The front-page cookie is kept and the quote is never sent.
TEST_F(YahooClientTest, CrumbAnswersThatAreNoCrumb) {
  struct Case {
    const char* name;
    json rule;
  };
  const std::vector<Case> cases = {
      {"html page",
       {{"path", "/v1/test/getcrumb"},
        {"status", 200},
        {"body", "<html><body>Sorry</body></html>"},
        {"content_type", "text/html"}}},
      {"empty body", {{"path", "/v1/test/getcrumb"}, {"status", 200}, {"body", " "}}},
      {"error status", {{"path", "/v1/test/getcrumb"}, {"status", 403}, {"body", "Forbidden"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, so each case clears faults and the log itself and builds a new
    // client.
    standin_->clearFaults();
    standin_->clearLog();
    standin_->fault(c.rule);
    YahooClient client(http_, clock_, options());
    thrown<YahooUnauthorized>(get(client, "/v7/finance/quote", {{"symbols", "AAPL"}}, true));
    EXPECT_FALSE(client.crumb());
    EXPECT_TRUE(client.cookie()) << "the cookie of the front page is kept";
    EXPECT_EQ(standin_->count("/v7/finance/quote"), 0u);
  }
}

TEST_F(YahooClientTest, TransportErrorsCarryTheirMessage) {
  // A port that was free a moment ago: the connection is refused.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const auto port = probe.serverPort();
  probe.close();
  auto o = options();
  o.baseOverride = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
  YahooClient client(http_, clock_, o);
  const auto e = thrown<YahooUnavailable>(get(client, "/v8/finance/chart/AAPL", {}));
  EXPECT_NE(e.reason().find("refused"), std::string::npos) << e.reason();
}

// Splits the header on commas only where a new name= begins, since Expires dates hold a comma. It
// keeps each name=value pair and drops the attributes, joining pairs with "; ".
TEST(SetCookieJoining, KeepsOnlyNameValuePairs) {
  struct Case {
    const char* value;
    const char* cookie;
  };
  const Case cases[] = {
      {"A3=d=x&S=y; Expires=Fri, 30 Oct 2026 10:00:00 GMT; Max-Age=31557600; Path=/, A1S=d=x&j=WORLD; Path=/",
       "A3=d=x&S=y; A1S=d=x&j=WORLD"},
      {"B=1", "B=1"},
      {"  B=1 ; Secure ,C=2", "B=1; C=2"},
      {"B=1; Expires=Thu, 01 Jan 2026 00:00:00 GMT", "B=1"},
      {"noequals, C=2; Path=/", "C=2"},
      {"a-b=1, C=2", "a-b=1; C=2"},  // "-" is no name character: no split before "b=1"
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(YahooClient::cookieFromSetCookie(c.value), c.cookie) << c.value;
  }
}

// https is accepted on any host, while http is accepted only on loopback (127.x, localhost, ::1).
// A trailing slash is removed, and a query, user info, another scheme or a missing scheme is
// refused.
TEST(QuoteBase, AcceptsHttpsAnywhereAndHttpOnlyOnLoopback) {
  struct Case {
    const char* text;
    const char* base;  // nullptr: refused
  };
  const Case cases[] = {
      {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
      {"http://127.0.0.1:8123/", "http://127.0.0.1:8123"},
      {"http://localhost:9000/yahoo/", "http://localhost:9000/yahoo"},
      {"http://[::1]:9000", "http://[::1]:9000"},
      {"http://127.10.0.3", "http://127.10.0.3"},
      {"https://quotes.example.com/base", "https://quotes.example.com/base"},
      {"http://quotes.example.com", nullptr},
      {"http://192.168.1.10:8080", nullptr},
      {"http://127.0.0.1.evil.example", nullptr},
      {"ftp://127.0.0.1", nullptr},
      {"127.0.0.1:8080", nullptr},
      {"http://127.0.0.1:8080/?x=1", nullptr},
      {"http://user@127.0.0.1:8080", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.base == nullptr) {
      EXPECT_THROW(endpoints::checkedQuoteBase(QString::fromLatin1(c.text)), endpoints::EndpointError);
    } else {
      EXPECT_EQ(endpoints::checkedQuoteBase(QString::fromLatin1(c.text)).toString().toStdString(), c.base);
    }
  }
}

TEST(QuoteBase, ComesFromTheEnvironment) {
  qputenv(endpoints::kQuoteBaseVariable, "");
  EXPECT_FALSE(endpoints::quoteBaseFromEnvironment());
  qputenv(endpoints::kQuoteBaseVariable, "http://127.0.0.1:5555");
  // A plain-http loopback base is accepted and keeps its port.
  EXPECT_EQ(endpoints::quoteBaseFromEnvironment()->port(), 5555);
  qputenv(endpoints::kQuoteBaseVariable, "http://10.0.0.1:5555");
  try {
    endpoints::quoteBaseFromEnvironment();
    ADD_FAILURE() << "accepted plain http to another machine";
  } catch (const endpoints::EndpointError& e) {
    // The error names the variable so the user knows which setting to change.
    EXPECT_NE(std::string(e.what()).find("VANTORY_QUOTE_BASE"), std::string::npos) << e.what();
  }
  // The variable is unset so later tests in the same process do not see it.
  qunsetenv(endpoints::kQuoteBaseVariable);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
