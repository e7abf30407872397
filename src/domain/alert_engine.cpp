/*
 * runCheck computes one check as a pure function of its input. Price alerts are handled first:
 * each is compared against the side stored by the last check through shouldFire. Then the day's
 * move and insight items are gathered, held back in quiet hours, limited by the daily cap, and
 * sent as one note or merged into a single summary. Keys for moves, insights and summaries carry
 * the day, so the known log keys stop a repeat within a day.
 */
#include "domain/alert_engine.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vantory {

std::string alertNoteKey(const std::string& alertId, Instant now) {
  // The key's instant is written with milliseconds whatever the clock's resolution.
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(now);
  // Flooring, not rounding: an instant at .1239 seconds is written as .123.
  return "alert:" + alertId + ":" + isoUtc(std::chrono::time_point_cast<std::chrono::microseconds>(ms));
}

CheckResult runCheck(const CheckInput& input) {
  CheckResult result;
  const std::string day = dayKey(input.now);
  // Keys already logged today; a move or insight whose key is here is not offered again.
  std::set<std::string> known;
  for (const LogEntry& e : input.log) known.insert(e.key);

  // Price alerts.
  for (const auto& entry : input.state.alerts()) {
    const Alert& alert = entry.value;
    const auto price = input.prices.find(alert.ticker);
    if (price == input.prices.end()) continue;
    const PriceNow& p = price->second;
    // Such an alert gets no entry in result.sides, so whatever side it had stored is not refreshed
    // by this check.
    if (p.currency != alert.currency || p.state == PriceState::closed) continue;
    const bool above = alert.condition == "above";
    const Side side =
        (above ? p.price >= alert.price : p.price <= alert.price) ? Side::inside : Side::outside;
    // Recorded even when shouldFire refuses, so the next check compares against today's side.
    result.sides[entry.key()] = side;
    const auto stored = input.sides.find(entry.key());
    const std::optional<Side> previous =
        stored != input.sides.end() ? std::optional(stored->second) : std::nullopt;
    if (!shouldFire(alert, input.now.utc, side, previous)) continue;
    Note note;
    note.kind = NoteKind::priceAlert;
    note.key = alertNoteKey(entry.key(), input.now.utc);
    note.ticker = alert.ticker;
    note.price = p.price;
    note.currency = p.currency;
    note.condition = alert.condition;
    note.target = alert.price;
    // Price-alert entries do not count toward the daily cap.
    result.log.push_back({note.key, "alert", alert.ticker, false, day});
    result.notes.push_back(std::move(note));
    result.fired.push_back({entry.key(), p.price});
  }

  const Thresholds thresholds = thresholdsOf(sensitivityOf(input.state.settings()));

  // Big moves of watched symbols, not yet notified today.
  std::vector<std::pair<std::string, double>> candidates;
  for (const auto& entry : input.state.tracked()) {
    if (!entry.value.alertOnMoves) continue;
    const auto price = input.prices.find(entry.key());
    if (price == input.prices.end() || price->second.state == PriceState::closed) continue;
    const double pct = price->second.pct;
    if (reaches(pct, thresholds.move) && !known.contains("move:" + entry.key() + ":" + day))
      candidates.emplace_back(entry.key(), pct);
  }
  // Largest absolute change first, ties keeping tracked order: changes -5, 3, 5 come out as -5, 5,
  // 3.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return std::fabs(a.second) > std::fabs(b.second); });

  const SettingValue* insights = input.state.settings().find("notify_insights");
  // Insights stay off unless the setting is stored as the boolean true.
  const bool insightsOn =
      insights != nullptr && std::holds_alternative<bool>(*insights) && std::get<bool>(*insights);
  const std::string insightKey = "insight:" + day;
  bool insightDue = insightsOn && input.portfolioPct && reaches(*input.portfolioPct, thresholds.insight) &&
                    !known.contains(insightKey);

  if (candidates.empty() && !insightDue) return result;
  const auto [start, end] = quietHoursOf(input.state.settings());
  // Nothing is logged in quiet hours, so a later check outside them still delivers the same items.
  if (inQuietHours(start, end, input.now.hour * 60 + input.now.minute)) return result;

  long counted =
      std::count_if(input.log.begin(), input.log.end(), [](const LogEntry& e) { return e.counts; });
  // Price alerts already in the result are returned either way.
  if (counted >= kDailyNoteCap) {
    // The cap is reached: only a falling portfolio is still worth a word.
    candidates.clear();
    // With the cap reached, a due insight for a portfolio at -2% still goes out; at +2% nothing
    // more does.
    if (!(insightDue && *input.portfolioPct < 0)) return result;
  }

  auto insightNote = [&] {
    Note note;
    note.kind = NoteKind::insight;
    note.key = insightKey;
    note.pct = input.portfolioPct;
    result.log.push_back({insightKey, "insight", std::nullopt, true, day});
    result.notes.push_back(std::move(note));
  };

  // A single item gets a note of its own; two or more become one summary below.
  const std::size_t items = candidates.size() + (insightDue ? 1 : 0);
  if (items == 1) {
    if (insightDue) {
      insightNote();
    } else {
      const auto& [symbol, pct] = candidates.front();
      Note note;
      note.kind = NoteKind::move;
      note.key = "move:" + symbol + ":" + day;
      note.ticker = symbol;
      note.pct = pct;
      result.log.push_back({note.key, "move", symbol, true, day});
      result.notes.push_back(std::move(note));
    }
    return result;
  }

  // Several items: one summary that uses one unit of the cap and marks each item done for the day.
  Note note;
  note.kind = NoteKind::summary;
  // Holding the count of capped entries, the key differs for each summary of one day: with two
  // counted entries it ends in ":2".
  note.key = "summary:" + day + ":" + std::to_string(counted);
  if (insightDue) note.pct = input.portfolioPct;
  note.moves = candidates;
  result.log.push_back({note.key, "summary", std::nullopt, true, day});
  // These entries count false, so only the summary uses a unit of the cap.
  if (insightDue) result.log.push_back({insightKey, "insight", std::nullopt, false, day});
  for (const auto& [symbol, pct] : candidates)
    result.log.push_back({"move:" + symbol + ":" + day, "move", symbol, false, day});
  result.notes.push_back(std::move(note));
  return result;
}

}  // namespace vantory
