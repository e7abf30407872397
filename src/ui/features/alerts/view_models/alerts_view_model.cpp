/*
 * Implements the alert helpers and the three view models declared in the header. The free
 * functions turn alert, move-watch and reminder records into row text, and alertSections gathers
 * them from the watchlist's account state into two sorted lists. AlertSheetModel runs its search,
 * lookup and quote as coroutines; after each co_await it checks a QPointer, because the object may
 * be gone, and it checks a sequence counter so that a late answer from an older request is
 * dropped. ReminderSheetModel and AlertSheetModel save through WatchlistViewModel, while
 * NotificationSettingsModel writes setting records straight to RecordRepository and forwards that
 * repository's changed signal.
 */
#include "ui/features/alerts/view_models/alerts_view_model.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "data/logging.h"
#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/services/notifier.h"
#include "domain/alert_rules.h"
#include "domain/record_builders.h"
#include "domain/records.h"
#include "l10n/language.h"
#include "ui/core/format.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"

namespace vantory {
namespace {

// Looks strings up under the "vantory::Alerts" context, the same context every QT_TRANSLATE_NOOP
// in this file marks them with.
QString alertsText(const char* source) {
  return QCoreApplication::translate("vantory::Alerts", source);
}

// A failure to store, in words for the sheet.
QString alertSaveFailure(const std::exception& e) {
  // A RecordRejected supplies its own message in place of what(); any other exception falls back
  // to what(), read as UTF-8.
  if (const auto* rejected = dynamic_cast<const RecordRejected*>(&e))
    return alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Could not save: %1"))
        .arg(QString::fromStdString(rejected->message()));
  return alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Could not save: %1"))
      .arg(QString::fromUtf8(e.what()));
}

// Tries ISO with milliseconds first, then plain ISO; if neither parses, the result is invalid and
// callers check isValid before using it.
QDateTime parseAlertTime(const std::string& iso) {
  QDateTime t = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODate);
  return t;
}

// "hh:mm" as the quiet-hour settings hold it.
std::string quietClockText(const QTime& time) {
  // Zero-padded 24-hour clock, so 7:05 pm becomes "19:05".
  return time.toString(QStringLiteral("HH:mm")).toStdString();
}

// A missing value or one that does not parse as HH:mm (for example "25:00") yields the fallback.
QTime quietTimeOf(const std::optional<std::string>& value, const QTime& fallback) {
  if (!value) return fallback;
  const QTime t = QTime::fromString(QString::fromStdString(*value), QStringLiteral("HH:mm"));
  return t.isValid() ? t : fallback;
}

// Used when quiet hours are switched on, and as the other end when only one end has been stored.
constexpr const char* kDefaultQuietStart = "22:00";
constexpr const char* kDefaultQuietEnd = "08:00";

}  // namespace

QString sensitivityName(const std::string& value) {
  if (value == "calm") return alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Calm"));
  if (value == "active") return alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Active"));
  return alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Normal"));
}

// Only below lowers the price; every other kind raises it. A quote of 2000 gives "1900.00" for
// below and "2100.00" for above, or "2100,00" in a comma-decimal locale; OmitGroupSeparator keeps
// out "2,100.00".
QString prefillPrice(double price, AlertKind kind, const QString& locale) {
  const double factor = kind == AlertKind::below ? 0.95 : 1.05;
  QLocale loc(locale);
  loc.setNumberOptions(QLocale::OmitGroupSeparator);
  return loc.toString(price * factor, 'f', 2);
}

// Any repeat other than "every" reads as once. Only exactly 60 or 10080 minutes get their own
// wording; kDay and any other interval read "once a day".
QString repeatText(const Alert& alert) {
  if (alert.repeat != "every") return alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "once"));
  const auto minutes = static_cast<long long>(alert.minIntervalMinutes);
  QString interval;
  if (minutes == AlertSheetModel::kHour) {
    interval = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "once an hour"));
  } else if (minutes == AlertSheetModel::kWeek) {
    interval = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "once a week"));
  } else {
    interval = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "once a day"));
  }
  return alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "every time, at most %1")).arg(interval);
}

