/*
 * Keeps the watchlist screen's data: tracked tickers as rows with their quotes, alerts, reminders,
 * search results and market headlines. All writes go through the record repository as appended
 * records, and each record change comes back through onRecordsChanged, which notifies views,
 * fetches quotes again when the set of needed tickers differs, and tracks newly owned tickers
 * automatically. Quotes are fetched on a timer and on demand, and instrument descriptions are
 * looked up in the background. Coroutines hold a QPointer and check disposed_ after each await, so
 * a destroyed or disposed object ignores late answers.
 */
#include "ui/features/shared/view_models/watchlist_view_model.h"

#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>

#include "data/logging.h"
#include "data/repositories/record_repository.h"
#include "data/storage/clock.h"
#include "domain/ids.h"

namespace vantory {

// A translated name for a fixed set of futures symbols and none for any other symbol.
// QT_TRANSLATE_NOOP only marks the texts under the class's context; tr translates them at lookup.
std::optional<QString> commodityName(const std::string& symbol) {
  static const std::map<std::string, const char*> names{
      {"CL=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Crude oil (WTI)")},
      {"BZ=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Brent crude")},
      {"NG=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Natural gas")},
      {"HO=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Heating oil")},
      {"GC=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Gold")},
      {"SI=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Silver")},
      {"HG=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Copper")},
      {"PL=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Platinum")},
      {"ZW=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Wheat")},
      {"ZC=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Corn")},
      {"KC=F", QT_TRANSLATE_NOOP("vantory::WatchlistViewModel", "Coffee")},
  };
  const auto it = names.find(symbol);
  if (it == names.end()) return std::nullopt;
  return WatchlistViewModel::tr(it->second);
}

QString listTitle(const std::string& name) {
  // The two built-in list names are translated, and any other list name is shown as stored.
  if (name == "Indices") return WatchlistViewModel::tr("Indices");
  if (name == "Commodities") return WatchlistViewModel::tr("Commodities");
  return QString::fromStdString(name);
}

QString headlineAge(const QDateTime& published, const QDateTime& now) {
  // Negative ages clamp to 0, and each unit truncates: 119 seconds gives "1 min ago", 150 minutes
  // gives "2 h ago", and 1500 minutes gives "1 d ago".
  const qint64 minutes = std::max<qint64>(0, published.secsTo(now) / 60);
  if (minutes < 60) return WatchlistViewModel::tr("%1 min ago").arg(minutes);
  if (minutes < 24 * 60) return WatchlistViewModel::tr("%1 h ago").arg(minutes / 60);
  return WatchlistViewModel::tr("%1 d ago").arg(minutes / (24 * 60));
}

WatchlistViewModel::WatchlistViewModel(MarketData* market, RecordRepository& records, const Clock& clock,
                                       QObject* parent, std::chrono::milliseconds refreshPeriod)
    : QObject(parent), market_(market), records_(records), clock_(clock) {
  timer_.setInterval(refreshPeriod);
  timer_.setTimerType(Qt::CoarseTimer);
  // The refresh task is started and not awaited, so a slow fetch never holds up the timer.
  connect(&timer_, &QTimer::timeout, this, [this] { static_cast<void>(refresh()); });
  timer_.start();
  connect(&records_, &RecordRepository::changed, this, &WatchlistViewModel::onRecordsChanged);
  // The connection only reports later changes, so this call runs the first fetch and the automatic
  // tracking for the records already stored.
  onRecordsChanged();
  static_cast<void>(loadNews());
}

WatchlistViewModel::~WatchlistViewModel() {
  dispose();
}

void WatchlistViewModel::dispose() {
  // Disposing twice does nothing, which lets the destructor call this after an explicit dispose.
  if (disposed_) return;
  disposed_ = true;
  timer_.stop();
  disconnect(&records_, nullptr, this, nullptr);
}

// ---- Read side ----

const AccountState& WatchlistViewModel::state() const {
  return records_.state();
}

