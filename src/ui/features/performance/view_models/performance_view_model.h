#pragma once

// How the selected portfolio has done: its value over a chosen period and the gain over that period
// net of money put in or taken out, total return, gains realised this year, the share of winning
// sales, the best and worst holding, and realised gains month by month. The figures come from the
// shared portfolio view model and the domain's performance functions; the value history needs a
// price history of every ticker, fetched from the market data service one after another. Reloads
// may overlap: only the newest one started is applied.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/services/market_data.h"
#include "domain/performance.h"
#include "domain/portfolio.h"

namespace vantory {

class PortfolioViewModel;

// The period of the value chart, in the order the chips show them.
enum class PerfRange { m1, m6, ytd, y1, all };
inline constexpr PerfRange kPerfRanges[] = {PerfRange::m1, PerfRange::m6, PerfRange::ytd, PerfRange::y1,
                                            PerfRange::all};

// The price-history span fetched for a period: a month for m1, the longest for all, else a year.
PriceRange priceRangeFor(PerfRange range);

// Realised gain of one calendar month (local time); 0 when nothing was sold.
struct MonthGain {
  YearMonth month;
  double gain = 0;
};

class PerformanceViewModel : public QObject {
  Q_OBJECT

 public:
  // `market` may be null: then no price history is fetched and the value history stays empty.
  // Starts listening to `portfolio` and runs a first reload at once.
  PerformanceViewModel(PortfolioViewModel* portfolio, MarketData* market, QObject* parent = nullptr);
  ~PerformanceViewModel() override;

  // ---- Figures (synchronous, from the portfolio view model's current state) ----
  // Each ticker of the selected portfolio with a live trade, in state order, with its trade rows.
  [[nodiscard]] const RowsByTicker& trades() const { return trades_; }
  // No trades at all in the selected portfolio.
  [[nodiscard]] bool empty() const { return empty_; }
  [[nodiscard]] const std::optional<PortfolioFigures>& figures() const;
  [[nodiscard]] std::string refCurrency() const;
  // The rate from the ticker's currency (the reference currency when unknown) to the reference one.
  [[nodiscard]] double toRef(const std::string& ticker) const;
  // Gain against cost in percent; 0 without figures or cost.
  [[nodiscard]] double totalReturnPct() const;
  // Realised gain of the current local year.
  [[nodiscard]] double realizedThisYear() const;
  [[nodiscard]] WinRate wins() const { return wins_; }
  // Among the holdings that have a price, the one with the highest (lowest) return; the first listed
  // on a tie; none without priced holdings.
  [[nodiscard]] std::optional<Holding> best() const;
  [[nodiscard]] std::optional<Holding> worst() const;
  // The current local month and the n − 1 before it, oldest first.
  [[nodiscard]] std::vector<MonthGain> lastMonths(int n) const;
  [[nodiscard]] std::vector<MonthGain> lastSixMonths() const { return lastMonths(6); }

  // ---- The value chart ----
  [[nodiscard]] PerfRange range() const { return range_; }
  // The history on screen and the gain over it; empty and 0 until a reload has succeeded.
  [[nodiscard]] const ValueHistory& history() const { return history_; }
  [[nodiscard]] double periodGain() const { return periodGain_; }
  // The range the history on screen belongs to (the selected one once its reload has succeeded).
  [[nodiscard]] std::optional<PerfRange> historyRange() const { return historyRange_; }
  // Price histories of the newest reload are still being fetched.
  [[nodiscard]] bool loading() const { return loading_; }
  // The ticker whose price history could not be fetched by the newest finished reload; that reload
  // changed nothing else. None once a reload succeeds.
  [[nodiscard]] const std::optional<std::string>& failedTicker() const { return failedTicker_; }
  // Reloads started and not yet finished, overtaken ones included.
  [[nodiscard]] int reloadsRunning() const { return running_; }

  // Selects the range and reloads; the task ends with that reload.
  QCoro::Task<void> setRange(PerfRange range);
  // Fetches the price histories of the selected range and computes the value history again.
  QCoro::Task<void> reload();

  // No further notifications or reloads; the portfolio view model is no longer listened to.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  void onPortfolioChanged();
  // The figures that need no price history, from the portfolio view model's state.
  void recompute();

  QPointer<PortfolioViewModel> portfolio_;
  MarketData* market_;
  bool disposed_ = false;

  RowsByTicker trades_;
  std::map<std::string, double> rates_;  // toRef by ticker, for the tickers of trades_
  bool empty_ = true;
  std::map<YearMonth, double> months_;
  WinRate wins_;
  YearMonth thisMonth_;
  // The portfolio view model's walk count at the last recompute: while it stays, so do the rows.
  std::optional<std::uint64_t> walked_;

  PerfRange range_ = PerfRange::y1;
  ValueHistory history_;
  double periodGain_ = 0;
  std::optional<PerfRange> historyRange_;
  bool loading_ = false;
  std::optional<std::string> failedTicker_;
  std::uint64_t generation_ = 0;
  int running_ = 0;
};

}  // namespace vantory
