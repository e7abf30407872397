/*
 * Reads a broker export's CSV rows into trades. It parses numbers in either decimal convention,
 * dates in ISO or day.month.year form, and ISINs with their check digit, and it works out buy or
 * sell from side words or from a signed quantity. readTrades first guesses the file's decimal mark
 * once over all rows with decimalMarkOf. It then sorts each row through readRow into a trade, a
 * skipped transaction or a problem, and finally spreads trades that share a date without a time
 * over the seconds after noon. previewRows reruns readTrades to get those spread times, then reads
 * the first rows again so it can show every kind.
 */
#include "data/broker_import/broker_rows.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "data/broker_import/import_text.h"
#include "data/storage/clock.h"
#include "domain/ids.h"

namespace vantory::broker {

namespace {

// Counts an ordinary space, a no-break space and a narrow no-break space as thousands separators.
bool isGroupSpace(QChar c) {
  return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// Digits split by `mark` into groups: the first of 1 to 3 digits, every later one of exactly 3.
bool groupedByThree(const QString& digits, QChar mark) {
  // "1 234 567" split on a space gives "1", "234" and "567", which passes. "12 34" fails. Text
  // without the mark passes.
  const QStringList groups = digits.split(mark);
  if (groups.size() < 2) return true;
  if (groups.front().isEmpty() || groups.front().size() > 3) return false;
  for (qsizetype i = 1; i < groups.size(); ++i) {
    if (groups[i].size() != 3) return false;
  }
  return true;
}

bool allDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (const QChar c : s) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// ISO 6166: two letters, nine letters or digits, and a check digit over the letters read as numbers.
bool validIsin(const QString& isin) {
  // Letters become two-digit numbers (A is 10, so "A" becomes "10"), and the resulting digit
  // string must pass a Luhn check.
  static const QRegularExpression shape(QStringLiteral("^[A-Z]{2}[A-Z0-9]{9}[0-9]$"));
  if (!shape.match(isin).hasMatch()) return false;
  QString digits;
  for (const QChar c : isin) {
    if (c.isDigit()) {
      digits += c;
    } else {
      digits += QString::number(c.unicode() - u'A' + 10);
    }
  }
  int sum = 0;
  bool twice = false;
  // Goes from the rightmost digit, the check digit, which is not doubled. Every second digit after
  // it is doubled, and a result over 9 loses 9 (7 becomes 14, then 5).
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    int d = digits.at(i).unicode() - u'0';
    if (twice) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

// An unmapped column, or one beyond the row's end, reads as empty text.
QString field(const CsvRow& row, const std::optional<int>& index) {
  if (!index || *index < 0 || static_cast<std::size_t>(*index) >= row.fields.size()) return {};
  return row.fields[static_cast<std::size_t>(*index)].trimmed();
}

struct RowOutcome {
  PreviewRow::Kind kind = PreviewRow::Kind::problem;
  TradeRow trade;
  QString reason;
};

RowOutcome problem(QString reason) {
  return {PreviewRow::Kind::problem, {}, std::move(reason)};
}

RowOutcome readRow(const CsvTable& table, const CsvRow& row, const ColumnMap& map, const SideWords& words,
                   const ReadOptions& options, QChar mark) {
  // Extra fields past the header are allowed only when they are blank, as trailing separators
  // leave them.
  const std::size_t width = table.header.size();
  if (row.fields.size() > width) {
    for (std::size_t i = width; i < row.fields.size(); ++i) {
      if (!row.fields[i].trimmed().isEmpty()) {
        return problem(
            importText("the row has %1 fields where the header has %2").arg(row.fields.size()).arg(width));
      }
    }
  }
  // A row too short to reach a mapped column that the header has is a problem. A mapped index past
  // the header itself is not caught here and simply reads as empty.
  for (const auto& [column, index] : map.entries()) {
    if (static_cast<std::size_t>(index) >= row.fields.size() && index < static_cast<int>(width)) {
      return problem(
          importText("the row has %1 fields where the header has %2").arg(row.fields.size()).arg(width));
    }
  }

  TradeRow t;
  t.line = row.line;

  // Buy, sell, or a transaction of another kind.
  int sign = 0;
  // The side word comes from the side column, or from the type column when there is no side
  // column. The type word falls back to the side word.
  const bool hasSide = map.has(Column::side) || map.has(Column::type);
  if (hasSide) {
    const QString sideWord =
        field(row, map.has(Column::side) ? map.index(Column::side) : map.index(Column::type));
    const QString typeWord = map.has(Column::type) ? field(row, map.index(Column::type)) : sideWord;
    // Only the side word decides buy or sell. When both words are blank the row is a problem; any
    // other word marks a skipped row, counted under the type word when there is one.
    if (words.isBuy(sideWord)) {
      sign = 1;
    } else if (words.isSell(sideWord)) {
      sign = -1;
    } else if (sideWord.isEmpty() && typeWord.isEmpty()) {
      return problem(importText("the row has no transaction type"));
    } else {
      return {PreviewRow::Kind::skipped, {}, typeWord.isEmpty() ? sideWord : typeWord};
    }
    t.typeText = sideWord;
  }

  const QString dateText = field(row, map.index(Column::date));
  if (dateText.isEmpty()) return problem(importText("the row has no date"));
  const auto when = parseTradeTime(dateText, options.zone);
  if (!when) return problem(importText("\"%1\" is not a date").arg(dateText));
  // rowTime keeps this instant even after orderWithinDays moves time.
  t.time = QString::fromStdString(isoUtc(Clock::toInstant(*when)));
  t.rowTime = t.time;

  // The quantity's sign decides the side only when neither a side nor a type column is mapped;
  // otherwise the sign is dropped by the absolute value below.
  const bool signedOnly = !hasSide;
  // The plain quantity column is preferred when both are mapped.
  const QString quantityText =
      field(row, map.has(Column::quantity) ? map.index(Column::quantity) : map.index(Column::signedQuantity));
  if (quantityText.isEmpty()) return problem(importText("the row has no quantity"));
  const auto quantity = parseNumber(quantityText, mark);
  if (!quantity) return problem(importText("the quantity \"%1\" is not a number").arg(quantityText));
  // Zero is refused before the fee is divided by the share count further down.
  if (std::abs(*quantity) < 1e-9) return problem(importText("the quantity is 0"));
  if (signedOnly) {
    sign = *quantity > 0 ? 1 : -1;
    t.typeText = sign > 0 ? QStringLiteral("+") : QStringLiteral("-");
  }
  const double shares = std::abs(*quantity);

  const QString priceText = field(row, map.index(Column::price));
  if (priceText.isEmpty()) return problem(importText("the row has no price"));
  const auto price = parseNumber(priceText, mark);
  if (!price) return problem(importText("the price \"%1\" is not a number").arg(priceText));
  // A price must be above zero; a negative price is refused rather than flipped.
  if (*price <= 0) return problem(importText("the price %1 is not above 0").arg(priceText));
  t.rawPrice = *price;

  double fee = 0;
  const QString feeText = field(row, map.index(Column::fee));
  if (!feeText.isEmpty()) {
    const auto parsed = parseNumber(feeText, mark);
    if (!parsed) return problem(importText("the fee \"%1\" is not a number").arg(feeText));
    fee = std::abs(*parsed);  // brokers write it with either sign; it is always a cost
  }
  t.fee = fee;

  // Upper-cased, so "sek" is accepted as "SEK". An empty currency is allowed and filled from the
  // instrument at import.
  t.currency = field(row, map.index(Column::currency)).toUpper();
  static const QRegularExpression currencyShape(QStringLiteral("^[A-Z]{3}$"));
  if (!t.currency.isEmpty() && !currencyShape.match(t.currency).hasMatch()) {
    return problem(importText("\"%1\" is not a currency code").arg(t.currency));
  }

  // Spaces are removed before the check, so a spaced ISIN is accepted.
  t.isin = field(row, map.index(Column::isin)).toUpper().remove(u' ');
  if (!t.isin.isEmpty() && !validIsin(t.isin))
    return problem(importText("\"%1\" is not a valid ISIN").arg(t.isin));
  t.symbol = field(row, map.index(Column::symbol)).toUpper();
  t.name = field(row, map.index(Column::name)).simplified();
  // At least one of ISIN, symbol or name must be given to identify the instrument.
  if (t.isin.isEmpty() && t.symbol.isEmpty() && t.name.isEmpty()) {
    return problem(importText("the row names no instrument"));
  }
  t.account = field(row, map.index(Column::account)).simplified();
  t.rowId = field(row, map.index(Column::rowId));

  // Average cost: the brokerage raises what a purchase cost and lowers what a sale brought.
  const double perShare = fee / shares;
  t.price = sign > 0 ? *price + perShare : *price - perShare;
  if (t.price <= 0) return problem(importText("the fee is larger than the sale"));
  // Shares carry the sign: positive for a buy, negative for a sale.
  t.shares = sign * shares;
  return {PreviewRow::Kind::trade, std::move(t), {}};
}

}  // namespace

// The ISIN is preferred, then the symbol, then the case-folded name, so names differing only in
// case share one key.
QString TradeRow::instrumentKey() const {
  if (!isin.isEmpty()) return u"isin:" + isin;
  if (!symbol.isEmpty()) return u"symbol:" + symbol;
  return u"name:" + name.toCaseFolded();
}

// Accepts a leading "-", a minus sign (U+2212) or "+", or a trailing "-" as in "12,5-". Only one
// sign is taken.
std::optional<double> parseNumber(const QString& text, QChar decimalMark) {
  QString s = text.trimmed();
  bool negative = false;
  if (s.startsWith(u'-') || s.startsWith(QChar(0x2212))) {
    negative = true;
    s = s.mid(1).trimmed();
  } else if (s.startsWith(u'+')) {
    s = s.mid(1).trimmed();
  } else if (s.endsWith(u'-')) {
    negative = true;
    s.chop(1);
    s = s.trimmed();
  }
  if (s.isEmpty()) return std::nullopt;

  // Spaces group thousands; they may stand only between digits.
  QString compact;
  bool spaced = false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (isGroupSpace(c)) {
      if (i == 0 || i + 1 >= s.size() || !s.at(i - 1).isDigit() || !s.at(i + 1).isDigit())
        return std::nullopt;
      compact += u' ';
      spaced = true;
      continue;
    }
    // Non-ASCII digits are refused even where isDigit accepts them.
    if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u',') return std::nullopt;
    compact += c;
  }

