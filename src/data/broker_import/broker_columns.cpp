/*
 * Maps the columns of a broker's exported transaction file onto the fields an import reads, and
 * remembers a chosen mapping for each file layout. A ColumnMap holds column-to-header positions
 * and is filled either from a built-in preset's header names or by parsing "column=header" text.
 * detectPreset picks the preset whose own columns are found in the largest share. toMapText writes
 * a map as text; rememberMap stores that text in the preferences under a key hashed from the
 * header, and rememberedMap parses it back against the same header.
 */
#include "data/broker_import/broker_columns.h"

#include <QCryptographicHash>
#include <algorithm>

#include "data/broker_import/import_text.h"
#include "data/repositories/prefs_repository.h"

namespace vantory::broker {

namespace {

// Each column's snake_case key, which columnKey writes, and a camelCase spelling that
// columnFromKey also accepts.
struct ColumnKey {
  Column column;
  const char* snake;
  const char* camel;
};

constexpr std::array<ColumnKey, 14> kKeys{{
    {Column::date, "date", "date"},
    {Column::side, "side", "side"},
    {Column::signedQuantity, "signed_quantity", "signedQuantity"},
    {Column::quantity, "quantity", "quantity"},
    {Column::price, "price", "price"},
    {Column::currency, "currency", "currency"},
    {Column::fee, "fee", "fee"},
    {Column::isin, "isin", "isin"},
    {Column::symbol, "symbol", "symbol"},
    {Column::name, "name", "name"},
    {Column::account, "account", "account"},
    {Column::type, "type", "type"},
    {Column::rowId, "row_id", "rowId"},
    {Column::amount, "amount", "amount"},
}};

// Header names match after trimming and ignoring case, so " ISIN " matches "isin".
bool sameName(const QString& a, const QString& b) {
  return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The first column of `header` named `name`, or -1.
int findHeader(const std::vector<QString>& header, const QString& name) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (sameName(header[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// Only the asked word is trimmed; the known words are compared as stored, ignoring case.
bool anyWord(const QStringList& words, const QString& word) {
  const QString w = word.trimmed();
  return std::any_of(words.begin(), words.end(),
                     [&](const QString& known) { return known.compare(w, Qt::CaseInsensitive) == 0; });
}

// The preference keys of remembered maps are this prefix followed by headerKey of the file's
// header.
const char* const kMapPrefix = "broker_map.";

}  // namespace

// A column with no entry in kKeys gives an empty string.
QString columnKey(Column column) {
  for (const ColumnKey& k : kKeys) {
    if (k.column == column) return QString::fromLatin1(k.snake);
  }
  return {};
}

// Either spelling is accepted in any case with surrounding spaces ignored, so "Row_ID" and " rowid
// " both give rowId.
std::optional<Column> columnFromKey(const QString& key) {
  const QString k = key.trimmed();
  for (const ColumnKey& entry : kKeys) {
    if (k.compare(QLatin1String(entry.snake), Qt::CaseInsensitive) == 0 ||
        k.compare(QLatin1String(entry.camel), Qt::CaseInsensitive) == 0)
      return entry.column;
  }
  return std::nullopt;
}

std::optional<int> ColumnMap::index(Column column) const {
  const auto it = entries_.find(column);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void ColumnMap::set(Column column, int headerIndex) {
  entries_[column] = headerIndex;
}

void ColumnMap::clear(Column column) {
  entries_.erase(column);
}

// One column is named for each group of alternatives: quantity stands for quantity or signed
// quantity, isin for isin, symbol or name, and side for side, type or signed quantity. An empty
// result means the map has what an import needs.
std::vector<Column> ColumnMap::missing() const {
  std::vector<Column> out;
  if (!has(Column::date)) out.push_back(Column::date);
  if (!has(Column::quantity) && !has(Column::signedQuantity)) out.push_back(Column::quantity);
  if (!has(Column::price)) out.push_back(Column::price);
  if (!has(Column::isin) && !has(Column::symbol) && !has(Column::name)) out.push_back(Column::isin);
  if (!has(Column::side) && !has(Column::type) && !has(Column::signedQuantity)) out.push_back(Column::side);
  return out;
}

QString ColumnMap::toMapText(const std::vector<QString>& header) const {
  QStringList parts;
  // Columns are written in allColumns order; unmapped columns and negative indexes are left out.
  for (const Column column : allColumns) {
    const auto i = index(column);
    if (!i || *i < 0) continue;
    const auto at = static_cast<std::size_t>(*i);
    // An index past the header's end gets an empty name, so it is written by position.
    const QString name = at < header.size() ? header[at].trimmed() : QString();
    // A name that cannot be written, or that names an earlier column too, is written by position.
    const bool byName = !name.isEmpty() && !name.contains(u',') && !name.contains(u'=') &&
                        !name.startsWith(u'#') && findHeader(header, name) == *i;
    // Positions are written 1-based: index 2 becomes "#3".
    parts << columnKey(column) + u'=' + (byName ? name : u'#' + QString::number(*i + 1));
  }
  return parts.join(u',');
}

std::variant<ColumnMap, QString> ColumnMap::parseMapText(const QString& text,
                                                         const std::vector<QString>& header) {
  ColumnMap map;
  // Empty parts are skipped, so "date=Datum,,price=Kurs" reads as two entries.
  const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return importText("The column map is empty.");
  for (const QString& part : parts) {
    const qsizetype eq = part.indexOf(u'=');
    // The first bad part returns its message at once; no partial map is returned.
    if (eq < 0) return importText("\"%1\" is not column=header.").arg(part.trimmed());
    const QString key = part.left(eq).trimmed();
    const QString name = part.mid(eq + 1).trimmed();
    const auto column = columnFromKey(key);
    if (!column) return importText("\"%1\" is not a column an import reads.").arg(key);
    // Both spellings name the same column, so "row_id=Id,rowId=Id" fails as mapped twice.
    if (map.has(*column)) return importText("\"%1\" is mapped twice.").arg(key);
    int at = -1;
    // toMapText never writes a name starting with "#", so "#n" here is always a 1-based position.
    // With a 5-field header "#5" gives index 4, while "#0", "#6" or "#x" leave at at -1 and fail
    // below.
    if (name.startsWith(u'#')) {
      bool ok = false;
      const int position = name.mid(1).toInt(&ok);
      if (ok && position >= 1 && static_cast<std::size_t>(position) <= header.size()) at = position - 1;
    } else {
      at = findHeader(header, name);
    }
    if (at < 0) return importText("The file has no column \"%1\".").arg(name);
    map.set(*column, at);
  }
  return map;
}

bool SideWords::isBuy(const QString& word) const {
  return anyWord(buy, word);
}
bool SideWords::isSell(const QString& word) const {
  return anyWord(sell, word);
}

// Built once; holds the buy and sell spellings of both presets plus English words.
const SideWords& defaultSideWords() {
  static const SideWords words{
      {QStringLiteral("Köp"), QStringLiteral("KÖPT"), QStringLiteral("Buy"), QStringLiteral("Bought")},
      {QStringLiteral("Sälj"), QStringLiteral("SÅLT"), QStringLiteral("Sell"), QStringLiteral("Sold")}};
  return words;
}

// Each preset lists, for each column, header names tried in order; matchPreset takes the first one
// present, so a file with either fee heading still maps the fee.
const std::vector<Preset>& presets() {
  static const std::vector<Preset> all{
      Preset{QStringLiteral("avanza"),
             QStringLiteral("Avanza"),
             {
                 {Column::date, {QStringLiteral("Datum")}},
                 {Column::account, {QStringLiteral("Konto")}},
                 {Column::type, {QStringLiteral("Typ av transaktion")}},
                 {Column::name, {QStringLiteral("Värdepapper/beskrivning")}},
                 {Column::quantity, {QStringLiteral("Antal")}},
                 {Column::price, {QStringLiteral("Kurs")}},
                 {Column::amount, {QStringLiteral("Belopp")}},
                 {Column::fee, {QStringLiteral("Courtage")}},
                 {Column::currency, {QStringLiteral("Valuta"), QStringLiteral("Instrumentvaluta")}},
                 {Column::isin, {QStringLiteral("ISIN")}},
             },
             SideWords{{QStringLiteral("Köp")}, {QStringLiteral("Sälj")}}},
      Preset{QStringLiteral("nordnet"),
             QStringLiteral("Nordnet"),
             {
                 {Column::rowId, {QStringLiteral("Id")}},
                 {Column::date, {QStringLiteral("Affärsdag")}},
                 {Column::account, {QStringLiteral("Depå")}},
                 {Column::type, {QStringLiteral("Transaktionstyp")}},
                 {Column::name, {QStringLiteral("Värdepapper")}},
                 {Column::isin, {QStringLiteral("ISIN")}},
                 {Column::quantity, {QStringLiteral("Antal")}},
                 {Column::price, {QStringLiteral("Kurs")}},
                 {Column::fee, {QStringLiteral("Total Avgift"), QStringLiteral("Totala Avgifter")}},
                 {Column::currency, {QStringLiteral("Valuta")}},
                 {Column::amount, {QStringLiteral("Belopp")}},
             },
             SideWords{{QStringLiteral("KÖPT")}, {QStringLiteral("SÅLT")}}},
  };
  return all;
}

const Preset* presetById(const QString& id) {
  for (const Preset& p : presets()) {
    // Only the asked id is trimmed; preset ids are compared as stored, ignoring case.
    if (p.id.compare(id.trimmed(), Qt::CaseInsensitive) == 0) return &p;
  }
  return nullptr;
}

PresetMatch matchPreset(const Preset& preset, const std::vector<QString>& header) {
  PresetMatch match;
  match.preset = &preset;
  for (const auto& [column, names] : preset.columns) {
    for (const QString& name : names) {
      const int at = findHeader(header, name);
      if (at >= 0) {
        match.map.set(column, at);
        break;
      }
    }
  }
  // The type column also says buy or sell.
  if (const auto type = match.map.index(Column::type)) match.map.set(Column::side, *type);
  // The first listed name of a column, used to tell the user what is missing; empty when the
  // preset does not list that column.
  const auto firstName = [&](Column column) {
    for (const auto& [c, names] : preset.columns) {
      if (c == column) return names.front();
    }
    return QString();
  };
  // missing holds header names for the user, not Column values; account, currency, fee, amount and
  // rowId are optional here.
  for (const Column required : {Column::date, Column::type, Column::quantity, Column::price}) {
    if (!match.map.has(required)) match.missing << firstName(required);
  }
  if (!match.map.has(Column::isin) && !match.map.has(Column::name)) {
    match.missing << firstName(Column::isin);
  }
  return match;
}

std::optional<PresetMatch> detectPreset(const std::vector<QString>& header) {
  std::optional<PresetMatch> best;
  double bestShare = 0;
  for (const Preset& preset : presets()) {
    PresetMatch match = matchPreset(preset, header);
    // Only the preset's own columns are counted, so side, copied from type above, adds nothing.
    const auto found = static_cast<double>(std::count_if(
        preset.columns.begin(), preset.columns.end(), [&](const auto& c) { return match.map.has(c.first); }));
    // For example a header holding 6 of a preset's 11 columns gives 6/11, about 0.55, and passes;
    // 5 of 11 gives about 0.45 and does not.
    const double share = found / static_cast<double>(preset.columns.size());
    // Half of a broker's columns by their own names is no accident; fewer could be any file.
    if (found >= 3 && share >= 0.5 && share > bestShare) {
      bestShare = share;
      best = std::move(match);
    }
  }
  return best;
}

// The key depends on the trimmed, case-folded names and their order, so reordered columns give
// another key. A separator byte after each field keeps ["ab","c"] and ["a","bc"] apart. The result
// is the first 32 hex digits of the SHA-256 digest.
QString headerKey(const std::vector<QString>& header) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const QString& field : header) {
    hash.addData(field.trimmed().toCaseFolded().toUtf8());
    hash.addData(QByteArrayView("\x1f", 1));
  }
  return QString::fromLatin1(hash.result().toHex().left(32));
}

std::optional<ColumnMap> rememberedMap(const PrefsRepository& prefs, const std::vector<QString>& header) {
  const auto stored = prefs.get(kMapPrefix + headerKey(header).toStdString());
  if (!stored) return std::nullopt;
  // A stored map that no longer fits this header, for example a named column that is gone or a
  // position past its end, yields nullopt rather than an error.
  auto parsed = ColumnMap::parseMapText(QString::fromStdString(*stored), header);
  if (auto* map = std::get_if<ColumnMap>(&parsed)) return *map;
  return std::nullopt;
}

void rememberMap(PrefsRepository& prefs, const std::vector<QString>& header, const ColumnMap& map) {
  // Overwrites any map already stored for the same header key.
  prefs.set(kMapPrefix + headerKey(header).toStdString(), map.toMapText(header).toStdString());
}

}  // namespace vantory::broker