// Only a one-shot alert that has fired, with a readable fire time, shows when it went off.
// Otherwise a positive quote gives the distance, for example target 110 against price 100 gives
// |1.1 − 1| × 100 = 10. A zero or negative price skips this branch, so nothing is divided by zero.
QString priceAlertSubtitle(const Alert& alert, const std::optional<Quote>& quote, const QString& locale) {
  const QString target = formatMoney(qs(alert.currency), locale, alert.price);
  if (alert.repeat != "every" && alert.firedAt) {
    const QDateTime fired = parseAlertTime(*alert.firedAt);
    if (fired.isValid()) {
      return alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Went off %1 at %2"))
          .arg(formatSkeleton(fired.toLocalTime(), QStringLiteral("yMMMd"), locale), target);
    }
  }
  if (quote && quote->price > 0) {
    const double distance = std::abs(alert.price / quote->price - 1) * 100;
    QString pct = formatPct(distance, locale, 1);
    // The distance is unsigned, so a leading plus from formatPct is dropped.
    if (pct.startsWith(QLatin1Char('+'))) pct.remove(0, 1);
    return alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Now %1 · %2 away · %3"))
        .arg(
            formatMoney(qs(quote->currency.empty() ? alert.currency : quote->currency), locale, quote->price),
            pct, repeatText(alert));
  }
  return repeatText(alert);
}

// A missing repeat counts as "none", and any unknown value reads "once". A due time that does not
// parse is shown as stored.
QString reminderSubtitle(const Reminder& reminder, const QString& locale) {
  const std::string repeat = reminder.repeat.value_or("none");
  QString how;
  if (repeat == "daily") {
    how = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "daily"));
  } else if (repeat == "weekly") {
    how = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "weekly"));
  } else if (repeat == "monthly") {
    how = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "monthly"));
  } else {
    how = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "once"));
  }
  const QDateTime due = parseAlertTime(reminder.dueTime);
  const QString when = due.isValid()
                           ? formatSkeleton(due.toLocalTime(), QStringLiteral("EEEyMMMdHHmm"), locale)
                           : qs(reminder.dueTime);
  return when + QStringLiteral(" \u00b7 ") + how;
}

// Price alerts come first, stable-sorted by ticker so alerts on the same ticker keep the state's
// order. Move rows follow in tracked order, and reminders are sorted by their parsed due time.
AlertSections alertSections(const WatchlistViewModel& watch, const QString& locale) {
  AlertSections out;
  const AccountState& state = watch.state();

  // Sorting pairs of id and pointer moves no records; the pointers are read only before this
  // function returns.
  std::vector<std::pair<std::string, const Alert*>> alerts;
  for (const auto& entry : state.alerts()) alerts.emplace_back(entry.key(), &entry.value);
  std::stable_sort(alerts.begin(), alerts.end(),
                   [](const auto& a, const auto& b) { return a.second->ticker < b.second->ticker; });
  for (const auto& [id, alert] : alerts) {
    AlertRow row;
    row.type = AlertRow::Type::price;
    row.id = id;
    row.above = alert->condition == "above";
    const QString symbol = qs(watch.symbolOf(alert->ticker));
    const QString target = formatMoney(qs(alert->currency), locale, alert->price);
    row.title = row.above
                    ? alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "%1 above %2")).arg(symbol, target)
                    : alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "%1 below %2")).arg(symbol, target);
    row.subtitle = priceAlertSubtitle(*alert, watch.quote(alert->ticker), locale);
    row.hasSwitch = true;
    row.on = alert->armed;
    out.alerts.push_back(std::move(row));
  }

  // Computed once, because every move row shows the same sensitivity.
  const QString sensitivity = sensitivityName(sensitivityOf(state.settings()));
  for (const auto& entry : state.tracked()) {
    // Only tracked entries with alertOnMoves get a row, and its switch always shows on.
    if (!entry.value.alertOnMoves) continue;
    AlertRow row;
    row.type = AlertRow::Type::moves;
    row.id = entry.key();
    row.title = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "%1 moves a lot in a day"))
                    .arg(qs(watch.symbolOf(entry.key())));
    row.subtitle = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Every trading day · sensitivity: %1"))
                       .arg(sensitivity);
    row.hasSwitch = true;
    row.on = true;
    out.alerts.push_back(std::move(row));
  }

  std::vector<std::pair<std::string, const Reminder*>> reminders;
  for (const auto& entry : state.reminders()) reminders.emplace_back(entry.key(), &entry.value);
  std::stable_sort(reminders.begin(), reminders.end(), [](const auto& a, const auto& b) {
    return parseAlertTime(a.second->dueTime) < parseAlertTime(b.second->dueTime);
  });
  for (const auto& [id, reminder] : reminders) {
    AlertRow row;
    row.type = AlertRow::Type::reminder;
    row.id = id;
    row.title = qs(reminder->text);
    row.subtitle = reminderSubtitle(*reminder, locale);
    // Any repeat that is present and is not "none" marks the reminder as repeating.
    row.repeating = reminder->repeat.value_or("none") != "none";
    out.reminders.push_back(std::move(row));
  }
  return out;
}

