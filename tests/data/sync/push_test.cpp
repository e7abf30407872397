// Push registration over a loopback responder: what reaches the server, in call order, and never a
// failure for the caller.

#include "responder.h"
#include "sync_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

// A token source with a token, counting discards.
class FixedTokens final : public PushTokenSource {
 public:
  QCoro::Task<std::optional<QString>> token() override { co_return QStringLiteral("push-token-1"); }
  QCoro::Task<> discard() override {
    ++discarded;
    co_return;
  }
  int discarded = 0;
};

class PushTest : public ::testing::Test {
 protected:
  PushTest() : device(dir.file("d.sqlite"), responder.base()) {}
  TempDir dir;
  Responder responder;
  Device device;
  FixedTokens tokens;
};

TEST_F(PushTest, SignedOutSendsNothingButStillDiscards) {
  PushRegistrar push(device.api, device.session, tokens, [] { return true; });
  get(push.registerDevice());
  get(push.unregisterDevice());
  EXPECT_EQ(responder.count(), 0);
  EXPECT_EQ(tokens.discarded, 1);
}

TEST_F(PushTest, RegisterAndWithdrawInCallOrderAndFailuresStayInside) {
  get(device.session.signIn(3, QStringLiteral("session-token"), QStringLiteral("someone")));
  bool permitted = false;
  PushRegistrar push(device.api, device.session, tokens, [&permitted] { return permitted; });
  get(push.registerDevice());
  EXPECT_EQ(responder.count(), 0);  // notifications not permitted: nothing to register

  permitted = true;
  responder.set(net::Response::empty(204));
  auto first = push.registerDevice();
  auto second = push.unregisterDevice();
  get(std::move(first));
  get(std::move(second));
  ASSERT_EQ(responder.count(), 2);
  EXPECT_EQ(responder.last().method, "DELETE");  // the withdrawal went after the registration
  EXPECT_EQ(tokens.discarded, 1);

  responder.set(raw(500, ""));
  EXPECT_FALSE(run(push.registerDevice()).error);
  EXPECT_FALSE(run(push.unregisterDevice()).error);
  EXPECT_EQ(responder.last().header("Authorization"), "Bearer session-token");

  // The desktop's source never has a token: no PUT, whatever the permission.
  const int before = responder.count();
  PushRegistrar desktop(device.api, device.session, device.tokens, [] { return true; });
  get(desktop.registerDevice());
  EXPECT_EQ(responder.count(), before);
  get(device.session.signOut());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
