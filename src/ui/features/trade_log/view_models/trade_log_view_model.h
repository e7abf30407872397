#pragma once

// The trade log of the selected portfolio: the index of its tickers, and every trade of one ticker
// with what it did to the position — a summary, a buys/sells filter, the trades grouped by year
// (newest first) and the figures of each trade card. Every amount comes from the domain's trade
// rows; this only sums, groups and words them.

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/portfolio.h"

namespace vantory {

class PortfolioViewModel;

enum class TradeFilter { all, buys, sells };

// A buy adds shares; every other row counts as a sell.
[[nodiscard]] bool isBuy(const TradeRow& row);
[[nodiscard]] bool passes(TradeFilter filter, const TradeRow& row);

// The totals over all of a ticker's rows.
struct TradeSummary {
  int trades = 0;
  int buys = 0;
  int sells = 0;
  double bought = 0;
  double sold = 0;
  double realized = 0;
  double positionNow = 0;
  // The last row's average after it (its average at the sale when it has none); none without rows.
  std::optional<double> avgCostNow;
};
// `rows` oldest first.
[[nodiscard]] TradeSummary summarize(const std::vector<TradeRow>& rows);

// The rows of one calendar year (local time) that pass the filter, newest first, with their sums.
struct TradeYear {
  int year = 0;
  std::vector<TradeRow> rows;
  double bought = 0;
  double sold = 0;
  double realized = 0;
};
// `rows` oldest first; the newest year first.
[[nodiscard]] std::vector<TradeYear> groupByYear(const std::vector<TradeRow>& rows, TradeFilter filter);
// The calendar year of the trade in the local time zone.
[[nodiscard]] int localYear(const TradeRow& row);

// One figure of a trade card: its key, its text, and the value its colour follows (gain, loss or
// muted by sign) when it is coloured as a change.
struct TradeCell {
  QString key;
  QString value;
  std::optional<double> change;

  friend bool operator==(const TradeCell&, const TradeCell&) = default;
};

// What a trade card shows, in the current language.
struct TradeCardTexts {
  bool buy = true;
  QString side;                    // "Buy" / "Sell"
  QString date;                    // local medium date
  QString broker;                  // "" when none
  std::vector<TradeCell> figures;  // the six always shown, in reading order
  std::vector<TradeCell> more;     // the three shown when the card is open
};
// `currency` "" when unknown; `price` the current price, none without a quote.
[[nodiscard]] TradeCardTexts tradeCardTexts(const TradeRow& row, const QString& currency,
                                            std::optional<double> price);

// One ticker of the index.
struct TradeLogEntry {
  std::string ticker;
  QString symbol;

  friend bool operator==(const TradeLogEntry&, const TradeLogEntry&) = default;
};
// The tickers of the selected portfolio, by their shown symbol compared as text.
[[nodiscard]] std::vector<TradeLogEntry> tradeLogIndex(const PortfolioViewModel& portfolio);

class TradeLogViewModel : public QObject {
  Q_OBJECT

 public:
  // Follows `portfolio` until it or this goes.
  TradeLogViewModel(PortfolioViewModel& portfolio, std::string ticker, QObject* parent = nullptr);

  [[nodiscard]] const std::string& ticker() const { return ticker_; }
  // The shown symbol, and "<symbol> trade log".
  [[nodiscard]] QString symbol() const;
  [[nodiscard]] QString title() const;
  // The ticker's currency; "" when unknown.
  [[nodiscard]] QString currency() const;
  // The cached quote's price; none without a quote.
  [[nodiscard]] std::optional<double> currentPrice() const;

  // Every live trade of the ticker in the selected portfolio, oldest first.
  [[nodiscard]] const std::vector<TradeRow>& rows() const { return rows_; }
  [[nodiscard]] const TradeRow* row(const std::string& tradeId) const;
  [[nodiscard]] const TradeSummary& summary() const { return summary_; }

  // The summary's texts: "1 buy · 2 sells", and the value under each key ("trades", "bought",
  // "sold", "realized", "position", "avgCost").
  [[nodiscard]] QString buysSellsText() const;
  [[nodiscard]] QString summaryValue(const QString& key) const;

  [[nodiscard]] TradeFilter filter() const { return filter_; }
  void setFilter(TradeFilter filter);
  // The rows that pass the filter, by year, the newest year first.
  [[nodiscard]] const std::vector<TradeYear>& years() const { return years_; }
  // "2 trades · bought $1,000 · sold $500 · realized +$50.00".
  [[nodiscard]] QString yearText(const TradeYear& year) const;

  // Open years. The newest is opened the first time there is any year to show; afterwards only
  // toggleYear opens or closes one.
  [[nodiscard]] bool isOpen(int year) const { return open_.contains(year); }
  void toggleYear(int year);

  [[nodiscard]] TradeCardTexts card(const TradeRow& row) const;

 Q_SIGNALS:
  void changed();

 private:
  void reload();
  void regroup();

  QPointer<PortfolioViewModel> portfolio_;
  std::string ticker_;
  std::vector<TradeRow> rows_;
  TradeSummary summary_;
  TradeFilter filter_ = TradeFilter::all;
  std::vector<TradeYear> years_;
  std::set<int> open_;
  bool openedOnce_ = false;
};

}  // namespace vantory