// The action captures access by value and checks the stored flag on each run, so only the first
// run can ask. It does nothing, and stores no flag, when either pointer is null.
std::function<void()> askNotificationsOnce(NotificationAccess access) {
  return [access] {
    if (access.notifier == nullptr || access.prefs == nullptr) return;
    if (access.prefs->get("notifications_asked") == "true") return;
    // The flag is stored before asking, so the question is not repeated when the user refuses.
    access.prefs->set("notifications_asked", "true");
    if (!access.notifier->permitted()) access.notifier->requestPermission();
  };
}

// ---------------------------------------------------------------------------------------------
// AlertSheetModel

AlertSheetModel::AlertSheetModel(WatchlistViewModel& watch, QObject* parent)
    : QObject(parent), watch_(watch) {}

// A known instrument is picked at once. Otherwise one lookup runs; with no market, or when the
// lookup fails or finds nothing, no instrument is picked and the search stays in view.
QCoro::Task<void> AlertSheetModel::openFor(std::string ticker) {
  if (std::optional<Instrument> known = watch_.instrument(ticker)) {
    co_await pick(std::move(*known));
    co_return;
  }
  // Not described yet (a stock page opened from a link, say): one lookup, else the search shows.
  MarketData* market = watch_.market();
  if (market == nullptr) co_return;
  QPointer<AlertSheetModel> self(this);
  std::optional<Instrument> found;
  try {
    found = co_await market->lookup(ticker);
  } catch (const std::exception& e) {
    qCDebug(lcMarket).noquote() << QStringLiteral("Lookup failed: ") + QString::fromUtf8(e.what());
  }
  // A pick made by the user while the lookup was pending wins over the lookup's answer.
  if (!self || !found || picked_) co_return;
  co_await pick(std::move(*found));
}

// Bumping the counter first makes any search still in flight stale. Blank or whitespace-only text
// clears the results at once without searching.
QCoro::Task<void> AlertSheetModel::setQuery(QString text) {
  const std::uint64_t mine = ++querySeq_;
  QPointer<AlertSheetModel> self(this);
  if (text.trimmed().isEmpty()) {
    results_.clear();
    Q_EMIT changed();
    co_return;
  }
  co_await watch_.search(text);
  // Only the newest search's answer is listed: an older query that answers late is dropped.
  if (!self || mine != querySeq_ || watch_.query() != text) co_return;
  const auto& found = watch_.searchResults();
  // Keeps at most kResultLimit (6) results.
  results_.assign(found.begin(),
                  found.begin() + static_cast<std::ptrdiff_t>(std::min(found.size(), kResultLimit)));
  Q_EMIT changed();
}

// Emits changed twice: once at once, with the quote cleared and the price field empty unless the
// user typed, and again after the quote request ends.
QCoro::Task<void> AlertSheetModel::pick(Instrument instrument) {
  const std::uint64_t mine = ++pickSeq_;
  ++querySeq_;  // a search still on its way no longer lists anything
  picked_ = std::move(instrument);
  results_.clear();
  quote_.reset();
  error_.clear();
  prefill();
  Q_EMIT changed();
  MarketData* market = watch_.market();
  if (market == nullptr) co_return;
  QPointer<AlertSheetModel> self(this);
  std::optional<Quote> got;
  try {
    got = co_await market->quote(picked_->ticker);
  } catch (const std::exception& e) {
    qCDebug(lcMarket).noquote() << QStringLiteral("Quote failed: ") + QString::fromUtf8(e.what());
  }
  // A failed quote leaves got empty, so quote_ stays cleared and prefill empties the field.
  if (!self || mine != pickSeq_) co_return;
  quote_ = std::move(got);
  prefill();
  Q_EMIT changed();
}

