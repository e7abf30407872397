#pragma once

// Runs the alert rules against live data and carries out what they decide: "alert.fired" records,
// the stored alert sides and notification log, and the desktop notifications. One check at a time:
// a caller that comes while a check runs gets that check's result.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/services/notification_texts.h"
#include "domain/alert_engine.h"

namespace vantory {

class AppDatabase;
class Clock;
class LocalNotifier;
class MarketData;
class RecordRepository;
struct Quote;
enum class MarketState;

// What a note says and opens.
struct NoteText {
  QString title;
  QString body;
  QString payload;
};

// `symbolFor` names a ticker as the views do.
NoteText noteText(const NotificationTexts& texts, const Note& note,
                  const std::function<QString(const std::string&)>& symbolFor);

class AlertChecker : public QObject {
  Q_OBJECT

 public:
  // How long a foreground heartbeat keeps background checks away.
  static constexpr qint64 kForegroundSecs = 120;
  // Quotes older than this take no part in a check.
  static constexpr qint64 kFreshQuoteSecs = 180;
  static constexpr qint64 kLogKeepSecs = 7 * 24 * 3600;
  // Alerts the server fired while this device was away are shown only this fresh.
  static constexpr qint64 kServerFiredSecs = 6 * 3600;

  AlertChecker(AppDatabase& database, RecordRepository& records, MarketData& market, LocalNotifier& notifier,
               const Clock& clock, NotificationTextsSource texts, QObject* parent = nullptr);
  ~AlertChecker() override;

  // Nothing in the background while the foreground application checks.
  QCoro::Task<std::optional<CheckResult>> check(bool background = false);
  // Marks the foreground application as the one checking.
  void heartbeat();
  // Shows alerts the server fired, from the bodies of records a sync pass just stored. Throws on a
  // body that is not JSON.
  QCoro::Task<void> notifyServerFired(std::vector<std::string> bodies);

 private:
  class Run;
  // One check, step by step: stand down for the foreground, fetch quotes (and rates for the
  // insight), decide, then record, store and notify what was decided.
  QCoro::Task<std::optional<CheckResult>> runOnce(bool background);
  [[nodiscard]] bool foregroundChecks() const;
  [[nodiscard]] MarketState marketState(const std::string& symbol, const QDateTime& now) const;
  void appendFired(const std::vector<FiredAlert>& fired, const LocalNow& now);
  void storeOutcome(const CheckResult& result, const QDateTime& now);
  QCoro::Task<void> showNotes(std::vector<Note> notes);
  QCoro::Task<std::optional<double>> portfolioDayPct(std::vector<std::pair<std::string, double>> holdings,
                                                     std::map<std::string, Quote> quotes,
                                                     std::shared_ptr<const AccountState> state);
  QString symbolFor(const std::string& ticker) const;

  AppDatabase& database_;
  RecordRepository& records_;
  MarketData& market_;
  LocalNotifier& notifier_;
  const Clock& clock_;
  NotificationTextsSource texts_;
  std::shared_ptr<Run> running_;
};

// The pure steps of a check; the rules themselves are runCheck's.

// Symbol → total shares over every portfolio's open positions, in first-seen order.
std::vector<std::pair<std::string, double>> holdingsOf(const AccountState& state);

// The symbols a check needs prices of, each once: armed alerts' tickers, symbols watched for moves,
// then `holdings`.
std::vector<std::string> symbolsToQuote(const AccountState& state,
                                        const std::vector<std::pair<std::string, double>>& holdings);

// The quotes that take part in a check at `now`: none older than kFreshQuoteSecs.
std::map<std::string, Quote> freshQuotes(std::map<std::string, Quote> quotes, const QDateTime& now);

// The prices the rules see; `marketState` tells the state of a symbol's market at the check's time.
std::map<std::string, PriceNow> pricesNow(const std::map<std::string, Quote>& quotes,
                                          const std::function<MarketState(const std::string&)>& marketState);

// The moment of `t` as the rules see it: the instant and the wall clock of `t`'s own zone.
LocalNow localNow(const QDateTime& t);

}  // namespace vantory
