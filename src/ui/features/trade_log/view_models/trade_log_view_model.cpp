/*
 * Turns one ticker's trade rows, fetched from the portfolio view model, into what the trade-log
 * screens show: a summary, the rows grouped by local year under a buys/sells filter, the figures
 * of each trade card, and an index of tickers sorted by shown symbol. The free functions do the
 * pure summing, grouping and wording, so they work without the object. TradeLogViewModel keeps the
 * rows, summary, filter, year groups and open years, and reload rebuilds them each time the
 * portfolio emits changed. reload fetches and summarizes, then regroup applies the filter;
 * setFilter reruns only regroup, because the summary always covers every row whatever the filter.
 */
#include "ui/features/trade_log/view_models/trade_log_view_model.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "l10n/language.h"
#include "ui/core/format.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace {

// Shown where a figure needs a price or an average that is not there.
const QString kNone = QStringLiteral("\u2014");

// Translates in the TradeLogViewModel context, so the keys marked below with QT_TRANSLATE_NOOP
// under "vantory::TradeLogViewModel" find their translations when cell passes them through here.
QString text(const char* source) {
  return TradeLogViewModel::tr(source);
}

// Converts the trade's time_point to milliseconds since the epoch and places it in the system time
// zone, so shown dates and year groups follow the user's local calendar; a trade late on 31
// December in UTC can fall in the next year east of UTC.
QDateTime localTime(const TradeRow& row) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(row.tradeTime.time_since_epoch());
  return QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::systemTimeZone());
}

// A row's total goes to bought or sold by its side; realized adds the row's realized value, or 0
// when the row has none.
void addTo(double& bought, double& sold, double& realized, const TradeRow& row) {
  if (isBuy(row)) {
    bought += row.total();
  } else {
    sold += row.total();
  }
  realized += row.realized.value_or(0);
}

// Overloads rather than an optional parameter: copying a disengaged optional<double> trips GCC 12's
// maybe-uninitialized check at -O3, which fails the release build.
TradeCell cell(const char* key, QString value) {
  return {text(key), std::move(value), std::nullopt};
}

// Giving a change makes the view colour the value by its sign.
TradeCell cell(const char* key, QString value, double change) {
  return {text(key), std::move(value), change};
}

// A missing percentage shows the dash with no change, so it keeps the plain text colour; a present
// one is coloured by its own sign.
TradeCell pctCell(const char* key, const std::optional<double>& pct, const QString& locale) {
  if (!pct) return cell(key, kNone);
  return cell(key, formatPct(*pct, locale), *pct);
}

}  // namespace

// Only positive shares make a buy; zero or negative shares count as a sell.
bool isBuy(const TradeRow& row) {
  return row.shares > 0;
}

// The all case, like any value not listed, falls through and lets every row pass.
bool passes(TradeFilter filter, const TradeRow& row) {
  switch (filter) {
    case TradeFilter::buys:
      return isBuy(row);
    case TradeFilter::sells:
      return !isBuy(row);
    case TradeFilter::all:
      break;
  }
  return true;
}

// Counts and sums every row regardless of any filter; the position and average come from the last
// row, so `rows` must be oldest first.
TradeSummary summarize(const std::vector<TradeRow>& rows) {
  TradeSummary s;
  for (const TradeRow& row : rows) {
    ++s.trades;
    ++(isBuy(row) ? s.buys : s.sells);
    addTo(s.bought, s.sold, s.realized, row);
  }
  if (!rows.empty()) {
    const TradeRow& last = rows.back();
    s.positionNow = last.heldAfter;
    // Prefers the average after a buy and falls back to the sell's average at sale, then 0, so
    // avgCostNow is engaged whenever there is at least one row and empty only for an empty log.
    s.avgCostNow = last.avgAfterBuy ? *last.avgAfterBuy : last.avgAtSell.value_or(0);
  }
  return s;
}

int localYear(const TradeRow& row) {
  return localTime(row).date().year();
}