// Prefers the instrument's symbol; an empty name is passed to displaySymbol as nullopt. The price
// uses the app's current language.
QString AlertSheetModel::preview() const {
  if (!picked_) return {};
  const std::optional<std::string> name =
      picked_->name.empty() ? std::nullopt : std::optional<std::string>(picked_->name);
  const QString symbol = qs(picked_->symbol.empty() ? displaySymbol(picked_->ticker, name) : picked_->symbol);
  if (!quote_) return symbol;
  return symbol + alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", " · now ")) +
         formatMoney(qs(currency()), Language::currentName(), quote_->price);
}

void AlertSheetModel::setKind(AlertKind kind) {
  kind_ = kind;
  prefill();
  Q_EMIT changed();
}

QString AlertSheetModel::movesHint() const {
  return alertsText(
             QT_TRANSLATE_NOOP("vantory::Alerts", "Uses your sensitivity in Settings → Notifications (%1)."))
      .arg(sensitivityName(sensitivityOf(watch_.state().settings())));
}

// Does not emit changed. Once typed_ is set it is never cleared, so later quotes or kind changes
// leave the field as typed.
void AlertSheetModel::typePrice(const QString& text) {
  if (text == priceText_) return;
  priceText_ = text;
  typed_ = true;
}

std::string AlertSheetModel::currency() const {
  if (quote_ && !quote_->currency.empty()) return quote_->currency;
  return picked_ ? picked_->currency : std::string();
}

void AlertSheetModel::setRepeatEvery(bool every) {
  every_ = every;
  Q_EMIT changed();
}

void AlertSheetModel::setIntervalMinutes(int minutes) {
  interval_ = minutes;
  Q_EMIT changed();
}

// Leaves the field alone for moves, so switching back to above or below prefills again from the
// quote.
void AlertSheetModel::prefill() {
  if (typed_ || kind_ == AlertKind::moves) return;
  priceText_ = quote_ ? prefillPrice(quote_->price, kind_, Language::currentName()) : QString();
}

// saving_ refuses a second save while a moves save is awaiting. The price path does not await, so
// it needs no such guard.
QCoro::Task<bool> AlertSheetModel::save() {
  if (saving_) co_return false;
  error_.clear();
  if (!picked_) {
    error_ = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Pick a stock first."));
    Q_EMIT changed();
    co_return false;
  }
  const std::string ticker = picked_->ticker;
  if (kind_ == AlertKind::moves) {
    QPointer<AlertSheetModel> self(this);
    saving_ = true;
    QString failure;
    try {
      co_await watch_.setMoves(ticker, true);
    } catch (const std::exception& e) {
      failure = alertSaveFailure(e);
    }
    // When the object was destroyed during the await, no member is touched; only the outcome is
    // returned.
    if (!self) co_return failure.isEmpty();
    saving_ = false;
    error_ = failure;
    Q_EMIT changed();
    co_return failure.isEmpty();
  }
  const std::optional<double> price = parseDecimal(priceText_);
  // !(*price > 0) also rejects NaN, along with zero and negative values.
  if (!price || !std::isfinite(*price) || !(*price > 0)) {
    error_ = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Enter a price above 0."));
    Q_EMIT changed();
    co_return false;
  }
  try {
    // interval_ is passed even when repeat is off.
    watch_.newPriceAlert(ticker, kind_ == AlertKind::above, currency(), every_, interval_, *price);
  } catch (const std::exception& e) {
    error_ = alertSaveFailure(e);
    Q_EMIT changed();
    co_return false;
  }
  co_return true;
}

// ---------------------------------------------------------------------------------------------
// ReminderSheetModel

ReminderSheetModel::ReminderSheetModel(WatchlistViewModel& watch, const QDateTime& now, const QString& symbol,
                                       QObject* parent)
    : QObject(parent), watch_(watch), date_(now.toLocalTime().date().addDays(1)), time_(9, 0) {
  // The symbol fills the text only here; later setText calls replace it freely.
  if (!symbol.isEmpty()) text_ = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Check %1")).arg(symbol);
}

