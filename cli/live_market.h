#pragma once

// The market data service over one event loop for the length of a console command.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <memory>

#include "data/stack/local_store.h"
#include "data/stack/market_stack.h"

namespace vantory::cli {

class LiveMarket {
 public:
  explicit LiveMarket(LocalStore& store)
      : app_(applicationIfNone()), market_(store, MarketOptions::fromEnvironment()) {
    QCoro::waitFor(market_.data().init());
  }

  // Runs a task of the service to its end on the event loop. The service never throws for market
  // trouble, so what escapes here is a fault worth reporting.
  template <typename T>
  T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
  }

  MarketData& market() { return market_.data(); }

 private:
  static std::unique_ptr<QCoreApplication> applicationIfNone() {
    if (QCoreApplication::instance() != nullptr) return nullptr;
    static int argc = 1;
    static char name[] = "vantory-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
  }

  std::unique_ptr<QCoreApplication> app_;
  MarketStack market_;
};

}  // namespace vantory::cli