// Rows that fail the filter start no group, so a year whose trades are all filtered out does not
// appear at all.
std::vector<TradeYear> groupByYear(const std::vector<TradeRow>& rows, TradeFilter filter) {
  std::vector<TradeYear> years;
  // Rows come oldest first; walking them backwards gives newest first within and across years.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (!passes(filter, *it)) continue;
    // Trade times only grow, so a year, once left, never comes back.
    const int year = localYear(*it);
    // A new group starts only when the year differs from the last group's; this relies on the
    // oldest-first order, and out-of-order input would split one year into two groups.
    if (years.empty() || years.back().year != year) years.push_back(TradeYear{year, {}, 0, 0, 0});
    TradeYear& y = years.back();
    y.rows.push_back(*it);
    addTo(y.bought, y.sold, y.realized, *it);
  }
  return years;
}

TradeCardTexts tradeCardTexts(const TradeRow& row, const QString& currency, std::optional<double> price) {
  const QString locale = Language::currentName();
  TradeCardTexts t;
  t.buy = isBuy(row);
  t.side = t.buy ? text("Buy") : text("Sell");
  t.date = formatSkeleton(localTime(row), QStringLiteral("yMMMd"), locale);
  t.broker = qs(row.broker);
  // Sells carry negative shares; the absolute count is what the card shows and what the gain and
  // worth multiply.
  const double shares = std::abs(row.shares);
  // Without a current price there is no since-trade percentage, and the Since cells show the dash.
  const std::optional<double> since = price ? std::optional<double>(row.sinceTradePct(*price)) : std::nullopt;
  const QString costAfter = money(row.costAfter, currency, 0);
  if (t.buy) {
    t.figures = {
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Shares"), sharesText(shares)),
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Price paid"), money(row.price, currency)),
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Trade total"), money(row.total(), currency, 0)),
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Position after"), sharesText(row.heldAfter)),
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Avg cost after"),
             money(row.avgAfterBuy.value_or(0), currency)),
        pctCell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Since trade"), since, locale),
    };
    // Gain on the shares of this buy at today's price, e.g. 10 shares bought at 10 with a price
    // now of 12 gives +20, coloured as a gain.
    const std::optional<double> gain =
        price ? std::optional<double>(shares * (*price - row.price)) : std::nullopt;
    t.more = {
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Cost basis after"), costAfter),
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Worth now"),
             price ? money(shares * *price, currency, 0) : kNone),
        gain ? cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Gain on these"),
                    formatSignedMoney(*gain, currency, locale), *gain)
             : cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Gain on these"), kNone),
    };
  } else {
    // A sell without a realized value shows 0, which the card draws muted because its change is
    // zero.
    const double realized = row.realized.value_or(0);
    t.figures = {
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Shares"), sharesText(shares)),
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Sold at"), money(row.price, currency)),
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Received"), money(row.total(), currency, 0)),
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Position after"), sharesText(row.heldAfter)),
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Realized"),
             formatSignedMoney(realized, currency, locale), realized),
        pctCell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Return"), row.returnPct(), locale),
    };
    t.more = {
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Cost basis after"), costAfter),
        cell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Avg cost at sale"),
             money(row.avgAtSell.value_or(0), currency)),
        pctCell(QT_TRANSLATE_NOOP("vantory::TradeLogViewModel", "Since sale"), since, locale),
    };
  }
  return t;
}

// The stable sort keeps the portfolio's order for equal symbols; QString's < compares by Unicode
// values rather than by locale, so lower-case symbols sort after upper-case ones.
std::vector<TradeLogEntry> tradeLogIndex(const PortfolioViewModel& portfolio) {
  std::vector<TradeLogEntry> entries;
  for (const std::string& ticker : portfolio.tickers())
    entries.push_back({ticker, qs(portfolio.displaySymbol(ticker))});
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TradeLogEntry& a, const TradeLogEntry& b) { return a.symbol < b.symbol; });
  return entries;
}

// ---------------------------------------------------------------------------------------------

TradeLogViewModel::TradeLogViewModel(PortfolioViewModel& portfolio, std::string ticker, QObject* parent)
    : QObject(parent), portfolio_(&portfolio), ticker_(std::move(ticker)) {
  // Every portfolio change reloads; using this as the context drops the connection when either
  // object is destroyed.
  connect(&portfolio, &PortfolioViewModel::changed, this, &TradeLogViewModel::reload);
  // Loads at once so rows, summary and the first open year exist before any view reads them.
  reload();
}

QString TradeLogViewModel::symbol() const {
  // Once the portfolio is gone the free displaySymbol still gives a symbol for the ticker.
  return portfolio_ ? qs(portfolio_->displaySymbol(ticker_)) : qs(displaySymbol(ticker_));
}

