#pragma once

// Everything the user follows: the tracked tickers (the account state's tracked map, in its order)
// with their cached descriptions and quotes, the kind filter, the watchlist's search, the market
// news, and the record operations behind tracking, stars, price alerts and reminders. Tickers the
// user holds are tracked without being asked, unless the user stopped tracking them.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/services/market_data.h"
#include "domain/fold.h"
#include "domain/record_builders.h"

namespace vantory {

class Clock;
class RecordRepository;

enum class WatchTab { watching, alerts, market };

// One row of the tracked list.
struct WatchRow {
  std::string ticker;
  bool owned = false;  // some live trade of any portfolio has this ticker
  bool pinned = false;
  std::optional<Instrument> instrument;
  std::optional<Quote> quote;
  // An armed price alert exists for the ticker, else the ticker's move notifications.
  bool alerts = false;
};

// The names of the built-in commodity futures; none for any other symbol.
[[nodiscard]] std::optional<QString> commodityName(const std::string& symbol);
// A built-in list's title: "Indices" and "Commodities" are translated, any other name stays.
[[nodiscard]] QString listTitle(const std::string& name);
// How long ago `published` was at `now`, truncated: "5 min ago", "3 h ago", "2 d ago".
[[nodiscard]] QString headlineAge(const QDateTime& published, const QDateTime& now);

class WatchlistViewModel : public QObject {
  Q_OBJECT

 public:
  // Priced with the tracked tickers, for the market tiles.
  static constexpr std::array<const char*, 3> kMarketSymbols{"^OMX", "ES=F", "GC=F"};
  static constexpr std::chrono::milliseconds kRefreshPeriod{60'000};
  static constexpr std::size_t kSearchLimit = 8;

  // `market` may be null: then nothing is priced, looked up or searched. Starts the periodic
  // refresh, handles the current records once and asks for the market news.
  WatchlistViewModel(MarketData* market, RecordRepository& records, const Clock& clock,
                     QObject* parent = nullptr, std::chrono::milliseconds refreshPeriod = kRefreshPeriod);
  ~WatchlistViewModel() override;

  // ---- Read side ----
  [[nodiscard]] const AccountState& state() const;
  // Every tracked ticker in tracked order; with a kind filter only those whose description is
  // cached and of that kind.
  [[nodiscard]] std::vector<WatchRow> rows() const;
  [[nodiscard]] std::optional<Quote> quote(const std::string& ticker) const;
  [[nodiscard]] std::optional<Instrument> instrument(const std::string& ticker) const;
  // The market status of the ticker's exchange at the clock's now; none without a description.
  [[nodiscard]] std::optional<MarketStatus> status(const std::string& ticker) const;
  [[nodiscard]] bool isTracked(const std::string& ticker) const;
  // The symbol shown for a ticker: the description's, else the derived one.
  [[nodiscard]] std::string symbolOf(const std::string& ticker) const;

  [[nodiscard]] WatchTab tab() const { return tab_; }
  [[nodiscard]] std::optional<AssetKind> kind() const { return kind_; }
  [[nodiscard]] const QString& query() const { return query_; }
  [[nodiscard]] const std::vector<Instrument>& searchResults() const { return results_; }
  [[nodiscard]] const std::vector<Headline>& marketNews() const { return news_; }
  // True when the last price fetch asked for tickers and got none of them: the quote service is
  // out of reach (or answering nothing), so rows without a price say so.
  [[nodiscard]] bool pricesUnavailable() const { return pricesUnavailable_; }
  // Why the last automatic tracking of owned tickers was refused; empty once it succeeded.
  [[nodiscard]] const QString& trackingError() const { return trackingError_; }
  [[nodiscard]] MarketData* market() const { return market_; }
  [[nodiscard]] const Clock& clock() const { return clock_; }

  // ---- Tracking (appends throw RecordRejected to the caller) ----
  // Nothing when already tracked; otherwise waits for the description when it is missing or has
  // no currency, then tracks.
  QCoro::Task<void> track(std::string ticker);
  // Tracks each ticker not tracked yet, one after another; returns how many were.
  QCoro::Task<int> trackAll(std::vector<std::string> tickers);
  // Stops tracking; returns what `retrack` needs to undo it.
  TickerTrack untrack(const std::string& ticker);
  void retrack(const TickerTrack& payload);
  // Turns move notifications on or off (tracking the ticker when it is not yet).
  QCoro::Task<void> setMoves(std::string ticker, bool on);
  // Stars or unstars a tracked ticker.
  void togglePin(const std::string& ticker);
  // The "ticker.track" payload for `ticker` from its tracked entry, else from the caches.
  [[nodiscard]] TickerTrack trackPayload(const std::string& ticker,
                                         std::optional<bool> alertOnMoves = std::nullopt) const;

  // ---- Alerts and reminders ----
  // Returns the new alert's id.
  std::string newPriceAlert(const std::string& ticker, bool above, const std::string& currency,
                            bool repeatEvery, int minIntervalMinutes, double price);
  void setArmed(const std::string& alertId, bool armed);
  void clearAlert(const std::string& alertId);
  // `repeat` is "none", "daily", "weekly" or "monthly"; returns the new reminder's id.
  std::string newReminder(const std::string& text, const QDateTime& due, const std::string& repeat);
  void clearReminder(const std::string& reminderId);

  // ---- View state ----
  // Remembers the text; keeps the first results of the newest answer.
  QCoro::Task<void> search(QString text);
  void showTab(WatchTab tab);
  void showKind(std::optional<AssetKind> kind);
  // Prices every needed ticker and looks up missing descriptions.
  QCoro::Task<void> refresh();

  // No further notifications, refreshes or record handling.
  void dispose();
  [[nodiscard]] bool disposed() const { return disposed_; }

 Q_SIGNALS:
  void changed();

 private:
  void onRecordsChanged();
  [[nodiscard]] std::vector<std::string> neededTickers() const;
  QCoro::Task<void> fetch();
  void trackOwned();
  QCoro::Task<void> ensureDescribed(std::string ticker);
  QCoro::Task<void> loadNews();

  MarketData* market_;
  RecordRepository& records_;
  const Clock& clock_;
  QTimer timer_;

  WatchTab tab_ = WatchTab::watching;
  std::optional<AssetKind> kind_;
  QString query_;
  std::vector<Instrument> results_;
  std::uint64_t searchSeq_ = 0;
  std::vector<Headline> news_;
  std::map<std::string, Quote> quotes_;
  std::set<std::string> requested_;
  // The tickers the last fetch asked for: a record change refetches only when they change.
  std::vector<std::string> fetched_;
  QString trackingError_;
  bool pricesUnavailable_ = false;
  bool trackingOwned_ = false;
  bool disposed_ = false;
};

}  // namespace vantory
