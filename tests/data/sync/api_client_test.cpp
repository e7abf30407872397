// The API client against a tiny loopback responder (any status, body and header on demand) and the
// real server (the answers it actually gives).

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <mutex>
#include <thread>
#include <typeinfo>

#include "responder.h"
#include "sync_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

using namespace std::chrono_literals;

// Each test gets a fresh loopback responder and a client aimed at it. The address comes from a
// lambda, so assigning `url` inside a test moves every later request to another server without
// building a new client.
class ApiClientTest : public ::testing::Test {
 protected:
  // The client takes the network manager, an address source read on every request, a device-id
  // source and the app version. Later tests expect these to come back as the `X-Device-Id` and
  // `X-App-Version` headers.
  ApiClientTest()
      : api(
            http, [this] { return url; }, [] { return QStringLiteral("install-test"); },
            QStringLiteral("0.9.11")) {
    // Members are built in declaration order, so `responder` already listens here. `api` exists
    // before `url` is set, which works because the lambda reads `url` only when a request is made.
    url = responder.base();
  }

  // Every call sends the same body, {"a":1}, to /v1/thing. Cases differ only in what the responder
  // answers and whether a bearer token is passed.
  Outcome<Json> post(std::optional<QString> token = std::nullopt) {
    return run(api.post(QStringLiteral("/v1/thing"), Json{{"a", 1}}, std::move(token)));
  }

  Responder responder;
  QNetworkAccessManager http;
  QString url;
  ApiClient api;
};

// What an outcome failed with, as text: the class and its field.
std::string describe(const std::exception_ptr& error) {
  // Rethrows the stored exception and catches it class by class, so one string comparison checks
  // both the error type and the field it carries.
  try {
    std::rethrow_exception(error);
  } catch (const RateLimited& e) {
    return "RateLimited " + std::to_string(e.retryAfter().count());
  } catch (const Banned& e) {
    return "Banned " + e.reason();
  } catch (const Invalid& e) {
    return "Invalid " + e.message();
  } catch (const Unreachable&) {
    return "Unreachable";
  } catch (const ServerError&) {
    return "ServerError";
  } catch (const UpgradeRequired&) {
    return "UpgradeRequired";
  } catch (const TooLarge&) {
    return "TooLarge";
  } catch (const UsernameTaken&) {
    return "UsernameTaken";
  } catch (const WrongPassword&) {
    return "WrongPassword";
  } catch (const MustChangePassword&) {
    return "MustChangePassword";
  } catch (const Unauthenticated&) {
    return "Unauthenticated";
  } catch (const InvalidCredentials&) {
    // This comes after the specific classes, so any of them that derive from `ApiError` are named
    // specifically and not caught here.
    return "InvalidCredentials";
  } catch (const ApiError& e) {
    return std::string("ApiError ") + e.what();
  } catch (const std::exception& e) {
    return std::string("other ") + e.what();
  }
}

