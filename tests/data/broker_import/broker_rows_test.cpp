// Rows to trades: numbers and dates as brokers write them, the presets over both brokers' files,
// the fee folded into the price, skipped types, problems by line, the column map and its text form.

#include <gtest/gtest.h>

#include <cmath>

#include "data/broker_import/broker_columns.h"
#include "data/broker_import/broker_rows.h"
#include "data/storage/clock.h"
#include "tests/data/broker_import/samples.h"
#include "tests/support/test_device.h"

namespace vantory::broker {
namespace VANTORY_TEST_FILE_ID {

// A read error is recorded as a test failure with its message before std::get runs, and std::get
// then throws bad_variant_access on the error alternative, so a sample that fails to parse stops
// the test instead of yielding an empty table.
CsvTable tableOf(const QByteArray& bytes) {
  auto read = readCsv(bytes);
  if (const auto* e = std::get_if<CsvError>(&read)) ADD_FAILURE() << e->message.toStdString();
  return std::get<CsvTable>(std::move(read));
}

// Each case pairs a cell's text with the value it must read as; std::nullopt means the text must
// be refused, not read as some nearby number.
TEST(BrokerNumbers, ReadAsExportsWriteThem) {
  struct Case {
    const char16_t* text;
    std::optional<double> value;
  };
  // The accepted forms cover a comma or point as the decimal mark, spaces, no-break spaces and
  // narrow no-break spaces as thousands groups, a Unicode minus or a trailing minus, and padding.
  // When both marks appear, the last one is decimal: "1.045,50" and "1,045.50" both give 1045.5. A
  // repeated mark can only group, so "1.234.567" is 1234567, while "1.23.456" has a group that is
  // not three digits and is refused.
  const std::vector<Case> cases{
      {u"12", 12},
      {u"12,5", 12.5},
      {u"12.5", 12.5},
      {u"-25 069,00", -25069},
      {u"1\u00a0234\u00a0567,891", 1234567.891},
      {u"1\u202f000", 1000},
      {u"1.045,50", 1045.5},
      {u"1,045.50", 1045.5},
      {u"1.234.567", 1234567},
      {u"1,234,567", 1234567},
      {u"\u2212"
       u"7,25",
       -7.25},
      {u"7,25-", -7.25},
      {u"+3", 3},
      {u",5", 0.5},
      {u"  42  ", 42},
      // Not numbers: guessing at these would put a wrong figure into the ledger.
      {u"", std::nullopt},
      {u"tio", std::nullopt},
      {u"12 kr", std::nullopt},
      {u"1,2,3", std::nullopt},
      {u"12 34", std::nullopt},
      {u"1.23.456", std::nullopt},
      {u"1 234.567,5", std::nullopt},
      {u"5,", std::nullopt},
      {u"1e5", std::nullopt},
      {u"--5", std::nullopt},
      {u"12,5,", std::nullopt},
  };
  // The presence check is an ASSERT so the value is dereferenced only when both sides have one.
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    const auto value = parseNumber(text);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << text.toStdString();
    if (value) {
      EXPECT_NEAR(*value, *c.value, 1e-9) << text.toStdString();
    }
  }
}

// Once the file shows its decimal mark, the other mark can only group thousands: "1,000" is a
// thousand shares in a file of decimal points, one share where commas are decimal.
TEST(BrokerNumbers, TheFilesDecimalMarkSettlesALoneMark) {
  // mark is the decimal mark already seen elsewhere in the file, passed as parseNumber's second
  // argument.
  struct Case {
    const char* text;
    char16_t mark;
    std::optional<double> value;
  };
  // With the decimal mark fixed, the other mark must group whole threes. "1,000" gives 1000 in a
  // point file and 1 in a comma file. "10.5" in a comma file and "1.234,5" in a point file are
  // refused because the grouping mark is not followed by a group of three.
  for (const Case& c : std::vector<Case>{{"1,000", u'.', 1000},
                                         {"1,000", u',', 1},
                                         {"1.000", u',', 1000},
                                         {"1,234,567.5", u'.', 1234567.5},
                                         {"10.5", u',', std::nullopt},
                                         {"1.234,5", u'.', std::nullopt},
                                         {"1,2,3", u',', std::nullopt}}) {
    const auto value = parseNumber(QString::fromLatin1(c.text), QChar(c.mark));
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
    if (value) {
      EXPECT_NEAR(*value, *c.value, 1e-9) << c.text;
    }
  }

  // The lambda maps five columns by header name, reads the rows with the default side words and
  // returns each trade's signed share count, so sells come back negative.
  const auto quantities = [](const QByteArray& file) {
    const CsvTable table = tableOf(file);
    const ColumnMap map = std::get<ColumnMap>(ColumnMap::parseMapText(
        u"date=Date,side=Action,symbol=Symbol,quantity=Quantity,price=Price"_qs, table.header));
    std::vector<double> out;
    for (const TradeRow& t : readTrades(table, map, defaultSideWords()).trades) out.push_back(t.shares);
    return out;
  };
  // The prices in this file use points, which settles "1,000" as a thousand shares and the quoted
  // "1,200.25" as a price with a grouping comma.
  EXPECT_EQ(quantities("Date;Action;Symbol;Quantity;Price\n"
                       "2025-01-02;Buy;AAPL;\"1,000\";190.50\n"
                       "2025-01-03;Sell;AAPL;500;\"1,200.25\"\n"),
            (std::vector<double>{1000, -500}));
  // Here the prices use commas, so "1.000" is a thousand and "1,5" is one and a half. The Swedish
  // sell word turns 1.5 into -1.5.
  EXPECT_EQ(quantities("Date;Action;Symbol;Quantity;Price\n"
                       "2025-01-02;Köp;VOLV-B;1.000;250,50\n"
                       "2025-01-03;Sälj;VOLV-B;1,5;260,25\n"),
            (std::vector<double>{1000, -1.5}));
}

// A date with no time is read as noon in the given zone. A time with no zone is read in that zone,
// and an explicit Z or offset is kept. Each result goes through Clock::toInstant and isoUtc so it
// can be compared as text.
TEST(BrokerDates, DatesAloneAreNoonInStockholmAndTimesKeepTheirZone) {
  const QTimeZone stockholm("Europe/Stockholm");
  struct Case {
    const char* text;
    const char* utc;  // nullptr: refused
  };
  // Noon in Stockholm is 11:00Z in March (UTC+1) and 10:00Z in June (UTC+2). 09:05 local in June
  // is 07:05Z, and 09:05:30+05:00 is 04:05:30Z. Day-first dotted dates are accepted, so "3.1.2025
  // 16:45" is 3 January at 15:45Z. Impossible days, hour 25, slashed dates, unpadded ISO dates and
  // empty text are refused.
  const std::vector<Case> cases{
      {"2025-03-03", "2025-03-03T11:00:00.000Z"},  // winter: UTC+1
      {"2025-06-10", "2025-06-10T10:00:00.000Z"},  // summer: UTC+2
      {"2025-06-10 09:05", "2025-06-10T07:05:00.000Z"},
      {"2025-06-10T09:05:30", "2025-06-10T07:05:30.000Z"},
      {"2025-06-10T09:05:30Z", "2025-06-10T09:05:30.000Z"},
      {"2025-06-10 09:05:30+05:00", "2025-06-10T04:05:30.000Z"},
      {"03.01.2025", "2025-01-03T11:00:00.000Z"},
      {"3.1.2025 16:45", "2025-01-03T15:45:00.000Z"},
      {"2025-02-30", nullptr},
      {"31.04.2025", nullptr},
      {"2025-06-10 25:00", nullptr},
      {"06/10/2025", nullptr},
      {"2025-6-1", nullptr},
      {"", nullptr},
  };
  // A null utc marks a case that must be refused, and the loop moves on without reading a value.
  for (const Case& c : cases) {
    const auto at = parseTradeTime(QString::fromLatin1(c.text), stockholm);
    if (!c.utc) {
      EXPECT_FALSE(at.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(at.has_value()) << c.text;
    EXPECT_EQ(isoUtc(Clock::toInstant(*at)), c.utc) << c.text;
  }
}

struct ExpectedTrade {
  int line;
  const char* isin;
  double shares;
  double price;  // fee folded in
  const char* currency;
  const char* time;
  const char* account;
};

// The sizes are asserted first so indexing got[i] stays in range. Trades are compared in file
// order, and each failure is labelled with its line.
void expectTrades(const std::vector<TradeRow>& got, const std::vector<ExpectedTrade>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const ExpectedTrade& w = want[i];
    const TradeRow& t = got[i];
    SCOPED_TRACE(::testing::Message() << "line " << w.line);
    EXPECT_EQ(t.line, w.line);
    EXPECT_EQ(t.isin.toStdString(), w.isin);
    EXPECT_NEAR(t.shares, w.shares, 1e-9);
    EXPECT_NEAR(t.price, w.price, 1e-9);
    EXPECT_EQ(t.currency.toStdString(), w.currency);
    EXPECT_EQ(t.time.toStdString(), w.time);
    EXPECT_EQ(t.account.toStdString(), w.account);
  }
}

// The suite runs once per encoding listed in its INSTANTIATE_TEST_SUITE_P.
class AvanzaFiles : public ::testing::TestWithParam<TextEncoding> {};

// Avanza's file in each encoding gives the same trades, skips and problems.
TEST_P(AvanzaFiles, ReadAsTrades) {
  // The preset is chosen from the header alone. complete() must hold before any row is read, and
  // any missing column names are printed if it does not.
  const CsvTable table = tableOf(testing::avanzaFile(GetParam()));
  const auto match = detectPreset(table.header);
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->preset->id, u"avanza"_qs);
  ASSERT_TRUE(match->complete()) << match->missing.join(u',').toStdString();

  const TradeReading r = readTrades(table, match->map, match->preset->words);
  expectTrades(
      r.trades,
      {
          {2, "SE0000115446", 100, 250.50 + 19.0 / 100, "SEK", "2025-03-03T11:00:00.000Z", "ISK 1234"},
          {3, "SE0000115446", -40, 270.00 - 19.0 / 40, "SEK", "2025-06-10T10:00:00.000Z", "ISK 1234"},
          {6, "SE0000667891", 1000, 200.10 + 69.0 / 1000, "SEK", "2025-04-01T10:00:00.000Z", "ISK 1234"},
          {7, "SE0099999999", 10, 15.50 + 1.0 / 10, "SEK", "2025-04-02T10:00:00.000Z", "ISK 1234"},
          {9, "SE0012673267", 3, 1045.50 + 1.0 / 3, "SEK", "2025-04-04T10:00:00.000Z", "Depå 5678"},
      });
  // The semicolon inside this quoted field stays part of the name and does not split the row.
  EXPECT_EQ(r.trades[4].name, u"Evolution; B"_qs);
  // The fee and the unfolded price are kept beside the folded price.
  EXPECT_NEAR(r.trades[0].fee, 19, 1e-9);
  EXPECT_NEAR(r.trades[0].rawPrice, 250.5, 1e-9);
  EXPECT_EQ(r.skippedByType,
            (std::vector<std::pair<QString, int>>{{u"Utdelning"_qs, 1}, {u"Insättning"_qs, 2}}));
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].line, 8);
  // The reason quotes the cell text that could not be read, here "tio".
  EXPECT_TRUE(r.problems[0].reason.contains(u"tio"_qs)) << r.problems[0].reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Encodings, AvanzaFiles,
                         ::testing::Values(TextEncoding::utf8, TextEncoding::utf8Bom, TextEncoding::utf16le));

