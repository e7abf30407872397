#pragma once

// The whole program's window over a home device: the root view of a real `VantoryApp` on the
// device's database and market, shown at 1440 × 900 under the off-screen platform.

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "app/vantory_app.h"
#include "tests/ui/features/home/home_fixture.h"

namespace vantory::testing {

class AppWindowTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    device_->prefs->set("welcomed", "true");
    AppServices services{*device_->db,          *device_->records, *device_->prefs,
                         *device_->instruments, device_->clock,    false,
                         device_->market};
    app_ = std::make_unique<VantoryApp>(services);
    root_ = app_->rootView();
    root_->resize(1440, 900);
    root_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root_));
  }
  void TearDown() override {
    app_.reset();
    HomeTest::TearDown();
  }

  std::unique_ptr<VantoryApp> app_;
  RootView* root_ = nullptr;
};

}  // namespace vantory::testing
