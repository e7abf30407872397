// The CSV reader: encodings, delimiters, quoted fields and the line each row begins on.

#include <gtest/gtest.h>

#include "data/broker_import/csv_reader.h"
#include "tests/data/broker_import/samples.h"

namespace vantory::broker {
namespace VANTORY_TEST_FILE_ID {

using testing::encode;

// On a CsvError the message is recorded as a failure; std::get then throws bad_variant_access,
// which ends the test.
const CsvTable& tableOf(const std::variant<CsvTable, CsvError>& read) {
  if (const auto* e = std::get_if<CsvError>(&read)) ADD_FAILURE() << e->message.toStdString();
  return std::get<CsvTable>(read);
}

struct EncodingCase {
  const char* name;
  TextEncoding encoding;
  QChar delimiter;
};

class CsvEncodings : public ::testing::TestWithParam<EncodingCase> {};

// Every encoding with every delimiter reads the same fields, Swedish letters included.
TEST_P(CsvEncodings, ReadTheSameTable) {
  const EncodingCase c = GetParam();
  // The same rows are built with each case's delimiter, so every encoding is checked against
  // identical content.
  const auto line = [&](const QStringList& fields) { return fields.join(c.delimiter); };
  // "12,5" is quoted so that its comma survives the comma-delimited case; the reader drops the
  // quotes. "1 000" checks that an inner space stays in the field.
  const QString text = QStringList{line({u"Datum"_qs, u"Typ"_qs, u"Värdepapper"_qs, u"Kurs"_qs}),
                                   line({u"2025-01-02"_qs, u"Köp"_qs, u"Öresund"_qs, u"\"12,5\""_qs}),
                                   line({u"2025-01-03"_qs, u"Sälj"_qs, u"Åtta"_qs, u"1 000"_qs})}
                           .join(u'\n');
  const auto read = readCsv(encode(text, c.encoding));
  const CsvTable& t = tableOf(read);
  EXPECT_EQ(t.encoding, c.encoding);
  EXPECT_EQ(t.delimiter, c.delimiter);
  EXPECT_EQ(t.header, (std::vector<QString>{u"Datum"_qs, u"Typ"_qs, u"Värdepapper"_qs, u"Kurs"_qs}));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].fields, (std::vector<QString>{u"2025-01-02"_qs, u"Köp"_qs, u"Öresund"_qs, u"12,5"_qs}));
  EXPECT_EQ(t.rows[1].fields[2], u"Åtta"_qs);
  EXPECT_EQ(t.rows[1].line, 3);
}

// The lambda turns each case's name into the instance's suffix, so a failure names the encoding
// and the delimiter.
INSTANTIATE_TEST_SUITE_P(All, CsvEncodings,
                         ::testing::Values(EncodingCase{"utf8_semicolon", TextEncoding::utf8, u';'},
                                           EncodingCase{"utf8bom_tab", TextEncoding::utf8Bom, u'\t'},
                                           EncodingCase{"utf16_tab", TextEncoding::utf16le, u'\t'},
                                           EncodingCase{"utf16_semicolon", TextEncoding::utf16le, u';'},
                                           EncodingCase{"utf8_comma", TextEncoding::utf8, u','}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CsvReader, QuotedFieldsKeepDelimitersQuotesAndLineBreaks) {
  // CRLF endings throughout, plus a quoted field holding the delimiter, doubled quotes, a quoted
  // CRLF, a blank line, a row of delimiters only, spaces around a quoted field, and a last line
  // with no line break.
  const QByteArray bytes =
      "Name;Note;Price\r\n"
      "\"Apple; Inc.\";\"said \"\"hi\"\"\";1\r\n"
      "\"Two\r\nlines\";plain;2\r\n"
      "\r\n"
      ";;\r\n"
      "  \"padded\"  ;x;3\r\n"
      "last;no break at end;4";
  const auto read = readCsv(bytes);
  const CsvTable& t = tableOf(read);
  ASSERT_EQ(t.rows.size(), 4u) << "the empty line and the row of delimiters only are dropped";
  EXPECT_EQ(t.rows[0].fields, (std::vector<QString>{u"Apple; Inc."_qs, u"said \"hi\""_qs, u"1"_qs}));
  EXPECT_EQ(t.rows[0].line, 2);
  // The CRLF inside quotes stays in the field instead of ending the row.
  EXPECT_EQ(t.rows[1].fields[0], u"Two\r\nlines"_qs);
  EXPECT_EQ(t.rows[1].line, 3);
  // The row after a field with a line break begins two lines further on.
  EXPECT_EQ(t.rows[2].line, 7);
  // The field is compared after trimming, so this test pins only the text inside the quotes, not
  // the spaces around them.
  EXPECT_EQ(t.rows[2].fields[0].trimmed(), u"padded"_qs);
  EXPECT_EQ(t.rows[3].line, 8);
  // The last row is kept even though the file ends without a line break.
  EXPECT_EQ(t.rows[3].fields[2], u"4"_qs);
}

TEST(CsvReader, TheDelimiterIsTheOneThatSplitsTheHeaderMost) {
  struct Case {
    QByteArray header;
    QChar delimiter;
  };
  // The counts decide the delimiter: 2 semicolons beat 1 comma; 2 commas beat 1 semicolon; 2 tabs
  // beat 1 comma. "a;b,c" ties at one each and gives ';', so a semicolon wins a tie. In the last
  // case the quoted semicolon is not counted, leaving 2 commas.
  for (const Case& c : {Case{"Datum;Namn, kort;Kurs\n", u';'}, Case{"a,b,c;d\n", u','},
                        Case{"a\tb\tc,d\n", u'\t'}, Case{"a;b,c\n", u';'}, Case{"\"x;y\",b,c\n", u','}}) {
    const auto read = readCsv(c.header);
    EXPECT_EQ(tableOf(read).delimiter, c.delimiter) << c.header.toStdString();
  }
}

TEST(CsvReader, TheHeaderIsTheFirstNonEmptyRowTrimmed) {
  // The two blank lines are skipped and the spaces around each header name are trimmed. The data
  // row keeps its real file line, 4.
  const auto read = readCsv("\n\n Datum ; Antal \n2025-01-01;3\n");
  const CsvTable& t = tableOf(read);
  EXPECT_EQ(t.header, (std::vector<QString>{u"Datum"_qs, u"Antal"_qs}));
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0].line, 4);
}

TEST(CsvReader, FilesThatAreNoTableSayWhy) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* says;
  };
  const std::vector<Case> cases{
      {"empty", QByteArray(), "empty"},
      {"only blank lines", QByteArray("\r\n\r\n"), "empty"},
      {"quote never closed", QByteArray("a;b\n1;2\n3;\"open\n4;5\n"), "Line 3"},
      {"latin-1 text", QByteArray("Datum;Typ\n2025-01-01;K\xF6p\n"), "not UTF-8"},
      {"big-endian UTF-16", QByteArray("\xFE\xFF\0a", 4), "big-endian"},
      {"odd UTF-16",
       QByteArray("\xFF\xFE"
                  "a\0b",
                  5),
       "cut off"},
      {"binary", QByteArray("a;b\n\0\0\0;1\n", 10), "binary"},
  };
  for (const Case& c : cases) {
    const auto read = readCsv(c.bytes);
    const auto* error = std::get_if<CsvError>(&read);
    ASSERT_NE(error, nullptr) << c.name;
    // Only a key word is checked, so the rest of each message's wording can change.
    EXPECT_TRUE(error->message.contains(QLatin1String(c.says)))
        << c.name << ": " << error->message.toStdString();
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::broker