class NordnetFiles : public ::testing::TestWithParam<TextEncoding> {};

TEST_P(NordnetFiles, ReadAsTrades) {
  const CsvTable table = tableOf(testing::nordnetFile(GetParam()));
  // The tab delimiter is detected from the file; no delimiter is passed in.
  EXPECT_EQ(table.delimiter, u'\t');
  const auto match = detectPreset(table.header);
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->preset->id, u"nordnet"_qs);
  ASSERT_TRUE(match->complete());

  const TradeReading r = readTrades(table, match->map, match->preset->words);
  expectTrades(r.trades,
               {
                   {2, "US0378331005", 10, 170.25 + 0.15, "USD", "2025-03-04T11:00:00.000Z", "1111222"},
                   {3, "US0378331005", -4, 200.00 - 0.5, "USD", "2025-08-11T10:00:00.000Z", "1111222"},
                   {6, "SE0000115446", 1500, 260, "SEK", "2025-09-01T10:00:00.000Z", "1111222"},
                   {7, "SE0000115446", 1500, 260, "SEK", "2025-09-01T10:00:01.000Z", "1111222"},
               });
  // rowId is taken from the export's own id column.
  EXPECT_EQ(r.trades[0].rowId, u"9001"_qs);
  EXPECT_EQ(r.trades[3].rowId, u"9006"_qs);
  // The type is counted as written, in upper case.
  EXPECT_EQ(r.skippedByType, (std::vector<std::pair<QString, int>>{{u"UTDELNING"_qs, 1}}));
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].line, 5);
  EXPECT_TRUE(r.problems[0].reason.contains(u"2025-02-30"_qs));
}

