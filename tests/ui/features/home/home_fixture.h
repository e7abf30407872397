#pragma once

// A device for the home views: a real database file, the repositories over it and the market data
// service talking to a quote-standin on loopback, all on a fixed clock.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <memory>
#include <string>

#include "data/repositories/instrument_repository.h"
#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/services/yahoo/yahoo_client.h"
#include "data/services/yahoo/yahoo_market_data.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "domain/ids.h"
#include "tests/data/market/standin.h"
#include "tests/data/temp_dir.h"
#include "tests/ui/features/typed_trade.h"

namespace vantory::testing {

// A Tuesday morning: Stockholm is open.
inline const char* kHomeNowText = "2024-03-12T10:00:00Z";
inline QDateTime homeNow() {
  return QDateTime::fromString(QString::fromLatin1(kHomeNowText), Qt::ISODate);
}

class HomeDevice {
 public:
  explicit HomeDevice(Standin& standin, const std::string& file) : standin_(standin), file_(file) { open(); }
  ~HomeDevice() { close(); }

  // What a restarted program would find on the same file.
  void open() {
    close();
    db = AppDatabase::open(file_);
    records = std::make_unique<RecordRepository>(*db, clock);
    prefs = std::make_unique<PrefsRepository>(*db);
    instruments = std::make_unique<InstrumentRepository>(*db, clock);
    records->load();
    prefs->load();
    instruments->load();
    YahooClient::Options o;
    o.retryDelay = std::chrono::milliseconds(10);
    o.requestTimeout = std::chrono::milliseconds(5000);
    o.baseOverride = standin_.base();
    client = std::make_unique<YahooClient>(http, clock, o);
    market = std::make_unique<YahooMarketData>(*client, clock, *db, *instruments);
    runVoid(market->init());
  }

  void close() {
    market.reset();
    client.reset();
    instruments.reset();
    prefs.reset();
    records.reset();
    db.reset();
  }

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

  FixedClock clock{homeNow()};
  QNetworkAccessManager http;
  std::unique_ptr<AppDatabase> db;
  std::unique_ptr<RecordRepository> records;
  std::unique_ptr<PrefsRepository> prefs;
  std::unique_ptr<InstrumentRepository> instruments;
  std::unique_ptr<YahooClient> client;
  std::unique_ptr<YahooMarketData> market;

 private:
  Standin& standin_;
  std::string file_;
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
