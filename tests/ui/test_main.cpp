// Entry point of the view tests: Stockholm time (trade dates are local), one application object —
// a QApplication on the off-screen platform for the widget tests, a QCoreApplication for the view
// models, which build without widgets — and one quote-standin shared by every test that asks for it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#ifdef VANTORY_WIDGET_TESTS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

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
  ::testing::InitGoogleTest(&argc, argv);
#ifdef VANTORY_WIDGET_TESTS
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  ::testing::AddGlobalTestEnvironment(new vantory::testing::StandinEnvironment);
  return RUN_ALL_TESTS();
}