TEST_F(ApiClientTest, EveryFailureStatusMapsToItsError) {
  struct Case {
    int status;
    std::string body;
    net::Headers headers;
    std::string expected;
  };
  // Status alone does not decide the error. A 401 becomes `InvalidCredentials` only when the body
  // says so, and any other 401 body is `Unauthenticated`. A 403 is read by its "error" field, and
  // an unknown one is `ServerError`. A ban reason comes from "reason", then "message", else it is
  // empty. `Retry-After` is read whatever its case. A missing, date-form or fractional value falls
  // back to 60 seconds.
  const std::vector<Case> cases{
      {401, R"({"error":"invalid_credentials","message":"wrong"})", {}, "InvalidCredentials"},
      {401, R"({"error":"unauthenticated"})", {}, "Unauthenticated"},
      {401, "<html>Unauthorized</html>", {}, "Unauthenticated"},
      {401, "", {}, "Unauthenticated"},
      {403, R"({"error":"banned","message":"banned","reason":"Chargeback"})", {}, "Banned Chargeback"},
      {403, R"({"error":"banned","message":"no reason given"})", {}, "Banned no reason given"},
      {403, R"({"error":"banned"})", {}, "Banned "},
      {403, R"({"error":"must_change_password"})", {}, "MustChangePassword"},
      {403, R"({"error":"wrong_password"})", {}, "WrongPassword"},
      {403, R"({"error":"forbidden"})", {}, "ServerError"},
      {403, "", {}, "ServerError"},
      {400,
       R"({"error":"invalid","message":"username must be 3-32 characters"})",
       {},
       "Invalid username must be 3-32 characters"},
      {400, "not json", {}, "Invalid "},
      {400, R"(["a list"])", {}, "Invalid "},
      // Nested too deep to be read: the body counts as absent, like any other unreadable one.
      {400,
       R"({"error":"invalid","message":"m","junk":)" + std::string(65, '[') + std::string(65, ']') + "}",
       {},
       "Invalid "},
      {409, R"({"error":"username_taken"})", {}, "UsernameTaken"},
      {409, R"({"error":"conflict"})", {}, "ServerError"},
      {413, "", {}, "TooLarge"},
      {426, R"({"error":"upgrade_required"})", {}, "UpgradeRequired"},
      {429, R"({"error":"rate_limited"})", {{"retry-after", "120"}}, "RateLimited 120"},
      {429, R"({"error":"rate_limited"})", {{"Retry-After", "45"}}, "RateLimited 45"},
      {429, "", {}, "RateLimited 60"},
      {429, "", {{"retry-after", "Wed, 21 Oct 2026 07:28:00 GMT"}}, "RateLimited 60"},
      {429, "", {{"retry-after", "1.5"}}, "RateLimited 60"},
      {404, R"({"error":"not_found"})", {}, "ServerError"},
      {500, "", {}, "ServerError"},
      {503, "<html>down</html>", {}, "ServerError"},
  };
  // The responder is reset before each case, and a token is sent so that the 401 and 403 paths are
  // reached as an authenticated call would reach them.
  for (const Case& c : cases) {
    responder.set(raw(c.status, c.body, c.headers));
    auto outcome = post(QStringLiteral("token"));
    ASSERT_TRUE(outcome.error) << c.status << " " << c.body;
    EXPECT_EQ(describe(outcome.error), c.expected) << c.status << " " << c.body;
  }
}

// A 2xx always yields a JSON object. For example, 204 or an empty body gives {}, and a top-level
// array [1,2] comes back wrapped as {"items":[1,2]}.
TEST_F(ApiClientTest, SuccessBodiesDecode) {
  responder.set(raw(200, R"({"x":1})"));
  EXPECT_EQ(post().get(), (Json{{"x", 1}}));
  responder.set(net::Response::empty(204));
  EXPECT_EQ(post().get(), Json::object());
  responder.set(raw(200, ""));
  EXPECT_EQ(post().get(), Json::object());
  responder.set(raw(200, R"([1,2])"));
  EXPECT_EQ(post().get(), (Json{{"items", Json::array({1, 2})}}));
  // A 2xx that is not JSON is a programming-level failure, not an ApiError.
  responder.set(raw(200, "<html>", {}, "text/html"));
  // The body is HTML, labelled text/html, with status 200. It must not come back as any API error
  // class, only through the generic branch.
  const auto broken = post();
  ASSERT_TRUE(broken.error);
  EXPECT_EQ(describe(broken.error).rfind("other ", 0), 0U);
  // So is one nested too deep, with the reason.
  responder.set(
      raw(200, R"({"records":[],"junk":)" + std::string(20000, '[') + std::string(20000, ']') + "}"));
  // 20000 levels is far past the 64-level limit named in the message. The error must report the
  // reason, not just fail to parse.
  const auto deep = post();
  ASSERT_TRUE(deep.error);
  EXPECT_NE(describe(deep.error).find("JSON nested deeper than 64 levels"), std::string::npos)
      << describe(deep.error);
}

