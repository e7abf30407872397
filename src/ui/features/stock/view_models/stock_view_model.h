#pragma once

// One symbol in depth: its quote, the price history of the chosen range, news, the company report,
// and the user's position and trades in it from the shared portfolio view model. Also the two
// record operations the stock window offers: tracking the symbol and starring it.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/services/company_report.h"
#include "data/services/market_data.h"
#include "domain/portfolio.h"
#include "domain/record_builders.h"

namespace vantory {

class Clock;
class PortfolioViewModel;
class RecordRepository;

// One of the user's trades as the price chart marks it.
struct ChartMarker {
  QDateTime at;  // UTC
  bool buy = false;

  friend bool operator==(const ChartMarker&, const ChartMarker&) = default;
};

// A marker placed on a point of the series.
struct PlacedMarker {
  int index = 0;
  bool buy = false;

  friend bool operator==(const PlacedMarker&, const PlacedMarker&) = default;
};

// The ranges in the order of the range buttons.
inline constexpr PriceRange kPriceRanges[] = {PriceRange::d1, PriceRange::w1, PriceRange::m1, PriceRange::m3,
                                              PriceRange::y1, PriceRange::y5, PriceRange::max};

// "1D", "1W", ... in the current language.
[[nodiscard]] QString priceRangeLabel(PriceRange range);
// How many days a range covers: 1 for d1, at most 91 up to m3, more beyond.
[[nodiscard]] int priceRangeDays(PriceRange range);
// The ICU skeleton of the chart's date labels for a range: "Hm", "MMMd" or "MMMyy".
[[nodiscard]] QString priceRangeSkeleton(PriceRange range);
// A point's time as the chart's date labels write it, in local time and the current language.
[[nodiscard]] QString chartDateText(const QDateTime& at, PriceRange range);

// Each marker whose time lies within the series, at the point nearest its proportional position in
// time. None for a range of a day or less, or a series of fewer than 2 points.
[[nodiscard]] std::vector<PlacedMarker> placeMarkers(const Series& series,
                                                     const std::vector<ChartMarker>& markers,
                                                     PriceRange range);

class StockViewModel : public QObject {
  Q_OBJECT

 public:
  StockViewModel(std::string ticker, RecordRepository& records, PortfolioViewModel& portfolio,
                 MarketData& market, const Clock& clock, QObject* parent = nullptr);
  ~StockViewModel() override;

  // ---- State ----
  [[nodiscard]] const std::string& ticker() const { return ticker_; }
  [[nodiscard]] const std::optional<Quote>& quote() const { return quote_; }
  [[nodiscard]] PriceRange range() const { return range_; }
  // The series of the range last loaded; it stays while another range loads or fails to load.
  [[nodiscard]] const std::optional<Series>& series() const { return series_; }
  // The range the shown series belongs to.
  [[nodiscard]] PriceRange seriesRange() const { return seriesRange_; }
  // True when the newest price-history request brought nothing: the view says so over the last series.
  [[nodiscard]] bool seriesFailed() const { return seriesFailed_; }
  [[nodiscard]] const std::vector<Headline>& news() const { return news_; }
  [[nodiscard]] const std::optional<CompanyReport>& report() const { return report_; }
  // True once the first quote attempt has finished, or a cached quote was shown.
  [[nodiscard]] bool loaded() const { return loaded_; }
  // Loaded without any quote: the symbol cannot be shown.
  [[nodiscard]] bool unavailable() const { return loaded_ && !quote_; }

  // ---- Derived ----
  // The market data's description of the ticker.
  [[nodiscard]] std::optional<Instrument> instrument() const;
  // The description, or, when only a quote is known, a stand-in built from the ticker and the
  // quote's currency; none without either.
  [[nodiscard]] std::optional<Instrument> shownInstrument() const;
  [[nodiscard]] MarketStatus status() const;
  [[nodiscard]] const std::optional<Holding>& holding() const { return holding_; }
  [[nodiscard]] const std::vector<TradeRow>& trades() const { return trades_; }
  [[nodiscard]] std::vector<ChartMarker> markers() const;
  [[nodiscard]] std::string refCurrency() const;
  [[nodiscard]] bool tracked() const;
  [[nodiscard]] bool pinned() const;
  // The symbol as the user sees it.
  [[nodiscard]] std::string symbol() const;
  // The quote is more than 180 seconds old at the clock's now.
  [[nodiscard]] bool stale() const;
  // Last close minus first close of the shown series, and that in percent of the first close; none
  // with fewer than 2 points (the percent is 0 when the first close is 0).
  [[nodiscard]] std::optional<std::pair<double, double>> rangeChange() const;
  [[nodiscard]] const Clock& clock() const { return clock_; }

  // ---- Operations ----
  // Shows a cached quote at once, describes the ticker when needed, fetches the quote, then the
  // series, news and report together.
  QCoro::Task<void> load();
  // Highlights the range at once; its series replaces the shown one when it arrives. Only the
  // newest request's answer is kept.
  QCoro::Task<void> setRange(PriceRange range);
  // Track the ticker (when its description is known). Appends throw RecordRejected.
  void addToWatchlist();
  // Stars or unstars the ticker, tracking it first when needed.
  void toggleStar();
  // No further notifications; stops listening to the portfolio.
  void dispose();
  [[nodiscard]] bool disposed() const { return disposed_; }

 Q_SIGNALS:
  void changed();

 private:
  void onPortfolioChanged();
  void notify();
  // The "ticker.track" draft when the ticker is untracked and described.
  [[nodiscard]] std::optional<RecordDraft> trackDraft() const;
  QCoro::Task<void> loadSeries(PriceRange range);
  QCoro::Task<void> loadNews();
  QCoro::Task<void> loadReport();

  std::string ticker_;
  RecordRepository& records_;
  PortfolioViewModel& portfolio_;
  MarketData& market_;
  const Clock& clock_;

  std::optional<Quote> quote_;
  PriceRange range_ = PriceRange::m1;
  std::optional<Series> series_;
  PriceRange seriesRange_ = PriceRange::m1;
  bool seriesFailed_ = false;
  std::uint64_t seriesAsked_ = 0;
  std::vector<Headline> news_;
  std::optional<CompanyReport> report_;
  bool loaded_ = false;
  std::optional<Holding> holding_;
  std::vector<TradeRow> trades_;
  bool disposed_ = false;
};

}  // namespace vantory
