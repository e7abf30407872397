#pragma once

// One trade being entered or edited: the chosen stock and its quote, buy or sell, market or typed
// price, the trade date, and the checks that turn it into a "trade.add" or "trade.amend" record.
// Each view that enters trades makes its own and throws it away afterwards; none is shared.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/repositories/instrument_repository.h"
#include "data/services/market_data.h"
#include "domain/fold.h"

namespace vantory {

class Clock;
class PortfolioViewModel;
class PrefsRepository;
class RecordRepository;

// Why a save failed.
enum class TradeError { pickStock, shares, price, oversell, breaksLaterSell, rejected };

// What every trade view needs; all of it outlives the views.
struct TradeServices {
  MarketData& market;
  PortfolioViewModel& portfolio;
  PrefsRepository& prefs;
  RecordRepository& records;
  const Clock& clock;
};

// Instrument searches where only the newest answer counts: an answer that arrives after a later
// search was started is dropped. Each answer says whether the quote service could be reached.
class LatestSearch {
 public:
  explicit LatestSearch(MarketData& market) : market_(market) {}

  // The results for `text` (none searched for blank text), or nothing when overtaken meanwhile.
  QCoro::Task<std::optional<InstrumentSearch>> run(QString text);

 private:
  MarketData& market_;
  // Shared with the running searches, so that one finishing after this object is gone reads no
  // freed memory.
  std::shared_ptr<std::uint64_t> counter_ = std::make_shared<std::uint64_t>(0);
};

// The stored values of a trade being edited.
struct TradeOriginal {
  std::string broker;  // "" when none
  double price = 0;    // price_native
  double shares = 0;   // absolute share count
};

class LogTradeViewModel : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::optional<std::string> ticker;       // open on this stock
    std::optional<std::string> editTradeId;  // edit this trade
  };

  static constexpr std::size_t kMaxResults = 6;

  LogTradeViewModel(TradeServices services, Options options, QObject* parent = nullptr);
  LogTradeViewModel(TradeServices services, QObject* parent = nullptr)
      : LogTradeViewModel(services, Options{}, parent) {}
  ~LogTradeViewModel() override;

  // ---- State ----
  [[nodiscard]] const std::optional<std::string>& editTradeId() const { return editTradeId_; }
  [[nodiscard]] bool editing() const { return editTradeId_.has_value(); }
  [[nodiscard]] const std::optional<std::string>& ticker() const { return ticker_; }
  [[nodiscard]] bool buy() const { return buy_; }
  [[nodiscard]] bool marketPrice() const { return marketPrice_; }
  [[nodiscard]] const std::optional<Instrument>& instrument() const { return instrument_; }
  [[nodiscard]] const std::optional<Quote>& quote() const { return quote_; }
  // Local date-time; only its date matters for a new trade.
  [[nodiscard]] const QDateTime& tradeTime() const { return tradeTime_; }
  [[nodiscard]] const std::vector<Instrument>& searchResults() const { return results_; }
  // True from the start of a search until its answer (or a later search's) arrives.
  [[nodiscard]] bool searchPending() const { return searchPending_; }
  // True when the last search answered could not reach the quote service; the results are then
  // what was known without it.
  [[nodiscard]] bool searchUnreachable() const { return !searchReached_; }
  // The stock a save uses when none was picked: with the quote service out of reach, the text last
  // searched for when it is a ticker whose currency its exchange suffix tells (or a ticker already
  // known). None otherwise.
  [[nodiscard]] std::optional<Instrument> typedInstrument() const;
  [[nodiscard]] const std::optional<TradeError>& error() const { return error_; }
  // The reason given by record validation, for `rejected`.
  [[nodiscard]] const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  // The error as the user reads it, in the current language; empty without an error. A failure
  // reported with `reportFailure` is shown the same way.
  [[nodiscard]] QString errorText() const;
  // The text of the last failure reported, empty when none.
  [[nodiscard]] const QString& failure() const { return failure_; }
  // The currency a new trade is recorded in: the quote's when it names one, else the instrument's.
  [[nodiscard]] std::string tradeCurrency() const;
  // True while `save` runs.
  [[nodiscard]] bool saving() const { return saving_; }

  // ---- Operations ----
  // Opens on the given stock, or loads the edited trade. Called once by a view that opens.
  QCoro::Task<void> init();
  // Chooses a stock and fetches its quote; without a quote the price must be typed.
  QCoro::Task<void> pick(Instrument instrument);
  void clearStock();
  // Keeps the first results of the newest search.
  QCoro::Task<void> search(QString text);
  void setBuy(bool buy);
  // Market price only when asked for and a quote is known.
  void setMarketPrice(bool on);
  void setDate(const QDate& date);

  // Shares that may be sold: the holding in the selected portfolio, plus the shares of the sell
  // being edited.
  [[nodiscard]] double sellable() const;
  // The preference "last_broker", or "".
  [[nodiscard]] std::string lastBroker() const;
  [[nodiscard]] std::optional<TradeOriginal> original() const;

  // Checks the entry and appends its record. False with `error` set when it cannot be saved; a
  // refused record is such a failure, anything else propagates.
  QCoro::Task<bool> save(QString broker, std::optional<double> price, std::optional<double> shares);
  // Keeps the text of a save that failed for another reason than a refusal (`failureText`), shown
  // as the error until the next save, pick or side change; notifies.
  void reportFailure(const std::exception& error);

  // The error text for `error` as the views show it.
  static QString textFor(TradeError error, double sellable, const std::string& message);
  // What the user reads when a trade could not be written (the database file read-only, the disk
  // full, ...) or deleted.
  static QString failureText(const std::exception& error);
  static QString deleteFailureText(const std::exception& error);
  // The text shown under the stock input while the quote service cannot be reached.
  static QString unreachableText();
  // The stand-in for a stock the instrument cache does not know.
  static Instrument substituteInstrument(const std::string& ticker, const std::string& currency);
  // The instant a new trade dated `date` is written with: `now` for today, else noon local time.
  static QDateTime tradeInstant(const QDate& date, const QDateTime& now);

 Q_SIGNALS:
  void changed();

 private:
  bool fail(TradeError error, std::optional<std::string> message = std::nullopt);
  [[nodiscard]] const Trade* editedTrade() const;
  [[nodiscard]] double sellableOf(const std::optional<Instrument>& instrument) const;
  void clearError();

  TradeServices services_;
  std::optional<std::string> editTradeId_;
  std::optional<std::string> ticker_;
  bool buy_ = true;
  bool marketPrice_ = true;
  std::optional<Instrument> instrument_;
  std::optional<Quote> quote_;
  QDateTime tradeTime_;
  std::vector<Instrument> results_;
  bool searchPending_ = false;
  bool searchReached_ = true;
  QString searchText_;
  QString failure_;
  std::optional<TradeError> error_;
  std::optional<std::string> errorMessage_;
  double errorSellable_ = 0;
  std::unique_ptr<LatestSearch> search_;
  // Counts picks, so that a quote arriving for a stock no longer chosen is dropped.
  std::uint64_t pickCount_ = 0;
  bool saving_ = false;
};

}  // namespace vantory