  const qsizetype lastDot = compact.lastIndexOf(u'.');
  const qsizetype lastComma = compact.lastIndexOf(u',');
  QString whole = compact;
  QString fraction;
  QChar grouping;
  // "1.234,56" has its comma last, so the comma is the decimal mark and the dot groups, giving
  // 1234.56. When the file's mark is the grouping one here, the text is refused.
  if (lastDot >= 0 && lastComma >= 0) {
    // Both marks: the later one is the decimal mark, the other groups thousands.
    const qsizetype decimal = std::max(lastDot, lastComma);
    grouping = decimal == lastDot ? u',' : u'.';
    if (!decimalMark.isNull() && grouping == decimalMark) return std::nullopt;
    whole = compact.left(decimal);
    fraction = compact.mid(decimal + 1);
  } else if (lastDot >= 0 || lastComma >= 0) {
    // In a file whose mark is the dot, a lone comma groups: "1,234" is 1234. With no known file
    // mark, or the same mark, one occurrence is decimal. Repeated with no known file mark, it
    // groups, as in "1,234,567".
    const QChar mark = lastDot >= 0 ? u'.' : u',';
    if (!decimalMark.isNull() && mark != decimalMark) {
      grouping = mark;
    } else if (compact.count(mark) == 1) {
      // One mark alone is the decimal mark: "12,5" and "12.5" both mean twelve and a half.
      whole = compact.left(compact.indexOf(mark));
      fraction = compact.mid(compact.indexOf(mark) + 1);
    } else if (mark == decimalMark) {
      return std::nullopt;  // the file's decimal mark cannot appear twice
    } else {
      grouping = mark;
    }
  }
  // "1 234,5" has the comma as decimal and spaces as grouping, giving 1234.5. Spaces together with
  // another grouping mark are refused.
  if (spaced) {
    if (!grouping.isNull()) return std::nullopt;  // spaces and a second grouping mark
    grouping = u' ';
  }
  if (!grouping.isNull() && !groupedByThree(whole, grouping)) return std::nullopt;
  if (!grouping.isNull()) whole.remove(grouping);
  // A bare fraction such as ",5" reads as 0.5.
  if (whole.isEmpty()) whole = QStringLiteral("0");
  if (!allDigits(whole) || (!fraction.isEmpty() && !allDigits(fraction))) return std::nullopt;
  // A trailing mark with no digits after it, as in "12.", is refused.
  if (fraction.isEmpty() && (compact.endsWith(u'.') || compact.endsWith(u','))) return std::nullopt;
  bool ok = false;
  const QString plain = whole + u'.' + (fraction.isEmpty() ? QStringLiteral("0") : fraction);
  const double value = plain.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// With a zone, an ISO time is an exact instant converted to UTC. Otherwise the date and time are
// read in `zone`. A date without a time becomes noon, which keeps its calendar day in UTC for
// zones less than twelve hours away. Fractional seconds count only when a zone is given.
std::optional<QDateTime> parseTradeTime(const QString& text, const QTimeZone& zone) {
  static const QRegularExpression iso(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(\.\d{1,6})?)?(Z|[+-]\d{2}:?\d{2})?)?$)"));
  static const QRegularExpression dotted(
      QStringLiteral(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$)"));
  const QString s = text.trimmed();
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 12;
  int minute = 0;
  int second = 0;
  bool hasTime = false;
  if (const auto m = iso.match(s); m.hasMatch()) {
    if (m.capturedLength(8) > 0) {
      // A zone is given: the instant is exact.
      const auto instant = parseIsoInstant(s.toStdString());
      if (!instant) return std::nullopt;
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(instant->time_since_epoch()).count();
      return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    }
    year = m.captured(1).toInt();
    month = m.captured(2).toInt();
    day = m.captured(3).toInt();
    hasTime = m.capturedLength(4) > 0;
    if (hasTime) {
      hour = m.captured(4).toInt();
      minute = m.captured(5).toInt();
      second = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
    }
  } else if (const auto d = dotted.match(s); d.hasMatch()) {
    day = d.captured(1).toInt();
    month = d.captured(2).toInt();
    year = d.captured(3).toInt();
    hasTime = d.capturedLength(4) > 0;
    if (hasTime) {
      hour = d.captured(4).toInt();
      minute = d.captured(5).toInt();
      second = d.capturedLength(6) > 0 ? d.captured(6).toInt() : 0;
    }
  } else {
    return std::nullopt;
  }
  // Impossible values, such as a 31st of February or hour 25, are refused here.
  const QDate date(year, month, day);
  const QTime time(hour, minute, second);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  QDateTime at(date, time, zone);
  if (!at.isValid()) return std::nullopt;
  return at;
}

// Votes across the numeric columns of every row. When both marks appear, the later one votes. A
// repeated single mark votes for the other mark, and a single mark votes for itself unless exactly
// three digits follow, as in "1,234", which is ambiguous and casts no vote. A tie returns no mark,
// and parseNumber then decides each value alone.
QChar decimalMarkOf(const CsvTable& table, const ColumnMap& map) {
  int commas = 0;
  int dots = 0;
  for (const CsvRow& row : table.rows) {
    for (const Column column :
         {Column::quantity, Column::signedQuantity, Column::price, Column::fee, Column::amount}) {
      const QString text = field(row, map.index(column));
      const qsizetype dot = text.lastIndexOf(u'.');
      const qsizetype comma = text.lastIndexOf(u',');
      if (dot >= 0 && comma >= 0) {
        (dot > comma ? dots : commas)++;
      } else if (dot >= 0 || comma >= 0) {
        const QChar mark = dot >= 0 ? u'.' : u',';
        const qsizetype at = std::max(dot, comma);
        if (text.count(mark) > 1) {
          // Repeated, it groups: the decimal mark is the other one.
          (mark == u'.' ? commas : dots)++;
        } else if (text.size() - at - 1 != 3) {
          (mark == u'.' ? dots : commas)++;
        }
      }
    }
  }
  if (commas == dots) return {};
  return commas > dots ? QChar(u',') : QChar(u'.');
}

namespace {

// Spreads the trades of each day that has no time over the seconds after noon, in the order they
// happened: the file's order, or its reverse when the file lists the newest first (as Avanza does).
// Without this they would share one instant and be walked in the order of their ids.
void orderWithinDays(std::vector<TradeRow>& trades, const CsvTable& table, const ColumnMap& map) {
  std::map<int, const CsvRow*> rowAt;
  for (const CsvRow& row : table.rows) rowAt.emplace(row.line, &row);
  // A date field with no ':' means the row gave no time, so its time is noon and may be spread.
  const auto dateAlone = [&](const TradeRow& t) {
    const auto it = rowAt.find(t.line);
    return it != rowAt.end() && !field(*it->second, map.index(Column::date)).contains(u':');
  };
  bool rising = false;
  bool falling = false;
  // The file counts as newest first only if some neighbouring times fall and none rise. A file of
  // one day only leaves both flags false and is read in file order.
  for (std::size_t i = 1; i < trades.size(); ++i) {
    if (trades[i].rowTime > trades[i - 1].rowTime) rising = true;
    if (trades[i].rowTime < trades[i - 1].rowTime) falling = true;
  }
  const bool newestFirst = falling && !rising;
  // Keyed by rowTime, which for a date alone is that day's noon, so trades of one day gather
  // together.
  std::map<QString, std::vector<std::size_t>> byDay;
  for (std::size_t i = 0; i < trades.size(); ++i) {
    if (dateAlone(trades[i])) byDay[trades[i].rowTime].push_back(i);
  }
  for (auto& [day, indices] : byDay) {
    if (indices.size() < 2) continue;
    if (newestFirst) std::reverse(indices.begin(), indices.end());
    const auto noon = parseIsoInstant(day.toStdString());
    if (!noon) continue;
    // Three trades of one day get noon, noon plus one second and noon plus two seconds, in file
    // order or reversed.
    for (std::size_t k = 0; k < indices.size(); ++k) {
      trades[indices[k]].time =
          QString::fromStdString(isoUtc(*noon + std::chrono::seconds(static_cast<std::int64_t>(k))));
    }
  }
}

}  // namespace

TradeReading readTrades(const CsvTable& table, const ColumnMap& map, const SideWords& words,
                        const ReadOptions& options) {
  TradeReading out;
  // Computed once over the whole table, so every row is parsed with the same convention.
  const QChar mark = decimalMarkOf(table, map);
  for (const CsvRow& row : table.rows) {
    RowOutcome r = readRow(table, row, map, words, options, mark);
    switch (r.kind) {
      case PreviewRow::Kind::trade:
        out.trades.push_back(std::move(r.trade));
        break;
      case PreviewRow::Kind::skipped: {
        // A linear search keeps the skipped types in order of first appearance, each with its
        // count.
        auto it = std::find_if(out.skippedByType.begin(), out.skippedByType.end(),
                               [&](const auto& entry) { return entry.first == r.reason; });
        if (it == out.skippedByType.end()) {
          out.skippedByType.emplace_back(r.reason, 1);
        } else {
          ++it->second;
        }
        break;
      }
      case PreviewRow::Kind::problem:
        out.problems.push_back(RowProblem{row.line, std::move(r.reason)});
        break;
    }
  }
  // Runs after every row has been read, because a file's direction and its days depend on all the
  // trades.
  orderWithinDays(out.trades, table, map);
  return out;
}

std::vector<PreviewRow> previewRows(const CsvTable& table, const ColumnMap& map, const SideWords& words,
                                    int count, const ReadOptions& options) {
  std::vector<PreviewRow> out;
  // The times of a day's trades depend on the whole file.
  std::map<int, QString> times;
  // Times come from the full read, because spreading a day's trades depends on rows beyond the
  // preview.
  for (const TradeRow& t : readTrades(table, map, words, options).trades) times[t.line] = t.time;
  const QChar mark = decimalMarkOf(table, map);
  for (const CsvRow& row : table.rows) {
    // `count` limits preview rows of every kind, not just trades.
    if (static_cast<int>(out.size()) >= count) break;
    RowOutcome r = readRow(table, row, map, words, options, mark);
    PreviewRow p;
    p.line = row.line;
    p.kind = r.kind;
    if (r.kind == PreviewRow::Kind::trade) {
      r.trade.time = times[row.line];
      p.trade = std::move(r.trade);
    } else {
      p.reason = std::move(r.reason);
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace vantory::broker