QString TradeLogViewModel::title() const {
  return tr("%1 trade log").arg(symbol());
}

QString TradeLogViewModel::currency() const {
  if (!portfolio_) return {};
  return qs(portfolio_->currencyOf(ticker_).value_or(std::string()));
}

std::optional<double> TradeLogViewModel::currentPrice() const {
  if (!portfolio_) return std::nullopt;
  const std::optional<Quote> q = portfolio_->quote(ticker_);
  if (!q) return std::nullopt;
  return q->price;
}

// Linear search by trade id; the returned pointer points into rows_, so it becomes invalid at the
// next reload.
const TradeRow* TradeLogViewModel::row(const std::string& tradeId) const {
  const auto it =
      std::find_if(rows_.begin(), rows_.end(), [&](const TradeRow& r) { return r.id == tradeId; });
  return it == rows_.end() ? nullptr : &*it;
}

QString TradeLogViewModel::buysSellsText() const {
  return Language::instance().texts().buysSells(summary_.buys, summary_.sells);
}

// An unknown key yields an empty string; the position reads "0" while there are no rows.
QString TradeLogViewModel::summaryValue(const QString& key) const {
  const QString cur = currency();
  const QString locale = Language::currentName();
  if (key == QStringLiteral("trades")) return formatNumber(locale, summary_.trades, 0);
  if (key == QStringLiteral("bought")) return money(summary_.bought, cur, 0);
  if (key == QStringLiteral("sold")) return money(summary_.sold, cur, 0);
  if (key == QStringLiteral("realized")) return formatSignedMoney(summary_.realized, cur, locale);
  if (key == QStringLiteral("position"))
    return rows_.empty() ? QStringLiteral("0") : sharesText(summary_.positionNow);
  if (key == QStringLiteral("avgCost")) return summary_.avgCostNow ? money(*summary_.avgCostNow, cur) : kNone;
  return {};
}

void TradeLogViewModel::setFilter(TradeFilter filter) {
  // Setting the same filter again neither regroups nor emits changed.
  if (filter == filter_) return;
  filter_ = filter;
  regroup();
  Q_EMIT changed();
}

QString TradeLogViewModel::yearText(const TradeYear& year) const {
  const QString cur = currency();
  const QString locale = Language::currentName();
  const int n = static_cast<int>(year.rows.size());
  // Only the plural category "one" takes the singular text; every other category uses the counted
  // form. Sold and realized are left out when zero, e.g. 2 trades bought for 1,000 with no sales
  // read "2 trades · bought $1,000".
  QString out = pluralCategory(locale, n) == QStringLiteral("one")
                    ? tr("1 trade")
                    : tr("%1 trades").arg(formatNumber(locale, n, 0));
  const QString dot = QStringLiteral(" \u00B7 ");
  out += dot + tr("bought %1").arg(money(year.bought, cur, 0));
  if (year.sold > 0) out += dot + tr("sold %1").arg(money(year.sold, cur, 0));
  if (year.realized != 0) out += dot + tr("realized %1").arg(formatSignedMoney(year.realized, cur, locale));
  return out;
}

void TradeLogViewModel::toggleYear(int year) {
  // erase returns how many it removed, so a closed year is inserted and an open one removed; any
  // year number is accepted, shown or not.
  if (!open_.erase(year)) open_.insert(year);
  Q_EMIT changed();
}

TradeCardTexts TradeLogViewModel::card(const TradeRow& row) const {
  return tradeCardTexts(row, currency(), currentPrice());
}

void TradeLogViewModel::reload() {
  // With the portfolio gone the log becomes empty rather than keeping stale rows.
  rows_ = portfolio_ ? portfolio_->tradeRowsFor(ticker_) : std::vector<TradeRow>{};
  summary_ = summarize(rows_);
  regroup();
  Q_EMIT changed();
}

void TradeLogViewModel::regroup() {
  years_ = groupByYear(rows_, filter_);
  // openedOnce_ lets only the first non-empty grouping open the newest year; later reloads or
  // filter changes leave open_ untouched, so it may keep years that are no longer shown.
  if (!openedOnce_ && !years_.empty()) {
    open_.insert(years_.front().year);
    openedOnce_ = true;
  }
}

}  // namespace vantory