INSTANTIATE_TEST_SUITE_P(Encodings, NordnetFiles,
                         ::testing::Values(TextEncoding::utf16le, TextEncoding::utf8, TextEncoding::utf8Bom));

// Each damaged row is refused with a reason that names what is wrong, never read as something else.
TEST(BrokerRows, DamagedRowsAreProblemsWithTheirReason) {
  const QString header = u"Datum;Typ;Antal;Kurs;Courtage;Valuta;ISIN"_qs;
  struct Case {
    const char* name;
    const char16_t* row;
    const char* reason;
  };
  // Each case breaks one field. reason is a substring the problem must contain. In "fee above the
  // sale", a fee of 11 on a sale of 1 at 10 would fold to a price of 10 - 11 = -1. SE0000115447
  // differs from a valid ISIN only in its check digit.
  const std::vector<Case> cases{
      {"no date", u";Köp;1;10;0;SEK;SE0000115446", "no date"},
      {"date of another shape", u"2025/01/02;Köp;1;10;0;SEK;SE0000115446", "is not a date"},
      {"no type", u"2025-01-02;;1;10;0;SEK;SE0000115446", "no transaction type"},
      {"no quantity", u"2025-01-02;Köp;;10;0;SEK;SE0000115446", "no quantity"},
      {"quantity 0", u"2025-01-02;Köp;0;10;0;SEK;SE0000115446", "quantity is 0"},
      {"no price", u"2025-01-02;Köp;1;;0;SEK;SE0000115446", "no price"},
      {"price 0", u"2025-01-02;Köp;1;0;0;SEK;SE0000115446", "not above 0"},
      {"price text", u"2025-01-02;Köp;1;tio;0;SEK;SE0000115446", "price \"tio\""},
      {"fee text", u"2025-01-02;Köp;1;10;gratis;SEK;SE0000115446", "fee \"gratis\""},
      {"fee above the sale", u"2025-01-02;Sälj;1;10;11;SEK;SE0000115446", "fee is larger"},
      {"currency", u"2025-01-02;Köp;1;10;0;kronor;SE0000115446", "currency code"},
      {"ISIN with a wrong check digit", u"2025-01-02;Köp;1;10;0;SEK;SE0000115447", "valid ISIN"},
      {"no instrument", u"2025-01-02;Köp;1;10;0;SEK;", "no instrument"},
      {"too many fields", u"2025-01-02;Köp;1;10;0;SEK;SE0000115446;extra", "fields"},
      {"too few fields", u"2025-01-02;Köp;1;10", "fields"},
  };
  // The map is parsed against each table's own header, and a row with a problem must yield no
  // trade.
  for (const Case& c : cases) {
    const CsvTable table = tableOf((header + u'\n' + QString::fromUtf16(c.row) + u'\n').toUtf8());
    auto map = std::get<ColumnMap>(ColumnMap::parseMapText(
        u"date=Datum,side=Typ,quantity=Antal,price=Kurs,fee=Courtage,currency=Valuta,isin=ISIN"_qs,
        table.header));
    const TradeReading r = readTrades(table, map, defaultSideWords());
    ASSERT_EQ(r.problems.size(), 1u) << c.name;
    EXPECT_TRUE(r.trades.empty()) << c.name;
    EXPECT_EQ(r.problems[0].line, 2) << c.name;
    EXPECT_TRUE(r.problems[0].reason.contains(QString::fromUtf8(c.reason)))
        << c.name << ": " << r.problems[0].reason.toStdString();
  }
}

