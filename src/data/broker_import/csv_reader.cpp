/*
 * Decodes an export's bytes into a table. The byte order mark picks UTF-8 or UTF-16 LE, and a file
 * without one is read as UTF-8. The delimiter is then chosen from the first non-empty line, and
 * one pass over the characters splits fields and rows while tracking quotes and line numbers. The
 * endRow lambda shares the loop's state: the first non-blank row becomes the trimmed header and
 * each later one becomes a CsvRow with the line it began on. A decoding or quoting failure returns
 * a CsvError instead of a partial table.
 */
#include "data/broker_import/csv_reader.h"

#include <QStringDecoder>
#include <array>

#include "data/broker_import/import_text.h"

namespace vantory::broker {

namespace {

bool isLineBreak(QChar c) {
  return c == u'\n' || c == u'\r';
}

// The delimiter of the first non-empty line: the candidate seen most often outside quotes, ';' first
// on a tie (Swedish exports use it, and their decimal commas must not win).
QChar detectDelimiter(const QString& text) {
  constexpr std::array<char16_t, 3> candidates{u';', u'\t', u','};
  std::array<int, 3> counts{};
  bool quoted = false;
  bool seenContent = false;
  for (const QChar c : text) {
    if (c == u'"') {
      quoted = !quoted;
      seenContent = true;
      continue;
    }
    if (quoted) continue;
    if (isLineBreak(c)) {
      // Line breaks before any content are skipped, so leading empty lines do not end the scan;
      // the first break after content ends it.
      if (seenContent) break;
      continue;
    }
    seenContent = true;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (c == QChar(candidates[i])) ++counts[i];
    }
  }
  // Only a strictly greater count replaces the earlier candidate, so ties go to the one listed
  // first: with three semicolons and three commas, ';' wins.
  std::size_t best = 0;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return QChar(candidates[best]);
}

bool blank(const std::vector<QString>& fields) {
  for (const QString& f : fields) {
    if (!f.trimmed().isEmpty()) return false;
  }
  return true;
}

}  // namespace

std::variant<CsvTable, CsvError> readCsv(const QByteArray& bytes) {
  CsvTable table;
  QString text;
  // The mark is stripped before decoding so that it does not end up in the first header field.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    table.encoding = TextEncoding::utf8Bom;
    QStringDecoder decode(QStringDecoder::Utf8);
    text = decode(bytes.mid(3));
    if (decode.hasError()) return CsvError{importText("The file is not valid UTF-8 text.")};
  } else if (bytes.startsWith("\xFF\xFE")) {
    table.encoding = TextEncoding::utf16le;
    // An odd byte count after the two-byte mark means the last UTF-16 unit is only half there.
    if (bytes.size() % 2 != 0)
      return CsvError{importText("The file is cut off in the middle of a character.")};
    QStringDecoder decode(QStringDecoder::Utf16LE);
    text = decode(bytes.mid(2));
    if (decode.hasError()) return CsvError{importText("The file is not valid UTF-16 text.")};
  } else if (bytes.startsWith("\xFE\xFF")) {
    return CsvError{importText("The file is UTF-16 big-endian text; export it as UTF-8 or UTF-16 LE.")};
  } else {
    table.encoding = TextEncoding::utf8;
    QStringDecoder decode(QStringDecoder::Utf8);
    text = decode(bytes);
    if (decode.hasError()) return CsvError{importText("The file is not UTF-8 or UTF-16 text.")};
  }
  // A NUL decodes without error in both encodings, so it is looked for in the decoded text.
  if (text.contains(QChar(u'\0'))) return CsvError{importText("The file holds binary data, not text.")};

  table.delimiter = detectDelimiter(text);
  const QChar delimiter = table.delimiter;

  bool haveHeader = false;
  std::vector<QString> fields;
  QString field;
  int line = 1;
  // line counts physical lines, including those inside quoted fields; rowLine keeps the line where
  // the current row began, which is what each CsvRow reports.
  int rowLine = 1;
  int quoteLine = 0;
  bool quoted = false;
  bool fieldStarted = false;  // something other than white space was seen in this field
  bool rowStarted = false;

  const auto endRow = [&] {
    fields.push_back(field);
    field.clear();
    fieldStarted = false;
    if (!blank(fields)) {
      if (!haveHeader) {
        for (QString& f : fields) f = f.trimmed();
        table.header = std::move(fields);
        haveHeader = true;
      } else {
        table.rows.push_back(CsvRow{rowLine, std::move(fields)});
      }
    }
    fields.clear();
    rowStarted = false;
  };

  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (!rowStarted) {
      rowLine = line;
      rowStarted = true;
    }
    if (quoted) {
      if (c == u'"') {
        if (i + 1 < n && text.at(i + 1) == u'"') {
          field += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // Inside quotes the break stays in the field. line advances for a \n or a lone \r but not
        // for the \r of a \r\n pair, so CRLF counts once.
        if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text.at(i + 1) == u'\n'))) ++line;
        field += c;
      }
      continue;
    }
    // A quote that comes after other characters in a field is kept as an ordinary character.
    if (c == u'"' && !fieldStarted) {
      // A quote opens a quoted field only at its start; white space before it is dropped.
      field.clear();
      quoted = true;
      fieldStarted = true;
      quoteLine = line;
      continue;
    }
    if (c == delimiter) {
      fields.push_back(field);
      field.clear();
      fieldStarted = false;
      continue;
    }
    if (isLineBreak(c)) {
      // A \r\n pair is consumed as one break, so it ends a single row and advances line once.
      if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
      endRow();
      ++line;
      continue;
    }
    if (!c.isSpace()) fieldStarted = true;
    field += c;
  }
  // quoteLine names the line where the unclosed quote opened, which may be far above the end of
  // the file.
  if (quoted) {
    return CsvError{importText("Line %1: a quoted field is never closed.").arg(quoteLine)};
  }
  // A last row without a trailing break is ended here; when the text ends with a break, endRow
  // already ran and rowStarted is false.
  if (rowStarted) endRow();
  // Also reached when every row is blank, since blank rows never become the header.
  if (!haveHeader) return CsvError{importText("The file is empty.")};
  return table;
}

}  // namespace vantory::broker
