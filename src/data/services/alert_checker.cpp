/*
 * Runs one alert check at a time and carries out its outcome, and separately shows alerts the
 * server fired while this device was away. check() starts or joins a shared Run. runOnce() takes a
 * snapshot of the account state, fetches quotes and, for the portfolio insight, exchange rates,
 * then hands everything to runCheck. It then appends "alert.fired" records, stores sides and the
 * log in one transaction, and shows notes. Every await is followed by a QPointer test, so a
 * checker destroyed mid-check stops without touching its members. The device and notification_log
 * tables are shared with heartbeat() and notifyServerFired().
 */
#include "data/services/alert_checker.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <set>

#include "data/repositories/record_repository.h"
#include "data/services/market_data.h"
#include "data/services/notifier.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "domain/ledger_math.h"

namespace vantory {

// The one check in flight, which later callers wait for.
class AlertChecker::Run : public QObject {
  Q_OBJECT

 public:
  // Set before finished is emitted, so a caller that joins after the signal reads the outcome at
  // once instead of waiting for a signal that never comes again.
  bool done = false;
  std::optional<CheckResult> result;
  std::exception_ptr error;

 Q_SIGNALS:
  void finished();
};

namespace {

// Positions with shares at or below this count as closed and are left out of holdings.
constexpr double kShareTolerance = 1e-9;

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

std::string isoMillis(const QDateTime& t) {
  return t.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// Only open and daily map to their own states; closed and any other value fall through to
// PriceState::closed.
PriceState priceState(MarketState s) {
  switch (s) {
    case MarketState::open:
      return PriceState::open;
    case MarketState::daily:
      return PriceState::daily;
    case MarketState::closed:
      break;
  }
  return PriceState::closed;
}

// Only a stored boolean true counts: a missing key, or a value of another type such as the string
// "true", reads as false.
bool settingTrue(const AccountState& state, std::string_view key) {
  const SettingValue* v = state.settings().find(key);
  return v != nullptr && std::holds_alternative<bool>(*v) && std::get<bool>(*v);
}

// Unparsable text gives nullopt, which callers treat as no instant at all.
std::optional<QDateTime> readInstant(const std::string& text) {
  const auto t = parseIsoInstant(text);
  if (!t) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(t->time_since_epoch()).count(), Qt::UTC);
}

// Today's notification log, as the rules count it.
std::vector<LogEntry> readLog(SQLite::Database& db, const std::string& day) {
  std::vector<LogEntry> log;
  SQLite::Statement select(db, "SELECT key, kind, ticker, counts, day FROM notification_log WHERE day = ?");
  select.bind(1, day);
  while (select.executeStep()) {
    LogEntry e;
    e.key = select.getColumn(0).getString();
    e.kind = select.getColumn(1).getString();
    // A NULL ticker leaves the entry's ticker unset rather than empty.
    if (!select.getColumn(2).isNull()) e.ticker = select.getColumn(2).getString();
    e.counts = select.getColumn(3).getInt() != 0;
    e.day = select.getColumn(4).getString();
    log.push_back(std::move(e));
  }
  return log;
}

// The side of its target each alert was on at the last check.
std::map<std::string, Side> readSides(SQLite::Database& db) {
  std::map<std::string, Side> sides;
  SQLite::Statement select(db, "SELECT alert_id, side FROM alert_sides");
  while (select.executeStep()) {
    // Any stored text other than "inside" reads as outside.
    sides[select.getColumn(0).getString()] =
        select.getColumn(1).getString() == "inside" ? Side::inside : Side::outside;
  }
  return sides;
}

void saveSides(SQLite::Database& db, const std::map<std::string, Side>& sides, qint64 nowSecs) {
  SQLite::Statement side(db, "INSERT OR REPLACE INTO alert_sides (alert_id, side, seen_at) VALUES (?, ?, ?)");
  for (const auto& [id, s] : sides) {
    // The one prepared statement is reused, so it must be reset before each rebind and exec.
    side.reset();
    side.bind(1, id);
    side.bind(2, s == Side::inside ? "inside" : "outside");
    side.bind(3, static_cast<int64_t>(nowSecs));
    side.exec();
  }
}

void saveLog(SQLite::Database& db, const std::vector<LogEntry>& log, qint64 nowSecs) {
  SQLite::Statement insertLog(db,
                              "INSERT OR REPLACE INTO notification_log (key, kind, ticker, day, counts, at)"
                              " VALUES (?, ?, ?, ?, ?, ?)");
  for (const LogEntry& e : log) {
    insertLog.reset();
    insertLog.bind(1, e.key);
    insertLog.bind(2, e.kind);
    if (e.ticker) {
      insertLog.bind(3, *e.ticker);
    } else {
      // Binding without a value stores NULL, which readLog reads back as no ticker.
      insertLog.bind(3);
    }
    insertLog.bind(4, e.day);
    insertLog.bind(5, e.counts ? 1 : 0);
    insertLog.bind(6, static_cast<int64_t>(nowSecs));
    insertLog.exec();
  }
}

// Ids are gathered before any delete, so rows are not removed from alert_sides while the select is
// still stepping over them.
void dropSidesExcept(SQLite::Database& db, const std::set<std::string>& alive) {
  SQLite::Statement ids(db, "SELECT alert_id FROM alert_sides");
  std::vector<std::string> gone;
  while (ids.executeStep()) {
    std::string id = ids.getColumn(0).getString();
    if (!alive.contains(id)) gone.push_back(std::move(id));
  }
  SQLite::Statement remove(db, "DELETE FROM alert_sides WHERE alert_id = ?");
  for (const std::string& id : gone) {
    remove.reset();
    remove.bind(1, id);
    remove.exec();
  }
}

}  // namespace

// The date and time fields come from t in its own zone, so a UTC QDateTime yields the UTC wall
// clock.
LocalNow localNow(const QDateTime& t) {
  LocalNow n;
  n.utc = Clock::toInstant(t);
  n.year = t.date().year();
  n.month = t.date().month();
  n.day = t.date().day();
  n.hour = t.time().hour();
  n.minute = t.time().minute();
  return n;
}

// index maps a symbol to its slot in out, which merges holdings across portfolios. For example,
// AAA 10 in one portfolio and AAA 5 in another give the single entry AAA 15 at AAA's first
// position.
std::vector<std::pair<std::string, double>> holdingsOf(const AccountState& state) {
  std::vector<std::pair<std::string, double>> out;
  std::map<std::string, std::size_t> index;
  for (const auto& portfolio : positions(state)) {
    for (const auto& position : portfolio.value) {
      if (position.value.shares <= kShareTolerance) continue;
      const auto [it, added] = index.try_emplace(position.key(), out.size());
      if (added) {
        out.emplace_back(position.key(), position.value.shares);
      } else {
        out[it->second].second += position.value.shares;
      }
    }
  }
  return out;
}

std::vector<std::string> symbolsToQuote(const AccountState& state,
                                        const std::vector<std::pair<std::string, double>>& holdings) {
  std::vector<std::string> symbols;
  std::set<std::string> seen;
  // The seen set keeps each symbol once, at its first occurrence.
  auto want = [&](const std::string& s) {
    if (seen.insert(s).second) symbols.push_back(s);
  };
  for (const auto& a : state.alerts()) {
    if (a.value.armed) want(a.value.ticker);
  }
  for (const auto& t : state.tracked()) {
    if (t.value.alertOnMoves) want(t.key());
  }
  for (const auto& [symbol, shares] : holdings) want(symbol);
  return symbols;
}

std::map<std::string, Quote> freshQuotes(std::map<std::string, Quote> quotes, const QDateTime& now) {
  // Quotes that isStale judges stale at now are dropped, so the rules never see them and the
  // insight treats their symbols as unquoted.
  std::erase_if(quotes, [&](const auto& entry) { return isStale(entry.second, now); });
  return quotes;
}

std::map<std::string, PriceNow> pricesNow(const std::map<std::string, Quote>& quotes,
                                          const std::function<MarketState(const std::string&)>& marketState) {
  std::map<std::string, PriceNow> prices;
  for (const auto& [symbol, quote] : quotes) {
    prices[symbol] =
        PriceNow{quote.price, quote.currency, quote.changePct(), priceState(marketState(symbol))};
  }
  return prices;
}

NoteText noteText(const NotificationTexts& texts, const Note& note,
                  const std::function<QString(const std::string&)>& symbolFor) {
  NoteText t;
  // Notes without a ticker get an empty symbol.
  const QString symbol = note.ticker ? symbolFor(*note.ticker) : QString();
  switch (note.kind) {
    case NoteKind::priceAlert: {
      // A missing currency becomes an empty string, and a missing target or price is shown as 0.
      const QString currency = q(note.currency.value_or(std::string()));
      t.title = texts.priceAlertTitle(symbol, note.condition == "above",
                                      texts.money(note.target.value_or(0), currency));
      t.body = texts.priceNow(texts.money(note.price.value_or(0), currency));
      // Price-alert and move notes dereference ticker here, so they must carry one.
      t.payload = QStringLiteral("stock:") + q(*note.ticker);
      break;
    }
    case NoteKind::move:
      t.title = texts.moveTitle(symbol, texts.pct(note.pct.value_or(0)));
      t.body = texts.moveBody();
      t.payload = QStringLiteral("stock:") + q(*note.ticker);
      break;
    case NoteKind::insight:
      t.title = texts.insightTitle(texts.pct(note.pct.value_or(0)));
      t.body = texts.insightBody();
      t.payload = QStringLiteral("alerts");
      break;
    case NoteKind::summary: {
      QStringList lines;
      if (note.pct) lines << texts.summaryPortfolioLine(texts.pct(*note.pct));
      for (const auto& [ticker, pct] : note.moves)
        lines << symbolFor(ticker) + QLatin1Char(' ') + texts.pct(pct);
      // The count covers the portfolio line when pct is present. For example, a pct and two moves
      // give 3.
      t.title = texts.summaryTitle(static_cast<int>(lines.size()));
      t.body = lines.join(QStringLiteral(" \u00b7 "));
      t.payload = QStringLiteral("alerts");
      break;
    }
  }
  return t;
}

AlertChecker::AlertChecker(AppDatabase& database, RecordRepository& records, MarketData& market,
                           LocalNotifier& notifier, const Clock& clock, NotificationTextsSource texts,
                           QObject* parent)
    : QObject(parent),
      database_(database),
      records_(records),
      market_(market),
      notifier_(notifier),
      clock_(clock),
      texts_(std::move(texts)) {}

AlertChecker::~AlertChecker() = default;

// A MarketNames is built on every call.
QString AlertChecker::symbolFor(const std::string& ticker) const {
  return q(MarketNames(market_).symbolFor(ticker));
}

// Stores now as ISO UTC with milliseconds, the format readInstant parses back in foregroundChecks.
void AlertChecker::heartbeat() {
  SQLite::Statement upsert(database_.db(),
                           "INSERT OR REPLACE INTO device (key, value) VALUES ('foreground_at', ?)");
  upsert.bind(1, isoMillis(clock_.now()));
  upsert.exec();
}

QCoro::Task<std::optional<CheckResult>> AlertChecker::check(bool background) {
  // A local copy keeps the Run alive even after the running check resets running_.
  const std::shared_ptr<Run> joined = running_;
  if (joined) {
    // Waits only while the run is unfinished, because finished is emitted just once.
    if (!joined->done) co_await qCoro(joined.get(), &Run::finished);
    if (joined->error) std::rethrow_exception(joined->error);
    // A copy: a task's co_return of a named object moves from it, and other callers share it.
    std::optional<CheckResult> shared = joined->result;
    co_return shared;
  }
  auto run = std::make_shared<Run>();
  running_ = run;
  // Guards against this checker being destroyed during runOnce's awaits.
  QPointer<AlertChecker> self(this);
  try {
    run->result = co_await runOnce(background);
  } catch (...) {
    run->error = std::current_exception();
  }
  run->done = true;
  // Cleared before finished is emitted, so callers arriving afterwards start a new check. The
  // identity test also prevents resetting a different run.
  if (self && self->running_ == run) self->running_.reset();
  Q_EMIT run->finished();
  if (run->error) std::rethrow_exception(run->error);
  std::optional<CheckResult> own = run->result;
  co_return own;
}

QCoro::Task<std::optional<CheckResult>> AlertChecker::runOnce(bool background) {
  QPointer<AlertChecker> self(this);
  // A heartbeat newer than kForegroundSecs makes a background check return nullopt without doing
  // anything.
  if (background && foregroundChecks()) co_return std::nullopt;

  // The shared handle keeps this snapshot alive and unchanged across the awaits below.
  const std::shared_ptr<const AccountState> state = records_.stateHandle();
  const bool insights = settingTrue(*state, "notify_insights");
  // Without insights, holdings stay empty, so only alert and move symbols are quoted.
  const auto holdings = insights ? holdingsOf(*state) : std::vector<std::pair<std::string, double>>{};
  const std::vector<std::string> symbols = symbolsToQuote(*state, holdings);

  // Taken before any await, so staleness, market states and the day key all refer to the check's
  // start.
  const QDateTime now = clock_.now();
  std::map<std::string, Quote> quotes;
  // No request is made when there is nothing to quote.
  if (!symbols.empty()) {
    quotes = co_await market_.quotes(symbols);
    if (!self) co_return std::nullopt;
  }
  const std::map<std::string, Quote> fresh = freshQuotes(std::move(quotes), now);

  const LocalNow local = localNow(now);
  // The last field, portfolioPct, stays empty unless the insight is enabled and computable.
  CheckInput input{*state,
                   pricesNow(fresh, [&](const std::string& symbol) { return marketState(symbol, now); }),
                   readSides(database_.db()),
                   readLog(database_.db(), dayKey(local)),
                   local,
                   std::nullopt};
  if (insights) {
    input.portfolioPct = co_await portfolioDayPct(holdings, fresh, state);
    if (!self) co_return std::nullopt;
  }

  CheckResult result = runCheck(input);
  // Records are appended first, then sides and log are stored, and only then are notes shown. A
  // failure while showing notes therefore still leaves the outcome stored.
  appendFired(result.fired, local);
  storeOutcome(result, now);
  co_await showNotes(result.notes);
  co_return result;
}

// No row or an unparsable time gives false. For example, a heartbeat 119 s ago gives true and one
// 120 s ago gives false; a heartbeat dated in the future also gives true.
bool AlertChecker::foregroundChecks() const {
  SQLite::Statement select(database_.db(), "SELECT value FROM device WHERE key = 'foreground_at'");
  if (!select.executeStep()) return false;
  const auto at = readInstant(select.getColumn(0).getString());
  return at && at->secsTo(clock_.now()) < kForegroundSecs;
}

MarketState AlertChecker::marketState(const std::string& symbol, const QDateTime& now) const {
  // An unknown symbol asks for the status of an empty exchange name.
  const auto instrument = market_.instrument(symbol);
  return market_.status(instrument ? instrument->exchange : std::string(), now).state;
}

void AlertChecker::appendFired(const std::vector<FiredAlert>& fired, const LocalNow& now) {
  // The record's time is the note key's time, to the millisecond.
  const std::string firedAt = isoUtc(std::chrono::time_point_cast<std::chrono::microseconds>(
      std::chrono::floor<std::chrono::milliseconds>(now.utc)));
  for (const FiredAlert& f : fired) records_.append(alertFired(f.alertId, firedAt, f.price));
}

void AlertChecker::storeOutcome(const CheckResult& result, const QDateTime& now) {
  const qint64 nowSecs = now.toSecsSinceEpoch();
  // Sides, log, pruning and side cleanup commit together or not at all.
  database_.transaction([&] {
    SQLite::Database& db = database_.db();
    saveSides(db, result.sides, nowSecs);
    saveLog(db, result.log, nowSecs);
    SQLite::Statement prune(db, "DELETE FROM notification_log WHERE at < ?");
    // Drops log rows older than kLogKeepSecs, which is 604800 s.
    prune.bind(1, static_cast<int64_t>(nowSecs - kLogKeepSecs));
    prune.exec();
    // Sides of alerts that no longer exist.
    std::set<std::string> alive;
    // Reads the current state rather than the check's snapshot, so alerts deleted during the check
    // lose their sides too.
    for (const auto& a : records_.state().alerts()) alive.insert(a.key());
    dropSidesExcept(db, alive);
  });
}

QCoro::Task<void> AlertChecker::showNotes(std::vector<Note> notes) {
  QPointer<AlertChecker> self(this);
  const std::shared_ptr<const NotificationTexts> texts = texts_();
  for (const Note& note : notes) {
    const NoteText t = noteText(*texts, note, [this](const std::string& s) { return symbolFor(s); });
    const quint32 id = notificationId(note.key);
    // Only price alerts are shown as not automatic.
    const bool automatic = note.kind != NoteKind::priceAlert;
    co_await notifier_.show(id, t.title, t.body, t.payload, automatic);
    if (!self) co_return;
  }
}

// Any holding without a fresh quote or an exchange rate gives nullopt. For example, 10 shares at
// price 110 with previous close 100 at rate 1 give today 1100 and yesterday 1000, so the result is
// 10.
QCoro::Task<std::optional<double>> AlertChecker::portfolioDayPct(
    std::vector<std::pair<std::string, double>> holdings, std::map<std::string, Quote> quotes,
    std::shared_ptr<const AccountState> state) {
  if (holdings.empty()) co_return std::nullopt;
  // The default applies when reference_currency is missing or is not a string.
  std::string reference = "SEK";
  if (const SettingValue* v = state->settings().find("reference_currency");
      v != nullptr && std::holds_alternative<std::string>(*v))
    reference = std::get<std::string>(*v);
  double today = 0;
  double yesterday = 0;
  for (const auto& [symbol, shares] : holdings) {
    const auto quote = quotes.find(symbol);
    if (quote == quotes.end()) co_return std::nullopt;
    const std::string from = quote->second.currency;
    const std::optional<double> rate = co_await market_.fx(from, reference);
    if (!rate) co_return std::nullopt;
    today += shares * quote->second.price * *rate;
    yesterday += shares * quote->second.previousClose * *rate;
  }
  // A yesterday total of zero or less gives nullopt rather than a division.
  if (yesterday > 0) co_return (today / yesterday - 1) * 100;
  co_return std::nullopt;
}

QCoro::Task<void> AlertChecker::notifyServerFired(std::vector<std::string> bodies) {
  QPointer<AlertChecker> self(this);
  const QDateTime now = clock_.now();
  const std::shared_ptr<const AccountState> state = records_.stateHandle();
  const std::shared_ptr<const NotificationTexts> texts = texts_();
  for (const std::string& body : bodies) {
    const Json record = Json::parse(body);
    // Only "alert.fired" objects from the "server-alerts" device are handled; everything else is
    // skipped.
    if (!record.is_object() || record.value("kind", std::string()) != "alert.fired" ||
        record.value("device_id", std::string()) != "server-alerts")
      continue;
    const std::string alertId = record.value("entity_id", std::string());
    const Alert* alert = state->alerts().find(alertId);
    const Json payload = record.value("payload", Json::object());
    const auto firedAt =
        payload.is_object() && payload.contains("fired_at") && payload["fired_at"].is_string()
            ? readInstant(payload["fired_at"].get<std::string>())
            : std::nullopt;
    // Skips alerts unknown to this state, a missing or unparsable fired_at, and firings more than
    // kServerFiredSecs (21600 s) before now.
    if (alert == nullptr || !firedAt || firedAt->secsTo(now) > kServerFiredSecs) continue;

    const std::string key = "server:" + record.value("record_id", std::string());
    SQLite::Statement seen(database_.db(),
                           "SELECT 1 FROM notification_log WHERE key = ?"
                           " OR (substr(key, 1, length(?2)) = ?2 AND at > ?3) LIMIT 1");
    seen.bind(1, key);
    seen.bind(2, "alert:" + alertId + ":");
    seen.bind(3, static_cast<int64_t>(firedAt->toSecsSinceEpoch() - kServerFiredSecs));
    if (seen.executeStep()) continue;

    // The row is written before showing, so a later call with the same record is caught by the
    // query above.
    SQLite::Statement insertLog(database_.db(),
                                "INSERT OR REPLACE INTO notification_log (key, kind, ticker, day, counts, at)"
                                " VALUES (?, 'alert', ?, ?, 0, ?)");
    insertLog.bind(1, key);
    insertLog.bind(2, alert->ticker);
    insertLog.bind(3, dayKey(localNow(now)));
    insertLog.bind(4, static_cast<int64_t>(now.toSecsSinceEpoch()));
    insertLog.exec();

    Note note;
    note.kind = NoteKind::priceAlert;
    note.key = key;
    note.ticker = alert->ticker;
    note.currency = alert->currency;
    note.condition = alert->condition;
    note.target = alert->price;
    const auto price = payload.find("price");
    // A missing or non-numeric price is shown as 0.
    note.price = price != payload.end() && price->is_number() ? price->get<double>() : 0.0;
    const NoteText t = noteText(*texts, note, [this](const std::string& s) { return symbolFor(s); });
    co_await notifier_.show(notificationId(key), t.title, t.body, t.payload, false);
    if (!self) co_return;
  }
}

}  // namespace vantory

#include "alert_checker.moc"