// Without a side column the quantity's sign says buy or sell, and a name or symbol names the
// instrument; a trailing empty field is no damage.
TEST(BrokerRows, SignedQuantitiesAndSymbolsFromAHandMadeMap) {
  // The trailing comma gives each line an empty last field, matching the header's empty last name,
  // so the field count still agrees.
  const CsvTable table = tableOf(
      "when,ticker,qty,px,ccy,\n"
      "2025-01-02 10:15,aapl,5,\"190.5\",usd,\n"
      "2025-01-03 10:15,AAPL,-2,200,USD,\n");
  // signed_quantity takes the place of both side and quantity, and the spaces after the commas in
  // the map text are accepted.
  const auto parsed = ColumnMap::parseMapText(
      u"date=when, symbol=ticker, signed_quantity=qty, price=px, currency=ccy"_qs, table.header);
  ASSERT_TRUE(std::holds_alternative<ColumnMap>(parsed));
  const ColumnMap map = std::get<ColumnMap>(parsed);
  EXPECT_TRUE(map.missing().empty());
  const TradeReading r = readTrades(table, map, defaultSideWords());
  ASSERT_TRUE(r.problems.empty()) << r.problems[0].reason.toStdString();
  ASSERT_EQ(r.trades.size(), 2u);
  // Symbol and currency are upper-cased. 10:15 in January in Stockholm is 09:15Z, and "aapl" and
  // "AAPL" share one instrument key.
  EXPECT_EQ(r.trades[0].symbol, u"AAPL"_qs);
  EXPECT_EQ(r.trades[0].currency, u"USD"_qs);
  EXPECT_EQ(r.trades[0].shares, 5);
  EXPECT_EQ(r.trades[1].shares, -2);
  EXPECT_EQ(r.trades[0].time, u"2025-01-02T09:15:00.000Z"_qs);
  EXPECT_EQ(r.trades[0].instrumentKey(), r.trades[1].instrumentKey());
}