QDateTime ReminderSheetModel::due() const {
  // Read as local wall-clock time, so the zone in force at that date applies.
  return QDateTime(date_, time_, Qt::LocalTime);
}

bool ReminderSheetModel::save() {
  error_.clear();
  const QString trimmed = text_.trimmed();
  // The limit is checked on the untrimmed text, so surrounding spaces count toward 200 characters,
  // but the trimmed text is what gets saved. No signal is emitted; callers read error() after a
  // false return.
  if (trimmed.isEmpty() || text_.size() > kTextLimit) {
    error_ = alertsText(QT_TRANSLATE_NOOP("vantory::Alerts", "Write what to be reminded of."));
    return false;
  }
  try {
    watch_.newReminder(trimmed.toStdString(), due(), repeat_);
  } catch (const std::exception& e) {
    error_ = alertSaveFailure(e);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// NotificationSettingsModel

NotificationSettingsModel::NotificationSettingsModel(RecordRepository& records, LocalNotifier* notifier,
                                                     QObject* parent)
    : QObject(parent), records_(records), notifier_(notifier) {
  // Forwards the repository's signal, so views re-read whenever the records change.
  connect(&records_, &RecordRepository::changed, this, &NotificationSettingsModel::changed);
}

// A missing setting or one that is not a bool reads as off.
bool NotificationSettingsModel::insights() const {
  const SettingValue* value = records_.state().settings().find("notify_insights");
  return value != nullptr && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
}

void NotificationSettingsModel::setInsights(bool on) {
  store("notify_insights", on);
}

std::string NotificationSettingsModel::sensitivity() const {
  return sensitivityOf(records_.state().settings());
}

void NotificationSettingsModel::setSensitivity(const std::string& value) {
  store("notify_sensitivity", value);
}

// On only when quietHoursOf yields both ends.
bool NotificationSettingsModel::quietHours() const {
  const QuietHours q = quietHoursOf(records_.state().settings());
  return q.first.has_value() && q.second.has_value();
}

void NotificationSettingsModel::setQuietHours(bool on) {
  if (on) {
    storeQuiet(kDefaultQuietStart, kDefaultQuietEnd);
  } else {
    // Equal times mean no quiet period.
    storeQuiet("00:00", "00:00");
  }
}

QTime NotificationSettingsModel::quietStart() const {
  return quietTimeOf(quietHoursOf(records_.state().settings()).first, QTime(22, 0));
}

QTime NotificationSettingsModel::quietEnd() const {
  return quietTimeOf(quietHoursOf(records_.state().settings()).second, QTime(8, 0));
}

// Keeps the stored end, or the default end when none is stored, so the pair is always written
// whole.
void NotificationSettingsModel::setQuietStart(const QTime& time) {
  const QuietHours q = quietHoursOf(records_.state().settings());
  storeQuiet(quietClockText(time), q.second.value_or(kDefaultQuietEnd));
}

void NotificationSettingsModel::setQuietEnd(const QTime& time) {
  const QuietHours q = quietHoursOf(records_.state().settings());
  storeQuiet(q.first.value_or(kDefaultQuietStart), quietClockText(time));
}

bool NotificationSettingsModel::permitted() const {
  return notifier_ != nullptr && notifier_->permitted();
}

// Emits changed so the permission line is refreshed, and returns permitted() as read right after
// the request.
bool NotificationSettingsModel::allow() {
  if (notifier_ == nullptr) return false;
  notifier_->requestPermission();
  Q_EMIT changed();
  return notifier_->permitted();
}

// The error is cleared first, so a successful store leaves it empty; only a failure emits changed
// from here.
void NotificationSettingsModel::store(const std::string& key, const SettingValue& value) {
  error_.clear();
  try {
    records_.append(settingSet(key, value));
  } catch (const std::exception& e) {
    error_ = alertSaveFailure(e);
    Q_EMIT changed();
  }
}

void NotificationSettingsModel::storeQuiet(const std::string& start, const std::string& end) {
  error_.clear();
  try {
    // Both ends in one transaction: a half-stored pair would move the quiet period.
    records_.appendAll({settingSet("quiet_hours_start", start), settingSet("quiet_hours_end", end)});
  } catch (const std::exception& e) {
    error_ = alertSaveFailure(e);
    Q_EMIT changed();
  }
}

}  // namespace vantory
