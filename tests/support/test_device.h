#pragma once

// One installation of the program in a test: a real database file with the local store over it and,
// when the test asks, the market data (against a quote-standin, say) and the account stack (against
// a server), built as the program builds them. Reopening closes everything and opens the same file
// again: what a restarted program finds.

#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "data/stack/account_stack.h"
#include "data/stack/local_store.h"
#include "data/stack/market_stack.h"
#include "run_task.h"
#include "temp_dir.h"

namespace vantory::testing {

// Market data against a stand-in at `base`: a short pause before the retry, five-second time-outs.
inline MarketOptions marketAt(const QUrl& base,
                              std::chrono::milliseconds retryDelay = std::chrono::milliseconds(20)) {
  MarketOptions options;
  options.retryDelay = retryDelay;
  options.requestTimeout = std::chrono::milliseconds(5000);
  options.base = base;
  return options;
}

struct DeviceOptions {
  // With these, the market data service, its lists and stored quotes read (no network).
  std::optional<MarketOptions> market{};
  // With a secure store, the account stack, its token kept there...
  SecureStore* secrets = nullptr;
  std::optional<AccountOptions> account{};
  // ...and this server address stored, as one typed on the account screen.
  QString server{};
};

class TestDevice {
 public:
  // A database file of its own in a fresh temporary folder.
  explicit TestDevice(const Clock& clock, DeviceOptions options = {})
      : dir_(std::make_unique<TempDir>()),
        path_(dir_->file("vantory.sqlite")),
        clock_(clock),
        options_(std::move(options)) {
    open();
  }
  // The file at `path`, which stays for a later device to open. `clock` outlives the device.
  TestDevice(std::string path, const Clock& clock, DeviceOptions options = {})
      : path_(std::move(path)), clock_(clock), options_(std::move(options)) {
    open();
  }
  ~TestDevice() { close(); }
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  void reopen() {
    close();
    open();
  }

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] LocalStore& store() const { return *store_; }
  [[nodiscard]] AccountStack& account() const {
    if (!account_) throw std::logic_error("this test device has no account stack");
    return *account_;
  }

  // The store's parts, and the market data when there is one; renewed by reopen().
  AppDatabase* db = nullptr;
  RecordRepository* records = nullptr;
  PrefsRepository* prefs = nullptr;
  InstrumentRepository* instruments = nullptr;
  MarketData* market = nullptr;

 private:
  void open() {
    store_ = std::make_unique<LocalStore>(path_, clock_);
    db = &store_->database();
    records = &store_->records();
    prefs = &store_->prefs();
    instruments = &store_->instruments();
    if (options_.market) {
      market_ = std::make_unique<MarketStack>(*store_, *options_.market);
      market = &market_->data();
      get(market->init());
    }
    if (options_.secrets != nullptr) {
      account_ = std::make_unique<AccountStack>(*store_, *options_.secrets,
                                                options_.account ? *options_.account : AccountOptions{});
      if (!options_.server.isEmpty()) account_->session().setServerUrl(options_.server);
    }
  }
  void close() {
    account_.reset();
    market_.reset();
    store_.reset();
    db = nullptr;
    records = nullptr;
    prefs = nullptr;
    instruments = nullptr;
    market = nullptr;
  }

  std::unique_ptr<TempDir> dir_;
  std::string path_;
  const Clock& clock_;
  DeviceOptions options_;
  std::unique_ptr<LocalStore> store_;
  std::unique_ptr<MarketStack> market_;
  std::unique_ptr<AccountStack> account_;
};

}  // namespace vantory::testing