// The preview reads rows by the same code as the import: the same trades, skips and problems.
TEST(BrokerRows, PreviewShowsRowsAsTheImportReadsThem) {
  const CsvTable table = tableOf(testing::avanzaFile());
  const PresetMatch match = *detectPreset(table.header);
  // The preview takes only the first 7 data rows, each marked as a trade, a skip or a problem.
  const auto preview = previewRows(table, match.map, match.preset->words, 7);
  ASSERT_EQ(preview.size(), 7u);
  const TradeReading all = readTrades(table, match.map, match.preset->words);
  using Kind = PreviewRow::Kind;
  const std::vector<Kind> kinds{Kind::trade, Kind::trade, Kind::skipped, Kind::skipped,
                                Kind::trade, Kind::trade, Kind::problem};
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(preview[i].kind, kinds[i]) << "row " << i;
  EXPECT_EQ(preview[2].reason, u"Utdelning"_qs);
  EXPECT_EQ(preview[6].line, 8);
  EXPECT_EQ(preview[6].reason, all.problems[0].reason);
  // Preview row 4 is the third trade in the file, so its price must equal all.trades[2].price.
  EXPECT_EQ(preview[4].trade->price, all.trades[2].price);
  // A limit above the row count gives one preview row per table row.
  EXPECT_EQ(previewRows(table, match.map, match.preset->words, 100).size(), table.rows.size());
}

TEST(BrokerColumns, SpecsRoundTripAndSayWhatIsWrong) {
  // "Valuta" appears twice and "Name, long" holds a comma, so neither can be named unambiguously
  // in map text.
  const std::vector<QString> header{u"Datum"_qs,  u"Typ"_qs,    u"Antal"_qs,     u"Kurs"_qs,
                                    u"Valuta"_qs, u"Valuta"_qs, u"Name, long"_qs};
  const auto parsed = ColumnMap::parseMapText(
      u"date=datum,side=Typ,quantity=Antal,price=Kurs,currency=#6,name=#7"_qs, header);
  ASSERT_TRUE(std::holds_alternative<ColumnMap>(parsed));
  const ColumnMap map = std::get<ColumnMap>(parsed);
  EXPECT_EQ(map.index(Column::date), 0);
  EXPECT_EQ(map.index(Column::currency), 5) << "the second column of a repeated name, by position";
  // A name with a comma and a repeated name are written by position, so the text reads back the same.
  const QString mapText = map.toMapText(header);
  // The text is written back with the header's own spelling, and by position where a name is
  // repeated or holds a comma, so parsing it again gives an equal map.
  EXPECT_EQ(mapText, u"date=Datum,side=Typ,quantity=Antal,price=Kurs,currency=#6,name=#7"_qs);
  EXPECT_EQ(std::get<ColumnMap>(ColumnMap::parseMapText(mapText, header)), map);

  struct Case {
    const char16_t* mapText;
    const char* says;
  };
  // Each bad map text must fail with a message containing says. The header has seven columns and
  // positions start at 1, so #9 and #0 name no column.
  for (const Case& c : std::vector<Case>{{u"", "empty"},
                                         {u"date", "column=header"},
                                         {u"when=Datum", "not a column"},
                                         {u"date=Datum,date=Typ", "twice"},
                                         {u"date=Dag", "no column \"Dag\""},
                                         {u"date=#9", "no column"},
                                         {u"date=#0", "no column"}}) {
    const auto bad = ColumnMap::parseMapText(QString::fromUtf16(c.mapText), header);
    ASSERT_TRUE(std::holds_alternative<QString>(bad)) << QString::fromUtf16(c.mapText).toStdString();
    EXPECT_TRUE(std::get<QString>(bad).contains(QString::fromUtf8(c.says)))
        << std::get<QString>(bad).toStdString();
  }

  // missing() lists the required columns not yet set; name is enough to name the instrument.
  ColumnMap partial;
  partial.set(Column::date, 0);
  partial.set(Column::name, 6);
  EXPECT_EQ(partial.missing(), (std::vector<Column>{Column::quantity, Column::price, Column::side}));
  // A signed quantity satisfies both quantity and side, leaving only price.
  partial.set(Column::signedQuantity, 2);
  EXPECT_EQ(partial.missing(), (std::vector<Column>{Column::price}));
}

