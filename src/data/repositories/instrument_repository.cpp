/*
 * Keeps instrument metadata in a map by ticker. load fills the map from the instruments table, and
 * putAll updates memory first and then upserts every given instrument in one database transaction.
 * Asset kinds are stored by name through a fixed table, and the facts map is stored as the text of
 * a JSON object.
 */
#include "data/repositories/instrument_repository.h"

#include <QDebug>

#include "domain/json_depth.h"
#include "domain/records.h"

namespace vantory {
namespace {

// The table is used both ways: a kind not listed writes as "stock", and a name not listed reads
// back as stock.
constexpr std::pair<AssetKind, std::string_view> kKindNames[] = {
    {AssetKind::stock, "stock"},
    {AssetKind::fund, "fund"},
    {AssetKind::commodity, "commodity"},
    {AssetKind::future, "future"},
    {AssetKind::marketIndex, "marketIndex"},
    {AssetKind::currency, "currency"},
};

std::map<std::string, std::string> decodeFacts(const std::string& text) {
  std::map<std::string, std::string> facts;
  // Text that does not parse to a JSON object gives an empty map.
  const Json json = parseJsonWithin<Json>(text, false);
  if (!json.is_object()) return facts;
  for (const auto& [key, value] : json.items())
    facts[key] = value.is_string() ? value.get<std::string>() : value.dump();
  return facts;
}

}  // namespace

std::string_view assetKindName(AssetKind kind) {
  for (const auto& [k, name] : kKindNames) {
    if (k == kind) return name;
  }
  return "stock";
}

AssetKind assetKindFromName(std::string_view name) {
  for (const auto& [k, n] : kKindNames) {
    if (n == name) return k;
  }
  return AssetKind::stock;
}

void InstrumentRepository::load() {
  // Cleared first so that instruments no longer in the table do not stay in memory.
  byTicker_.clear();
  SQLite::Statement select(
      db_.db(), "SELECT ticker, symbol, name, kind, exchange, currency, about, facts FROM instruments");
  while (select.executeStep()) {
    Instrument i;
    i.ticker = select.getColumn(0).getString();
    i.symbol = select.getColumn(1).getString();
    i.name = select.getColumn(2).getString();
    i.kind = assetKindFromName(select.getColumn(3).getString());
    i.exchange = select.getColumn(4).getString();
    i.currency = select.getColumn(5).getString();
    // A NULL about stays absent instead of becoming an empty string.
    if (!select.getColumn(6).isNull()) i.about = select.getColumn(6).getString();
    i.facts = decodeFacts(select.getColumn(7).getString());
    byTicker_[i.ticker] = std::move(i);
  }
}

std::optional<Instrument> InstrumentRepository::get(const std::string& ticker) const {
  const auto it = byTicker_.find(ticker);
  if (it == byTicker_.end()) return std::nullopt;
  return it->second;
}

void InstrumentRepository::putAll(const std::vector<Instrument>& instruments) {
  // Memory holds the new values before the transaction starts.
  for (const auto& i : instruments) byTicker_[i.ticker] = i;
  // One timestamp for the whole batch, so every row written here gets the same updated_at.
  const auto updatedAt = clock_.now().toSecsSinceEpoch();
  db_.transaction([&] {
    SQLite::Statement upsert(db_.db(),
                             "INSERT OR REPLACE INTO instruments"
                             " (ticker, symbol, name, kind, exchange, currency, about, facts, updated_at)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto& i : instruments) {
      // The prepared statement is reset between rows so that it can be bound and executed again.
      upsert.reset();
      upsert.bind(1, i.ticker);
      upsert.bind(2, i.symbol);
      upsert.bind(3, i.name);
      upsert.bind(4, std::string(assetKindName(i.kind)));
      upsert.bind(5, i.exchange);
      upsert.bind(6, i.currency);
      if (i.about) {
        upsert.bind(7, *i.about);
      } else {
        // Binding without a value writes NULL, which load reads back as an absent about.
        upsert.bind(7);
      }
      Json facts = Json::object();
      for (const auto& [k, v] : i.facts) facts[k] = v;
      upsert.bind(8, facts.dump());
      upsert.bind(9, static_cast<std::int64_t>(updatedAt));
      upsert.exec();
    }
  });
}

}  // namespace vantory
