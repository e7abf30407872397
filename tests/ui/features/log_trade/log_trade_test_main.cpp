// Entry point of the trade-entry tests: Stockholm time (trade dates are local), the off-screen
// platform, one QApplication, and one quote-standin shared by every test.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "tests/ui/features/log_trade/log_trade_env.h"
#include "tests/ui/features/log_trade/trade_fixture.h"

namespace vantory::testing {
namespace {

std::unique_ptr<Standin>& standinSlot() {
  static std::unique_ptr<Standin> standin;
  return standin;
}

class StandinEnvironment final : public ::testing::Environment {
 public:
  void TearDown() override { standinSlot().reset(); }
};

}  // namespace

Standin& sharedStandin() {
  if (!standinSlot()) standinSlot() = std::make_unique<Standin>(kNowText);
  return *standinSlot();
}

}  // namespace vantory::testing

int main(int argc, char* argv[]) {
  setenv("TZ", "Europe/Stockholm", 1);
  tzset();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  ::testing::AddGlobalTestEnvironment(new vantory::testing::StandinEnvironment);
  return RUN_ALL_TESTS();
}
