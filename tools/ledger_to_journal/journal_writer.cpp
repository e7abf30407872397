/*
 * Turns an account's export records into a plain-text journal for hledger or Beancount, then reads
 * balances back to check them. foldExport skips non-objects, repeated record ids and records that
 * validateRecord reports on, and applies the rest to an AccountState. liveTrades takes the trades
 * that are neither voided nor hidden, and each writer gives every one of them a two-posting
 * transaction against Equity:Trades. holdingOfAccount inverts accountName, so totalsFromCsv can
 * turn a bean-query CSV into per-holding totals. compareTotals then lists the holdings that differ
 * from totalsFromPositions by more than a tolerance.
 */
#include "journal_writer.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <set>
#include <stdexcept>
#include <unordered_set>

namespace vantory::journal {
namespace {

bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Only upper-case hex is accepted, matching what escapeName writes; lower-case digits make
// unescapeName fail.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Beancount's commodity names: an upper-case letter first, an upper-case letter or digit last, at
// most 24 characters, and only upper-case letters, digits and ' . _ - between.
bool beancountCommodity(std::string_view text) {
  // A one-character ticker such as "F" fails here and gets a TK name.
  if (text.size() < 2 || text.size() > 24) return false;
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!upper(text.front())) return false;
  if (!upper(text.back()) && !digit(text.back())) return false;
  for (const char c : text.substr(1, text.size() - 2)) {
    if (!upper(c) && !digit(c) && c != '\'' && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

// Only the shape YYYY-MM-DD is checked, not the ranges of month or day; any other text falls back
// to the epoch day.
std::string dateOf(std::string_view tradeTime) {
  const auto digits = [&](std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i) {
      if (tradeTime[i] < '0' || tradeTime[i] > '9') return false;
    }
    return true;
  };
  // The size test runs first, so the digits checks never read past the end.
  if (tradeTime.size() >= 10 && digits(0, 4) && tradeTime[4] == '-' && digits(5, 2) && tradeTime[7] == '-' &&
      digits(8, 2)) {
    return std::string(tradeTime.substr(0, 10));
  }
  return "1970-01-01";
}

// One CSV line split into fields (RFC 4180 quoting); `pos` moves past the line.
std::vector<std::string> csvFields(std::string_view text, std::size_t& pos) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  bool any = false;
  while (pos < text.size()) {
    const char c = text[pos++];
    any = true;
    if (quoted) {
      if (c == '"') {
        if (pos < text.size() && text[pos] == '"') {
          field += '"';
          ++pos;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      break;
    } else if (c != '\r') {
      field += c;
    }
  }
  // A blank line still yields one empty field, because reading its newline sets any: "a,b\n" gives
  // {"a","b"} and "\n" gives {""}.
  if (any) fields.push_back(std::move(field));
  return fields;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::vector<LiveTrade> liveTrades(const AccountState& state) {
  std::vector<LiveTrade> out;
  out.reserve(state.trades().size());
  for (const auto& entry : state.trades()) {
    const Trade& t = entry.value;
    if (t.voided || t.hidden) continue;
    out.push_back({std::string(t.portfolioId), std::string(t.ticker), dateOf(t.tradeTime), t.shares});
  }
  return out;
}

AccountState foldExport(const Json& records, Instant now) {
  AccountState state;
  std::unordered_set<std::string> seen;
  for (const Json& element : records) {
    if (!element.is_object()) continue;
    const auto id = element.find("record_id");
    // A record id counts as seen only after its record passes validation, so an invalid record
    // does not block a later valid one with the same id.
    if (id != element.end() && id->is_string() && seen.contains(id->get<std::string>())) continue;
    if (validateRecord(element, now)) continue;
    seen.insert(element.at("record_id").get<std::string>());
    state.apply(element);
  }
  return state;
}

// The output holds only letters, digits and dashes, so it can never contain the ':' that separates
// account components. For example, "a.b-c" becomes "a-2Eb--c".
std::string escapeName(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (isAsciiAlnum(c)) {
      out += c;
    } else if (c == '-') {
      out += "--";
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '-';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

// Inverts escapeName: "--" becomes '-' and "-XX" becomes that byte. A trailing dash, non-hex
// digits or lower-case hex give nullopt.
std::optional<std::string> unescapeName(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isAsciiAlnum(c)) {
      out += c;
      continue;
    }
    if (c != '-' || i + 1 >= text.size()) return std::nullopt;
    if (text[i + 1] == '-') {
      out += '-';
      ++i;
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexDigit(text[i + 1]);
    const int lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string accountName(std::string_view portfolioId, std::string_view ticker) {
  // The fixed P and T give each component a letter start, whatever the portfolio id or ticker
  // begins with.
  return "Assets:P" + escapeName(portfolioId) + ":T" + escapeName(ticker);
}

std::optional<std::pair<std::string, std::string>> holdingOfAccount(std::string_view account) {
  constexpr std::string_view prefix = "Assets:P";
  if (!account.starts_with(prefix)) return std::nullopt;
  account.remove_prefix(prefix.size());
  // An escaped portfolio cannot contain ':', so the first ":T" is always the separator.
  const auto colon = account.find(":T");
  if (colon == std::string_view::npos) return std::nullopt;
  auto portfolio = unescapeName(account.substr(0, colon));
  auto ticker = unescapeName(account.substr(colon + 2));
  if (!portfolio || !ticker) return std::nullopt;
  return std::pair{std::move(*portfolio), std::move(*ticker)};
}

// Tickers that are not valid commodity names are numbered in the order first met: the first
// becomes TK1, the next TK2, and a repeat reuses its name. Each writer starts a fresh map, so the
// numbering holds within one output.
std::string commodityName(const std::string& ticker, std::map<std::string, std::string>& others) {
  if (beancountCommodity(ticker)) return ticker;
  const auto [it, added] = others.try_emplace(ticker);
  if (added) it->second = "TK" + std::to_string(others.size());
  return it->second;
}

// Fixed notation writes a large double in full, e.g. 1e21 as twenty-two digits, which is why the
// buffer is big. A negative zero is written as "0".
std::string decimalText(double value) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) throw std::runtime_error("a share count cannot be written");
  std::string text(buffer, result.ptr);
  return text == "-0" ? "0" : text;
}

void writeHledger(std::ostream& out, const std::vector<LiveTrade>& trades) {
  std::map<std::string, std::string> others;
  for (const LiveTrade& t : trades) {
    // Quoted, as hledger needs for commodity names with digits, dots or dashes.
    out << t.date << " trade\n    " << accountName(t.portfolioId, t.ticker) << "  " << decimalText(t.shares)
        << " \"" << commodityName(t.ticker, others) << "\"\n    Equity:Trades\n\n";
  }
}

void writeBeancount(std::ostream& out, const std::vector<LiveTrade>& trades) {
  std::set<std::string> accounts;
  for (const LiveTrade& t : trades) accounts.insert(accountName(t.portfolioId, t.ticker));
  // Every account is opened on an early day before any trade, because Beancount rejects postings
  // to accounts that are not open; the set sorts the accounts and removes duplicates.
  out << "1900-01-01 open Equity:Trades\n";
  for (const std::string& account : accounts) out << "1900-01-01 open " << account << '\n';
  out << '\n';
  std::map<std::string, std::string> others;
  for (const LiveTrade& t : trades) {
    out << t.date << " * \"trade\"\n  " << accountName(t.portfolioId, t.ticker) << "  "
        << decimalText(t.shares) << ' ' << commodityName(t.ticker, others) << "\n  Equity:Trades\n\n";
  }
}

Totals totalsFromPositions(const Json& positions) {
  Totals totals;
  for (const auto& [portfolio, tickers] : positions.items()) {
    for (const auto& [ticker, position] : tickers.items()) {
      // The JSON is expected to map portfolio to ticker to an object with "shares"; at() throws
      // when that field is missing.
      totals[{portfolio, ticker}] = position.at("shares").get<double>();
    }
  }
  return totals;
}

Totals totalsFromCsv(std::string_view csv) {
  Totals totals;
  std::size_t pos = 0;
  std::size_t line = 0;
  while (pos < csv.size()) {
    const auto fields = csvFields(csv, pos);
    ++line;
    // A blank line, which csvFields returns as one empty field, is skipped.
    if (fields.empty() || (fields.size() == 1 && trimmed(fields[0]).empty())) continue;
    const std::string account = trimmed(fields[0]);
    const auto holding = holdingOfAccount(account);
    if (!holding) continue;  // the header, Equity:Trades, a total row
    if (fields.size() < 2) throw std::runtime_error("line " + std::to_string(line) + ": no balance");
    std::string balance = trimmed(fields[1]);
    // bean-query prints a sum with the display precision of its commodity (cut, not rounded); its
    // str() gives every digit, as Python writes a Decimal.
    constexpr std::string_view decimal = "Decimal('";
    // For example, Decimal('12.5') is reduced to 12.5.
    if (balance.starts_with(decimal) && balance.ends_with("')")) {
      balance = balance.substr(decimal.size(), balance.size() - decimal.size() - 2);
    }
    double amount = 0;
    const char* end = balance.data() + balance.size();
    const auto [ptr, ec] = std::from_chars(balance.data(), end, amount);
    // A space may follow the number, as in "12.5 ABC", where a commodity follows the amount. Rows
    // for the same holding add up.
    if (ec != std::errc() || (ptr != end && *ptr != ' ')) {
      throw std::runtime_error("line " + std::to_string(line) + ": cannot read the balance \"" + balance +
                               "\"");
    }
    totals[*holding] += amount;
  }
  return totals;
}

// The keys are the union of both maps, and a side without a holding counts as zero, so a holding
// missing on one side is reported once its value exceeds the tolerance. Differences come out
// sorted by portfolio, then ticker.
std::vector<std::string> compareTotals(const Totals& expected, const Totals& actual, double tolerance) {
  std::vector<std::string> differences;
  const auto at = [](const Totals& totals, const std::pair<std::string, std::string>& key) {
    const auto it = totals.find(key);
    return it == totals.end() ? 0.0 : it->second;
  };
  std::set<std::pair<std::string, std::string>> keys;
  for (const auto& [key, _] : expected) keys.insert(key);
  for (const auto& [key, _] : actual) keys.insert(key);
  for (const auto& key : keys) {
    const double want = at(expected, key);
    const double got = at(actual, key);
    if (std::fabs(want - got) > tolerance) {
      differences.push_back(key.first + " " + key.second + ": expected " + decimalText(want) + ", got " +
                            decimalText(got));
    }
  }
  return differences;
}

}  // namespace vantory::journal
