#pragma once

// Device-local preferences, never synchronised: kept in memory and written through to `prefs`.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/storage/database.h"

namespace vantory {

class PrefsRepository {
 public:
  explicit PrefsRepository(AppDatabase& database) : db_(database) {}

  void load();
  [[nodiscard]] std::optional<std::string> get(const std::string& key) const;
  // The map changes first, so a read right after sees the new value even when the write fails.
  void set(const std::string& key, const std::string& value);
  void remove(const std::vector<std::string>& keys);

 private:
  AppDatabase& db_;
  std::map<std::string, std::string> values_;
};

}  // namespace vantory
