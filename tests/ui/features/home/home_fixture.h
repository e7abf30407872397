#pragma once

// A device for the home views: a real database file, the repositories over it and the market data
// service talking to a quote-standin on loopback, all on a fixed clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/storage/clock.h"
#include "domain/ids.h"
#include "tests/data/market/standin.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_device.h"
#include "tests/ui/features/typed_trade.h"

namespace vantory::testing {

// A Tuesday morning: Stockholm is open.
inline const char* kHomeNowText = "2024-03-12T10:00:00Z";
inline QDateTime homeNow() {
  return QDateTime::fromString(QString::fromLatin1(kHomeNowText), Qt::ISODate);
}

// The clock comes before the device, whose stores read it from the start.
struct HomeClock {
  FixedClock clock{homeNow()};
};

class HomeDevice : public HomeClock, public TestDevice {
 public:
  explicit HomeDevice(Standin& standin, const std::string& file)
      : TestDevice(file, clock, {.market = marketAt(standin.base(), std::chrono::milliseconds(10))}) {}

  std::string portfolio(const std::string& name) {
    const std::string id = newId(clock.instant());
    records->append(portfolioCreate(id, name));
    return id;
  }

  // A buy (shares > 0) or a sale (shares < 0) at a typed price.
  std::string trade(const std::string& portfolioId, const std::string& ticker, double shares, double price,
                    const std::string& currency, const std::string& time = "2024-03-01T09:30:00Z") {
    const std::string id = newId(clock.instant());
    records->append(typedTrade(id, portfolioId, ticker, shares, price, currency, time));
    return id;
  }
};

// One quote-standin per test suite, a fresh device per test.
class HomeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = new Standin(kHomeNowText); }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }
  void SetUp() override {
    standin_->clearFaults();
    standin_->clearLog();
    device_ = std::make_unique<HomeDevice>(*standin_, dir_.file("vantory.sqlite"));
  }
  void TearDown() override { device_.reset(); }

  static inline Standin* standin_ = nullptr;
  TempDir dir_;
  std::unique_ptr<HomeDevice> device_;
};

}  // namespace vantory::testing