// A broker's header with a renamed column is recognised, and says which column it lacks, so the
// import can fall back to the mapping step; a header of another kind is no preset at all.
TEST(BrokerColumns, PresetsAreRecognisedByTheirHeader) {
  // Reads a one-line file so the header is split exactly as a real export's would be.
  const auto header = [](const QString& line) { return tableOf((line + u"\n"_qs).toUtf8()).header; };
  // Avanza's header with "Kurs" renamed to "Pris" is still detected as Avanza, and "Kurs" is
  // reported missing.
  const auto renamed = detectPreset(header(
      u"Datum;Konto;Typ av transaktion;Värdepapper/beskrivning;Antal;Pris;Belopp;Courtage;Valuta;ISIN"_qs));
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->preset->id, u"avanza"_qs);
  EXPECT_FALSE(renamed->complete());
  EXPECT_EQ(renamed->missing, QStringList{u"Kurs"_qs});

  // An English header and a two-column fragment match no preset.
  EXPECT_FALSE(detectPreset(header(u"Date,Action,Symbol,Quantity,Price"_qs)).has_value());
  EXPECT_FALSE(detectPreset(header(u"Antal;Kurs"_qs)).has_value());
  // presetById ignores case, returns a pointer into presets() and returns nullptr for an unknown
  // id.
  EXPECT_EQ(presetById(u"Nordnet"_qs), &presets()[1]);
  EXPECT_EQ(presetById(u"degiro"_qs), nullptr);

  // A preset given by name over a file that lacks one of its columns lists what is missing.
  const PresetMatch nordnetOverAvanza =
      matchPreset(*presetById(u"nordnet"_qs), tableOf(testing::avanzaFile()).header);
  // matchPreset applies the named preset even when columns are missing, listing each one it could
  // not find.
  EXPECT_TRUE(nordnetOverAvanza.missing.contains(u"Affärsdag"_qs));
}

TEST(BrokerColumns, MapsAreRememberedPerHeaderAcrossRestarts) {
  FixedClock clock(QDateTime::fromString(u"2025-10-01T12:00:00Z"_qs, Qt::ISODate));
  testing::TestDevice device(clock);
  const std::vector<QString> header{u"When"_qs, u"Side"_qs, u"Qty"_qs, u"Px"_qs, u"Ticker"_qs};
  const std::vector<QString> other{u"When"_qs, u"Side"_qs, u"Qty"_qs, u"Price"_qs, u"Ticker"_qs};
  const ColumnMap map = std::get<ColumnMap>(
      ColumnMap::parseMapText(u"date=When,side=Side,quantity=Qty,price=Px,symbol=Ticker"_qs, header));
  // Maps are stored in the device's prefs under a key derived from the whole header. reopen()
  // shows they outlast a restart, and a header differing in one name finds nothing.
  EXPECT_FALSE(rememberedMap(*device.prefs, header).has_value());
  rememberMap(*device.prefs, header, map);
  device.reopen();
  EXPECT_EQ(rememberedMap(*device.prefs, header), map);
  EXPECT_FALSE(rememberedMap(*device.prefs, other).has_value());
  EXPECT_NE(headerKey(header), headerKey(other));
  // Field boundaries count: "a" + "bc" is not "ab" + "c".
  EXPECT_NE(headerKey({u"a"_qs, u"bc"_qs}), headerKey({u"ab"_qs, u"c"_qs}));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::broker