std::optional<Instrument> WatchlistViewModel::instrument(const std::string& ticker) const {
  if (market_ == nullptr) return std::nullopt;
  return market_->instrument(ticker);
}

std::vector<WatchRow> WatchlistViewModel::rows() const {
  const AccountState& s = state();
  // Owned is asked once per row; the trades are walked once by their small ticker numbers.
  std::vector<char> owned(s.tickerKeyCount(), 0);
  for (const auto& entry : s.trades()) {
    if (!entry.value.voided) owned[entry.value.tickerKey] = 1;
  }
  // Only armed alerts mark a row.
  std::set<std::string> alerted;
  for (const auto& entry : s.alerts()) {
    if (entry.value.armed) alerted.insert(entry.value.ticker);
  }
  std::vector<WatchRow> out;
  out.reserve(s.tracked().size());
  for (const auto& entry : s.tracked()) {
    WatchRow row;
    row.ticker = entry.key();
    row.instrument = instrument(row.ticker);
    // With a kind chosen, tickers that have no description yet are hidden as well.
    if (kind_ && (!row.instrument || row.instrument->kind != *kind_)) continue;
    const auto key = s.tickerKey(row.ticker);
    // A ticker without a key has no trades, so it counts as not owned.
    row.owned = key && owned[*key] != 0;
    row.pinned = entry.value.pinned;
    row.quote = quote(row.ticker);
    // The alert mark shows either an armed price alert or move alerts turned on.
    row.alerts = alerted.contains(row.ticker) || entry.value.alertOnMoves;
    out.push_back(std::move(row));
  }
  return out;
}

std::optional<Quote> WatchlistViewModel::quote(const std::string& ticker) const {
  const auto it = quotes_.find(ticker);
  if (it == quotes_.end()) return std::nullopt;
  return it->second;
}

std::optional<MarketStatus> WatchlistViewModel::status(const std::string& ticker) const {
  const auto found = instrument(ticker);
  if (!found || market_ == nullptr) return std::nullopt;
  return market_->status(found->exchange, clock_.now());
}

bool WatchlistViewModel::isTracked(const std::string& ticker) const {
  return state().tracked().find(ticker) != nullptr;
}

std::string WatchlistViewModel::symbolOf(const std::string& ticker) const {
  if (const auto found = instrument(ticker); found && !found->symbol.empty()) return found->symbol;
  return displaySymbol(ticker);
}

// ---- Tracking ----

TickerTrack WatchlistViewModel::trackPayload(const std::string& ticker,
                                             std::optional<bool> alertOnMoves) const {
  const TrackedTicker* entry = state().tracked().find(ticker);
  const std::optional<Instrument> found = instrument(ticker);
  const std::optional<Quote> cached = quote(ticker);
  TickerTrack out{.ticker = ticker, .currency = "SEK"};
  // An existing tracked entry keeps its stored name, currency and exchange. Otherwise these come
  // from the description, with the currency falling back to the cached quote's and then to "SEK".
  if (entry != nullptr) {
    out.name = entry->name;
    out.currency = entry->currency;
    out.exchange = entry->exchange;
  } else {
    out.name = found ? found->name : std::string();
    if (found && !found->currency.empty()) {
      out.currency = found->currency;
    } else if (cached && !cached->currency.empty()) {
      out.currency = cached->currency;
    }
    out.exchange = found ? found->exchange : std::string();
  }
  // An explicit setting wins. Otherwise the current entry's setting is kept, and an untracked
  // ticker gets false.
  out.alertOnMoves = alertOnMoves ? *alertOnMoves : (entry != nullptr && entry->alertOnMoves);
  return out;
}

QCoro::Task<void> WatchlistViewModel::ensureDescribed(std::string ticker) {
  if (market_ == nullptr) co_return;
  const auto found = market_->instrument(ticker);
  // A description that already has a currency needs no lookup.
  if (found && !found->currency.empty()) co_return;
  // The service absorbs its own failures; a description that never comes leaves the caches' answer.
  try {
    co_await market_->lookup(std::move(ticker));
  } catch (const std::exception& e) {
    qCDebug(lcMarket).noquote() << QStringLiteral("Lookup failed: ") + QString::fromUtf8(e.what());
  }
}

