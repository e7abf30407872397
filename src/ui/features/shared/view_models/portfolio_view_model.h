#pragma once

// The one view model every screen shares: which portfolio is selected, the quotes and exchange
// rates its figures need, and those figures, computed again whenever the record log changes or new
// prices arrive. Prices are fetched every minute, one fetch after another, never blocking the
// event loop.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/services/market_data.h"
#include "domain/fold.h"
#include "domain/portfolio.h"
#include "domain/records.h"

namespace vantory {

class Clock;
class PrefsRepository;
class RecordRepository;

// The fixed amount and percent of one deduction pool; 0 each when the pool is not set.
struct PoolAmounts {
  double fixed = 0;
  double pct = 0;

  friend bool operator==(const PoolAmounts&, const PoolAmounts&) = default;
};

class PortfolioViewModel : public QObject {
  Q_OBJECT

 public:
  // Fetched with every refresh so that the reference index of any portfolio has a quote.
  static constexpr std::array<const char*, 3> kIndexSymbols{"^OMX", "^GSPC", "^STOXX50E"};
  static constexpr std::chrono::milliseconds kRefreshPeriod{60'000};
  // A cached quote older than this counts as stale.
  static constexpr qint64 kStaleSecs = 180;

  // `market` may be null: then nothing is fetched and figures use no prices. Starts the periodic
  // refresh and runs a first recompute and fetch at once.
  PortfolioViewModel(MarketData* market, PrefsRepository& prefs, RecordRepository& records,
                     const Clock& clock, QObject* parent = nullptr,
                     std::chrono::milliseconds refreshPeriod = kRefreshPeriod);
  ~PortfolioViewModel() override;

  // ---- Read side (synchronous) ----
  // The live portfolios in the account state's order.
  [[nodiscard]] const std::vector<PortfolioRef>& portfolios() const { return portfolios_; }
  [[nodiscard]] const std::optional<std::string>& selectedId() const { return selectedId_; }
  // Figures of the selected portfolio; none when no portfolio exists.
  [[nodiscard]] const std::optional<PortfolioFigures>& figures() const { return figures_; }
  [[nodiscard]] const AccountState& state() const;
  // The account setting "reference_currency", else "SEK".
  [[nodiscard]] std::string refCurrency() const;
  // 1 for equal codes and for a pair whose rate has not been fetched yet.
  [[nodiscard]] double fx(std::string_view from, std::string_view to) const;
  [[nodiscard]] std::optional<Quote> quote(const std::string& ticker) const;
  [[nodiscard]] std::optional<Holding> holding(const std::string& ticker) const;
  // Tickers of the selected portfolio's live trades.
  [[nodiscard]] std::set<std::string> tickers() const;
  // The selected portfolio's live trades of `ticker` in time order, walked into rows.
  [[nodiscard]] std::vector<TradeRow> tradeRowsFor(const std::string& ticker) const;
  [[nodiscard]] std::optional<std::string> currencyOf(const std::string& ticker) const;
  // Tracked tickers that are pinned, in tracked order.
  [[nodiscard]] std::vector<std::string> favourites() const;
  [[nodiscard]] std::string marketIndex() const;
  [[nodiscard]] std::optional<Quote> marketQuote() const;
  [[nodiscard]] std::optional<std::string> selectedName() const;
  // The earliest fetch time among the holdings' quotes older than 180 seconds at `now`; none when
  // every held quote is fresh.
  [[nodiscard]] std::optional<QDateTime> staleSince(const QDateTime& now) const;
  [[nodiscard]] bool globalDeductions() const;
  // `ticker` none: the pool of the whole portfolio.
  [[nodiscard]] PoolAmounts pool(const std::optional<std::string>& ticker, const std::string& poolName) const;
  [[nodiscard]] double taxPct() const;

  // The caches, for views that list them.
  [[nodiscard]] const std::map<std::string, Quote>& quotes() const { return quotes_; }
  // Keyed "USD>SEK".
  [[nodiscard]] const std::map<std::string, double>& rates() const { return rates_; }
  // The stored instrument description of `ticker`, when the market data has one.
  [[nodiscard]] std::optional<Instrument> instrument(const std::string& ticker) const;
  // The instrument's name when known, else the ticker's display symbol.
  [[nodiscard]] std::string displayName(const std::string& ticker) const;
  [[nodiscard]] std::string displaySymbol(const std::string& ticker) const;
  [[nodiscard]] MarketData* market() const { return market_; }
  [[nodiscard]] const Clock& clock() const { return clock_; }
  // Counts the recomputes that walked the trades again; a refresh that only moved prices leaves it
  // as it was, so views of the walks themselves can tell they have nothing to redo.
  [[nodiscard]] std::uint64_t walks() const { return walks_; }

  // ---- Write side ----
  // Appends go through the record repository; `RecordRejected` propagates to the caller (from a
  // task, when it is awaited).
  // Remembers `id` in "selected_portfolio", recomputes and starts fetching its prices.
  QCoro::Task<void> select(std::string id);
  // A new portfolio; returns its id. Does not select it.
  QCoro::Task<std::string> createPortfolio(std::string name);
  Rec renamePortfolio(const std::string& id, const std::string& name);
  Rec deletePortfolio(const std::string& id);
  // The selected id; when none, creates "Main", selects it and returns its id.
  QCoro::Task<std::string> ensurePortfolio();
  Rec setGlobalDeductions(bool on);
  // Adds the changes to the pool's current amounts, clamped (percent 0–100, amount 0–999999999).
  Rec adjustPool(const std::optional<std::string>& ticker, const std::string& poolName, double fixedChange,
                 double pctChange);
  Rec setTaxPct(double pct);
  // Moves the live trades of each ticker to `targetId` (void and add again, each pair appended
  // together); returns how many tickers moved. 0 when nothing is selected or the target is the
  // selected portfolio. Throws RecordRejected when a copy is refused; that trade stays where it was.
  QCoro::Task<int> moveHoldings(std::vector<std::string> tickers, std::string targetId);
  // Fetches quotes and rates after any fetch already running; completes when that fetch is done.
  QCoro::Task<void> refresh();

  // No further notifications, refreshes or record handling.
  void dispose();
  [[nodiscard]] bool disposed() const { return disposed_; }

 Q_SIGNALS:
  // After each recompute, and when an instrument description arrives.
  void changed();
  // After each finished fetch, whatever it changed.
  void refreshed();

 private:
  void onRecordsChanged();
  void recompute();
  // New prices into the current figures, without walking the trades again; the rates and the
  // record log must be those of the last recompute.
  void revalue();
  QCoro::Task<void> fetchOnce();
  [[nodiscard]] bool isLiveTradeOfSelected(const Trade& trade) const;
  [[nodiscard]] Quotes quotePrices() const;
  // Lets the refreshes waiting for a fetch up to `covered` go on.
  void releaseWaiters(std::uint64_t covered);

  MarketData* market_;
  PrefsRepository& prefs_;
  RecordRepository& records_;
  const Clock& clock_;
  QTimer timer_;

  std::vector<PortfolioRef> portfolios_;
  std::optional<std::string> selectedId_;
  std::optional<PortfolioFigures> figures_;
  std::uint64_t walks_ = 0;
  std::map<std::string, Quote> quotes_;
  std::map<std::string, double> rates_;
  std::set<std::string> requested_;

  // Refreshes asked for and fetches completed; a fetch covers every refresh asked before it began.
  std::uint64_t refreshesAsked_ = 0;
  std::uint64_t refreshesDone_ = 0;
  bool fetching_ = false;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<QPromise<void>>>> waiters_;
  bool disposed_ = false;
};

}  // namespace vantory
