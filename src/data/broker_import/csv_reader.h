#pragma once

// Reads the comma- or semicolon-separated text that brokers export: detects the encoding and the
// delimiter, splits quoted fields, and keeps each row's line number in the file so that a bad row
// can be reported where the user will find it.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <variant>
#include <vector>

namespace vantory::broker {

enum class TextEncoding {
  utf8,     // no byte order mark
  utf8Bom,  // with the mark EF BB BF
  utf16le,  // with the mark FF FE
};

struct CsvRow {
  int line = 0;  // 1-based line in the file where the row begins
  std::vector<QString> fields;
};

struct CsvTable {
  TextEncoding encoding = TextEncoding::utf8;
  QChar delimiter = u';';
  std::vector<QString> header;  // the first non-empty row, fields trimmed
  std::vector<CsvRow> rows;     // every later non-empty row, fields as written (quotes removed)
};

// Why a file could not be read at all; a plain English sentence for the user.
struct CsvError {
  QString message;
};

// The table in `bytes`, or why it is not a table. The delimiter is the one of ';', tab and ',' that
// splits the header into the most fields, outside quotes. A field in double quotes may hold the
// delimiter, line breaks and doubled quotes. Rows that are empty or only delimiters are dropped.
std::variant<CsvTable, CsvError> readCsv(const QByteArray& bytes);

}  // namespace vantory::broker