QCoro::Task<void> WatchlistViewModel::track(std::string ticker) {
  if (isTracked(ticker)) co_return;
  QPointer<WatchlistViewModel> self(this);
  co_await ensureDescribed(ticker);
  // Checked again after the await, because another track of the same ticker may have appended
  // meanwhile, or this object may have been destroyed.
  if (!self || isTracked(ticker)) co_return;
  records_.append(tickerTrack(trackPayload(ticker)));
}

// Counts only tickers that became tracked through this call. Ones already tracked are skipped
// uncounted, and if the object goes away, the count so far is returned.
QCoro::Task<int> WatchlistViewModel::trackAll(std::vector<std::string> tickers) {
  QPointer<WatchlistViewModel> self(this);
  int count = 0;
  for (std::string& ticker : tickers) {
    if (!self) co_return count;
    if (isTracked(ticker)) continue;
    co_await track(ticker);
    if (self && isTracked(ticker)) ++count;
  }
  co_return count;
}

TickerTrack WatchlistViewModel::untrack(const std::string& ticker) {
  // The payload is taken before the untrack record, so passing it to retrack restores the name,
  // currency, exchange and move setting.
  TickerTrack payload = trackPayload(ticker);
  records_.append(tickerUntrack(ticker));
  return payload;
}

void WatchlistViewModel::retrack(const TickerTrack& payload) {
  records_.append(tickerTrack(payload));
}

QCoro::Task<void> WatchlistViewModel::setMoves(std::string ticker, bool on) {
  QPointer<WatchlistViewModel> self(this);
  // The track record both tracks the ticker if needed and stores the new move setting, so an
  // untracked ticker is described first.
  if (!isTracked(ticker)) co_await ensureDescribed(ticker);
  if (!self) co_return;
  records_.append(tickerTrack(trackPayload(ticker, on)));
}

void WatchlistViewModel::togglePin(const std::string& ticker) {
  const TrackedTicker* entry = state().tracked().find(ticker);
  // Pinning an untracked ticker is ignored.
  if (entry == nullptr) return;
  records_.append(tickerPin(ticker, !entry->pinned));
}

// ---- Alerts and reminders ----

std::string WatchlistViewModel::newPriceAlert(const std::string& ticker, bool above,
                                              const std::string& currency, bool repeatEvery,
                                              int minIntervalMinutes, double price) {
  const std::string id = newId(clock_.instant());
  // The condition and repeat are stored as the words "above"/"below" and "every"/"once"; a new
  // alert leaves armed at its default.
  records_.append(alertSet(id, AlertSet{.ticker = ticker,
                                        .condition = above ? "above" : "below",
                                        .price = price,
                                        .currency = currency,
                                        .repeat = std::string(repeatEvery ? "every" : "once"),
                                        .minIntervalMinutes = PayloadNumber(minIntervalMinutes)}));
  return id;
}

void WatchlistViewModel::setArmed(const std::string& alertId, bool armed) {
  const Alert* alert = state().alerts().find(alertId);
  if (alert == nullptr) return;
  // The stored numbers as they were written, so that only `armed` changes.
  records_.append(
      alertSet(alertId, AlertSet{.ticker = alert->ticker,
                                 .condition = alert->condition,
                                 .price = alert->price,
                                 .currency = alert->currency,
                                 .armed = armed,
                                 .repeat = alert->repeat,
                                 .minIntervalMinutes = PayloadNumber(alert->minIntervalMinutes)}));
}

void WatchlistViewModel::clearAlert(const std::string& alertId) {
  records_.append(alertClear(alertId));
}