// Checks which headers each verb carries. `Authorization` appears only with a token, and
// `Content-Type` appears only when there is a JSON body.
TEST_F(ApiClientTest, HeadersAndAddresses) {
  responder.set(raw(200, "{}"));
  ASSERT_FALSE(post(QStringLiteral("tok-1")).error);
  net::Request seen = responder.last();
  EXPECT_EQ(seen.path, "/v1/thing");
  EXPECT_EQ(seen.header("X-Device-Id"), "install-test");
  EXPECT_EQ(seen.header("X-App-Version"), "0.9.11");
  EXPECT_EQ(seen.header("Accept"), "application/json");
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(seen.header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(seen.body, R"({"a":1})");

  // This GET passes no token and has no body, so neither header may be sent.
  ASSERT_FALSE(run(api.get(QStringLiteral("/v1/status"))).error);
  seen = responder.last();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_FALSE(seen.header("Authorization"));
  EXPECT_FALSE(seen.header("Content-Type"));

  // A DELETE without a JSON argument sends no body at all. The next call shows that passing one
  // adds both the body and its `Content-Type`.
  ASSERT_FALSE(run(api.del(QStringLiteral("/v1/me/push-token"), QStringLiteral("t"))).error);
  seen = responder.last();
  EXPECT_EQ(seen.method, "DELETE");
  EXPECT_FALSE(seen.header("Content-Type"));
  EXPECT_TRUE(seen.body.empty());
  ASSERT_FALSE(run(api.del(QStringLiteral("/v1/me"), QStringLiteral("t"), Json{{"password", "p"}})).error);
  seen = responder.last();
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(seen.body, R"({"password":"p"})");
  ASSERT_FALSE(run(api.patch(QStringLiteral("/v1/me"), Json{{"u", 1}}, QStringLiteral("t"))).error);
  EXPECT_EQ(responder.last().method, "PATCH");
  ASSERT_FALSE(
      run(api.put(QStringLiteral("/v1/me/push-token"), Json{{"token", "x"}}, QStringLiteral("t"))).error);
  EXPECT_EQ(responder.last().method, "PUT");

  // Trailing "/" on the server address change nothing.
  url = responder.base() + QStringLiteral("///");
  // `uri()` trims the trailing slashes, so "base///" plus "/v1/sync" is the same as "base/v1/sync"
  // with no empty path segments.
  EXPECT_EQ(api.uri(QStringLiteral("/v1/sync")), QUrl(responder.base() + QStringLiteral("/v1/sync")));
  ASSERT_FALSE(post().error);
  EXPECT_EQ(responder.last().path, "/v1/thing");
}

TEST_F(ApiClientTest, NoAnswerInTimeAndNoServerAreUnreachable) {
  // The responder waits 2000ms but the client gives up at 300ms, so a late success still counts as
  // `Unreachable`.
  api.setTimeout(300ms);
  responder.set(raw(200, "{}"), 2000ms);
  EXPECT_EQ(describe(post().error), "Unreachable");

  // Listening and then closing leaves a local port that nothing is listening on, so the connection
  // is refused.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 closed = probe.serverPort();
  probe.close();
  url = baseOf(closed);
  EXPECT_EQ(describe(post().error), "Unreachable");
  // Names under .invalid never resolve, so this covers a failed lookup without depending on the
  // network.
  url = QStringLiteral("http://no-such-host.invalid");
  EXPECT_EQ(describe(post().error), "Unreachable");
  url = QString();  // no address configured
  EXPECT_EQ(describe(post().error), "Unreachable");
}

// The bearer token goes to the server's address only: a redirect elsewhere (another port, another
// name for the host) is a failure, and the other side hears nothing, token or not.
TEST_F(ApiClientTest, RedirectsAreNotFollowed) {
  // The second responder stands for "somewhere else". `otherName` points at that responder's port
  // under the name localhost, so a client comparing only the port, or only the name, would still
  // be caught.
  Responder elsewhere;
  const QString otherPort = elsewhere.base();
  QString otherName = elsewhere.base();
  otherName.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  struct Case {
    int status;
    QString target;
  };
  const std::vector<Case> cases = {{307, otherPort}, {308, otherPort}, {301, otherPort},
                                   {302, otherName}, {303, otherName}, {307, otherName}};
  // Each redirect must end as `ServerError`, and `elsewhere` must have received nothing, so no
  // bearer token could have leaked there.
  for (const Case& c : cases) {
    const std::string location = QString(c.target + QStringLiteral("/v1/thing")).toStdString();
    responder.set(raw(c.status, "", {{"Location", location}}));
    const auto outcome = post(QStringLiteral("tok-secret"));
    EXPECT_EQ(outcome.error ? describe(outcome.error) : "success", "ServerError")
        << c.status << " to " << location;
    EXPECT_EQ(elsewhere.count(), 0) << c.status << " to " << location << " was followed, with Authorization: "
                                    << elsewhere.last().header("Authorization").value_or("(none)");
  }
  // The main responder got exactly one request per case, so the client made no retry or second
  // attempt to the same place.
  EXPECT_EQ(responder.count(), static_cast<int>(cases.size()));
}

// The real server's own answers for the cases it can produce.
TEST_F(DeviceSyncTest, RealServerAnswersMapToTheirErrors) {
  // This uses the fixture's real server rather than the responder, with its own client and device
  // id "install-real". The ban at the end targets that id.
  QNetworkAccessManager http;
  QString version = QStringLiteral("0.9.11");
  ApiClient api(
      http, [this] { return base(); }, [] { return QStringLiteral("install-real"); }, version);
  const auto signUp = [&](const char* username, const char* password) {
    return run(api.post(QStringLiteral("/v1/accounts"),
                        Json{{"username", username}, {"password", password}, {"device_name", "t"}}));
  };
  // The first sign-up must succeed, and its token is used below for the authenticated calls.
  const Json first = signUp("realuser", "a long password").get();
  const QString token = QString::fromStdString(first.at("token").get<std::string>());
  EXPECT_EQ(describe(signUp("realuser", "a long password").error), "UsernameTaken");
  // A one-letter name fails the server's username rule. Only the class prefix is compared, because
  // the message wording belongs to the server.
  EXPECT_EQ(describe(signUp("x", "a long password").error).rfind("Invalid ", 0), 0U);
  EXPECT_EQ(describe(run(api.post(QStringLiteral("/v1/sessions"),
                                  Json{{"login", "realuser"}, {"password", "not it"}, {"device_name", "t"}}))
                         .error),
            "InvalidCredentials");
  EXPECT_EQ(describe(run(api.get(QStringLiteral("/v1/me"), QStringLiteral("bogus"))).error),
            "Unauthenticated");
  EXPECT_EQ(describe(run(api.del(QStringLiteral("/v1/me"), token, Json{{"password", "not it"}})).error),
            "WrongPassword");
  // An unknown device id and an unknown route both fall into the generic `ServerError`, not a
  // class of their own.
  EXPECT_EQ(describe(run(api.del(QStringLiteral("/v1/me/devices/none"), token)).error), "ServerError");
  EXPECT_EQ(describe(run(api.get(QStringLiteral("/v1/nothing-here"))).error), "ServerError");
  // 0.9.12 is above the client's 0.9.11, so the server refuses the call. It is cleared straight
  // away so that the steps after it are not blocked too.
  ASSERT_EQ(server->admin({"set-min-version", "0.9.12"}), 0);
  EXPECT_EQ(describe(run(api.get(QStringLiteral("/v1/me"), token)).error), "UpgradeRequired");
  ASSERT_EQ(server->admin({"clear-min-version"}), 0);
  ASSERT_EQ(server->admin({"force-password-change", "realuser"}), 0);
  // After a forced password change, logging in still succeeds and returns a token, but the
  // response carries the `must_change_password` flag.
  const Json again =
      run(api.post(QStringLiteral("/v1/sessions"),
                   Json{{"login", "realuser"}, {"password", "a long password"}, {"device_name", "t"}}))
          .get();
  EXPECT_TRUE(again.at("must_change_password").get<bool>());
  const QString second = QString::fromStdString(again.at("token").get<std::string>());
  // The token from that log-in is refused everywhere else until the password is changed.
  EXPECT_EQ(describe(run(api.get(QStringLiteral("/v1/me"), second)).error), "MustChangePassword");
  // The ban is keyed on the device id header, so even /v1/status, which needs no token, answers
  // `Banned` with the reason.
  ASSERT_EQ(server->admin({"ban-device", "install-real", "--reason", "Spam"}), 0);
  EXPECT_EQ(describe(run(api.get(QStringLiteral("/v1/status"))).error), "Banned Spam");
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
