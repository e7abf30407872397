/*
 * Keeps preferences in a map that load fills from the prefs table; get reads only the map, while
 * set and remove change the map and then write the same change to the table.
 */
#include "data/repositories/prefs_repository.h"

namespace vantory {

void PrefsRepository::load() {
  // Clearing first drops any key removed from the table since the last load.
  values_.clear();
  SQLite::Statement select(db_.db(), "SELECT key, value FROM prefs");
  while (select.executeStep()) values_[select.getColumn(0).getString()] = select.getColumn(1).getString();
}

std::optional<std::string> PrefsRepository::get(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void PrefsRepository::set(const std::string& key, const std::string& value) {
  values_[key] = value;
  SQLite::Statement upsert(db_.db(),
                           "INSERT INTO prefs (key, value) VALUES (?, ?)"
                           " ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  upsert.bind(1, key);
  upsert.bind(2, value);
  upsert.exec();
}

void PrefsRepository::remove(const std::vector<std::string>& keys) {
  SQLite::Statement del(db_.db(), "DELETE FROM prefs WHERE key = ?");
  for (const auto& key : keys) {
    values_.erase(key);
    // Resetting lets the one prepared delete run again for each key.
    del.reset();
    del.bind(1, key);
    del.exec();
  }
}

}  // namespace vantory