std::string WatchlistViewModel::newReminder(const std::string& text, const QDateTime& due,
                                            const std::string& repeat) {
  const std::string id = newId(clock_.instant());
  records_.append(
      reminderSet(id, ReminderSet{.text = text, .dueTime = isoUtc(Clock::toInstant(due)), .repeat = repeat}));
  return id;
}

void WatchlistViewModel::clearReminder(const std::string& reminderId) {
  records_.append(reminderClear(reminderId));
}

// ---- View state ----

QCoro::Task<void> WatchlistViewModel::search(QString text) {
  query_ = text;
  // The counter rises even when there is no market, so the answer of any search still running is
  // dropped.
  const std::uint64_t mine = ++searchSeq_;
  if (market_ == nullptr) co_return;
  QPointer<WatchlistViewModel> self(this);
  std::vector<Instrument> found;
  try {
    found = co_await market_->search(text.trimmed().toStdString());
  } catch (const std::exception& e) {
    qCDebug(lcMarket).noquote() << QStringLiteral("Search failed: ") + QString::fromUtf8(e.what());
    co_return;
  }
  // Only the newest search's answer is kept.
  if (!self || disposed_ || mine != searchSeq_) co_return;
  // At most kSearchLimit results are kept.
  if (found.size() > kSearchLimit) found.resize(kSearchLimit);
  results_ = std::move(found);
  Q_EMIT changed();
}

void WatchlistViewModel::showTab(WatchTab tab) {
  tab_ = tab;
  Q_EMIT changed();
}

void WatchlistViewModel::showKind(std::optional<AssetKind> kind) {
  kind_ = kind;
  Q_EMIT changed();
}

QCoro::Task<void> WatchlistViewModel::refresh() {
  co_await fetch();
}

// ---- Records and prices ----

void WatchlistViewModel::onRecordsChanged() {
  if (disposed_) return;
  Q_EMIT changed();
  // Most changes (a trade, a setting) leave the priced set alone; the 60-second refresh covers those.
  if (neededTickers() != fetched_) static_cast<void>(fetch());
  trackOwned();
}

// Tracked tickers first, then alert tickers, then the market symbols, each once in first-seen
// order and empty ones skipped. fetched_ compares this order as well.
std::vector<std::string> WatchlistViewModel::neededTickers() const {
  std::vector<std::string> out;
  std::set<std::string> seen;
  auto add = [&](const std::string& t) {
    if (!t.empty() && seen.insert(t).second) out.push_back(t);
  };
  const AccountState& s = state();
  for (const auto& entry : s.tracked()) add(entry.key());
  for (const auto& entry : s.alerts()) add(entry.value.ticker);
  for (const char* symbol : kMarketSymbols) add(symbol);
  return out;
}

QCoro::Task<void> WatchlistViewModel::fetch() {
  if (market_ == nullptr || disposed_) co_return;
  QPointer<WatchlistViewModel> self(this);
  MarketData* market = market_;
  const std::vector<std::string> needed = neededTickers();
  // Set before the await so that a record change during the fetch sees the same list and starts no
  // second fetch for it.
  fetched_ = needed;
  if (needed.empty()) co_return;
  std::vector<std::string> asked = needed;
  std::map<std::string, Quote> got;
  try {
    got = co_await market->quotes(std::move(asked));
  } catch (const std::exception& e) {
    qCDebug(lcMarket).noquote() << QStringLiteral("Quote refresh failed: ") + QString::fromUtf8(e.what());
  }
  if (!self || disposed_) co_return;
  bool changedAny = false;
  // An empty or failed answer marks prices unavailable but keeps the cached quotes.
  const bool unavailable = got.empty();
  if (unavailable != pricesUnavailable_) {
    pricesUnavailable_ = unavailable;
    changedAny = true;
  }
  for (auto& [symbol, q] : got) {
    const auto it = quotes_.find(symbol);
    // Equal quotes are not counted as a change, so a fetch that brings nothing new emits nothing.
    if (it != quotes_.end() && it->second == q) continue;
    quotes_[symbol] = std::move(q);
    changedAny = true;
  }
  for (const std::string& ticker : needed) {
    // requested_ allows one lookup per ticker for the object's lifetime, even when that lookup
    // fails.
    if (requested_.contains(ticker) || market->instrument(ticker)) continue;
    requested_.insert(ticker);
    // Descriptions arrive on their own time; the fetch does not wait for them.
    [](QPointer<WatchlistViewModel> vm, MarketData* m, std::string t) -> QCoro::Task<void> {
      std::optional<Instrument> found;
      try {
        found = co_await m->lookup(std::move(t));
      } catch (const std::exception&) {
        co_return;
      }
      // Views are told only when a description actually arrived.
      if (found && vm && !vm->disposed_) Q_EMIT vm->changed();
    }(self, market, ticker);
  }
  if (changedAny) Q_EMIT changed();
}

