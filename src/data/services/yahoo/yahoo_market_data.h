#pragma once

// The program's one source of market data, over the quote service client: in-memory caches with
// their own freshness periods, the last price of every symbol kept in the quote cache table so that
// prices show at once after a restart, and instrument descriptions fed into the instrument
// repository. Every failed request falls back to what the caches hold, or to nothing.
//
// Must outlive the tasks it hands out (the program keeps it for the whole run).

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/repositories/instrument_repository.h"
#include "data/services/company_report.h"
#include "data/services/market_data.h"
#include "data/services/yahoo/yahoo_client.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"

namespace vantory {

class YahooMarketData final : public MarketData {
 public:
  struct Options {
    // The built-in lists: the resource compiled into the program, or a file (tests).
    QString listsPath = QStringLiteral(":/assets/lists.json");
  };

  YahooMarketData(YahooClient& client, const Clock& clock, AppDatabase& database,
                  InstrumentRepository& instruments, Options options);
  YahooMarketData(YahooClient& client, const Clock& clock, AppDatabase& database,
                  InstrumentRepository& instruments)
      : YahooMarketData(client, clock, database, instruments, Options{}) {}
  ~YahooMarketData() override;

  QCoro::Task<void> init() override;
  QCoro::Task<std::map<std::string, Quote>> quotes(std::vector<std::string> symbols) override;
  QCoro::Task<std::optional<Quote>> quote(std::string symbol) override;
  [[nodiscard]] std::optional<Quote> lastQuote(const std::string& symbol) const override;
  QCoro::Task<Series> series(std::string symbol, PriceRange range) override;
  QCoro::Task<std::vector<Instrument>> search(std::string text) override;
  QCoro::Task<InstrumentSearch> findInstruments(std::string text) override;
  QCoro::Task<std::optional<Instrument>> lookup(std::string symbol) override;
  [[nodiscard]] std::optional<Instrument> instrument(const std::string& ticker) const override;
  QCoro::Task<std::optional<double>> fx(std::string from, std::string to) override;
  QCoro::Task<std::vector<Headline>> news(std::vector<std::string> symbols) override;
  QCoro::Task<std::vector<Headline>> marketNews() override;
  [[nodiscard]] MarketStatus status(const std::string& exchange, const QDateTime& now) const override;
  QCoro::Task<std::optional<CompanyReport>> report(std::string symbol) override;
  [[nodiscard]] const std::vector<StockList>& lists() const override { return lists_; }

  // Symbols per batch request.
  static constexpr std::size_t batchSize = 20;

 private:
  QCoro::Task<std::optional<Profile>> profile(std::string symbol);
  QCoro::Task<std::optional<Json>> searchRequest(std::string text, int quotes, int news);
  QCoro::Task<std::optional<double>> perSek(std::string code);
  QCoro::Task<std::optional<CompanyReport>> loadReport(std::string symbol);
  void rememberMeta(const Json& meta);
  void storeQuotes(const std::vector<Quote>& quotes);
  // Runs `work` as one transaction of cache rows, committed without waiting for the disk.
  void cacheWrite(const std::function<void()>& work);
  void loadLists();
  void loadQuoteCache();

  YahooClient& client_;
  const Clock& clock_;
  AppDatabase& database_;
  InstrumentRepository& instruments_;
  Options options_;
  std::map<std::string, Quote> spark_;
  std::map<std::string, Quote> full_;
  std::map<std::string, Json> exchangeMetas_;
  std::map<std::string, std::pair<QDateTime, Series>> seriesCache_;
  std::map<std::string, std::pair<QDateTime, double>> rates_;
  std::vector<StockList> lists_;
  std::unique_ptr<ReportCache> reports_;
};

}  // namespace vantory
