#pragma once

// What each column of a broker's export means: the columns an import reads, the map from those to
// the header of one file, the two broker presets recognised by their header row, and the maps the
// user made for other files, remembered per header.

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace vantory {
class PrefsRepository;
}

namespace vantory::broker {

enum class Column {
  date,
  side,            // the words that say buy or sell (may be the same column as `type`)
  signedQuantity,  // a quantity whose sign says buy (+) or sell (-), when there is no side
  quantity,
  price,
  currency,
  fee,
  isin,
  symbol,
  name,
  account,
  type,   // the transaction type, whose words decide buy, sell or skipped
  rowId,  // the export's own id of the row, when it has one
  amount,
};

inline constexpr std::array<Column, 14> allColumns{
    Column::date,     Column::side, Column::signedQuantity, Column::quantity, Column::price,
    Column::currency, Column::fee,  Column::isin,           Column::symbol,   Column::name,
    Column::account,  Column::type, Column::rowId,          Column::amount};

// The key of a column in a map text ("date", "side", "signed_quantity", "row_id" ...).
QString columnKey(Column column);
// The column a key names (also the lowerCamel spelling), or none.
std::optional<Column> columnFromKey(const QString& key);

// Column → index into the header of one file.
class ColumnMap {
 public:
  [[nodiscard]] std::optional<int> index(Column column) const;
  [[nodiscard]] bool has(Column column) const { return index(column).has_value(); }
  void set(Column column, int headerIndex);
  void clear(Column column);
  [[nodiscard]] const std::map<Column, int>& entries() const { return entries_; }

  // What is still missing before rows can be read as trades: a date, a quantity (or a signed
  // quantity), a price, something that names the instrument (ISIN, symbol or name), and a side or
  // type unless the quantity is signed. Empty when the map is complete.
  [[nodiscard]] std::vector<Column> missing() const;

  // "date=Datum,side=Typ,..." with the header names of `header`, in the order of `allColumns`.
  [[nodiscard]] QString toMapText(const std::vector<QString>& header) const;
  // Reads a map text against `header` (names compared case-insensitively, trimmed; a name that occurs
  // twice in the header means its first column). The error names the part that could not be read.
  static std::variant<ColumnMap, QString> parseMapText(const QString& text,
                                                       const std::vector<QString>& header);

  friend bool operator==(const ColumnMap&, const ColumnMap&) = default;

 private:
  std::map<Column, int> entries_;
};

// The words of the side (or type) column that mean a buy and a sell, compared trimmed and without
// regard to case. Any other word is a transaction of another kind, skipped and counted.
struct SideWords {
  QStringList buy;
  QStringList sell;

  [[nodiscard]] bool isBuy(const QString& word) const;
  [[nodiscard]] bool isSell(const QString& word) const;
};

// The words understood in a file mapped by hand: the brokers' own and the English ones.
const SideWords& defaultSideWords();

struct Preset {
  QString id;           // "avanza", "nordnet"
  QString displayName;  // "Avanza", also written as the trades' broker
  // Each column with the header names the broker has used for it, first choice first.
  std::vector<std::pair<Column, QStringList>> columns;
  SideWords words;
};

const std::vector<Preset>& presets();
const Preset* presetById(const QString& id);

// A preset laid over one header.
struct PresetMatch {
  const Preset* preset = nullptr;
  ColumnMap map;
  // Header names of required columns the header lacks; when not empty the import falls back to
  // the mapping step.
  QStringList missing;

  [[nodiscard]] bool complete() const { return missing.isEmpty(); }
};

PresetMatch matchPreset(const Preset& preset, const std::vector<QString>& header);
// The preset whose header this is: the one that finds the most of its columns, when it finds at
// least its date, type and quantity columns. None for a header of another kind.
std::optional<PresetMatch> detectPreset(const std::vector<QString>& header);

// A hash of the header fields that names the header in the preferences.
QString headerKey(const std::vector<QString>& header);
// The map the user made for a file with this header, when there is one that still fits it.
std::optional<ColumnMap> rememberedMap(const PrefsRepository& prefs, const std::vector<QString>& header);
void rememberMap(PrefsRepository& prefs, const std::vector<QString>& header, const ColumnMap& map);

}  // namespace vantory::broker