void WatchlistViewModel::trackOwned() {
  // appendAll can raise a record change that calls back here. The flag makes that nested call
  // return at once instead of appending the same drafts again.
  if (trackingOwned_ || disposed_) return;
  const AccountState& s = state();
  // Each ticker's first trade not voided, in state order. Read through the trade groups, which hold
  // every trade once in state order, so that a change costs the groups' first trades and not a walk
  // of the whole log.
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> firstOfTicker(s.tickerKeyCount(), kNone);
  for (const TradeGroup& g : s.tradeGroups()) {
    for (const std::uint32_t place : g.trades) {
      if (s.trades().at(place).value.voided) continue;
      // A ticker can have several groups, so the earliest first place across them is kept.
      firstOfTicker[g.tickerKey] = std::min(firstOfTicker[g.tickerKey], place);
      break;
    }
  }
  std::vector<std::uint32_t> firsts;
  for (const std::uint32_t place : firstOfTicker) {
    if (place != kNone) firsts.push_back(place);
  }
  // Sorting by place makes the tracks follow the order of the tickers' first trades.
  std::sort(firsts.begin(), firsts.end());
  std::vector<RecordDraft> drafts;
  for (const std::uint32_t place : firsts) {
    const Trade& t = s.trades().at(place).value;
    // Tickers the user untracked are left untracked, and ones already tracked need nothing.
    if (s.tracked().find(t.ticker) != nullptr || s.untracked().contains(t.ticker)) continue;
    drafts.push_back(
        tickerTrack(TickerTrack{.ticker = std::string(t.ticker), .currency = std::string(t.nativeCurrency)}));
  }
  if (drafts.empty()) {
    // With nothing to track, a previous error is cleared and reported once.
    if (!trackingError_.isEmpty()) {
      trackingError_.clear();
      Q_EMIT changed();
    }
    return;
  }
  trackingOwned_ = true;
  QString error;
  try {
    // One transaction: all of them or, when the store refuses, none, and the next change tries again.
    records_.appendAll(drafts);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    qCWarning(lcStorage).noquote() << QStringLiteral("Automatic tracking failed: ") + error;
  }
  trackingOwned_ = false;
  // Views are notified only when the error text changes, including when it clears after a
  // successful append.
  if (error != trackingError_) {
    trackingError_ = error;
    Q_EMIT changed();
  }
}

QCoro::Task<void> WatchlistViewModel::loadNews() {
  // Headlines are fetched once, from the constructor; the quote refresh does not reload them.
  if (market_ == nullptr) co_return;
  QPointer<WatchlistViewModel> self(this);
  std::vector<Headline> got;
  try {
    got = co_await market_->marketNews();
  } catch (const std::exception& e) {
    qCDebug(lcMarket).noquote() << QStringLiteral("Market news failed: ") + QString::fromUtf8(e.what());
    co_return;
  }
  if (!self || disposed_) co_return;
  // A failed load returns earlier and keeps the previous headlines.
  news_ = std::move(got);
  Q_EMIT changed();
}

}  // namespace vantory
