#pragma once

// A cache of instrument metadata by ticker, so that names and currencies are known without asking
// the quote service again. Kept in memory and written through to `instruments`.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/storage/clock.h"
#include "data/storage/database.h"

namespace vantory {

enum class AssetKind { stock, fund, commodity, future, marketIndex, currency };

std::string_view assetKindName(AssetKind kind);
// The kind named `name`; stock when no kind has that name.
AssetKind assetKindFromName(std::string_view name);

struct Instrument {
  std::string ticker;  // as used in records and quotes
  std::string symbol;  // as displayed
  std::string name;
  AssetKind kind = AssetKind::stock;
  std::string exchange;  // "" when unknown
  std::string currency;  // "" when unknown
  std::optional<std::string> about;
  std::map<std::string, std::string> facts;
  std::optional<std::string> exchDisp;  // from search results; not stored

  friend bool operator==(const Instrument&, const Instrument&) = default;
};

class InstrumentRepository {
 public:
  InstrumentRepository(AppDatabase& database, const Clock& clock) : db_(database), clock_(clock) {}

  void load();
  [[nodiscard]] std::optional<Instrument> get(const std::string& ticker) const;
  [[nodiscard]] const std::map<std::string, Instrument>& all() const { return byTicker_; }
  // Replaces each in memory at once, then writes them in one batch with one `updated_at`.
  void putAll(const std::vector<Instrument>& instruments);
  void put(const Instrument& instrument) { putAll({instrument}); }

 private:
  AppDatabase& db_;
  const Clock& clock_;
  std::map<std::string, Instrument> byTicker_;
};

}  // namespace vantory
