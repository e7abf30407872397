// The import's texts for the user follow the program's language: with Swedish in force, every reason
// a row or a file is refused for reads in Swedish.

#include <gtest/gtest.h>

#include "data/broker_import/broker_columns.h"
#include "data/broker_import/broker_rows.h"
#include "data/broker_import/csv_reader.h"
#include "l10n/language.h"

namespace vantory::broker {
namespace VANTORY_TEST_FILE_ID {

// Language::instance() is shared by the whole test binary, so each test in this fixture switches
// the preference to "sv" before it runs and back to "en" afterwards; without the TearDown every
// later test in the binary would read Swedish texts.
class SwedishTexts : public ::testing::Test {
 protected:
  void SetUp() override { Language::instance().setPreference(u"sv"_qs); }
  void TearDown() override { Language::instance().setPreference(u"en"_qs); }
};

TEST_F(SwedishTexts, RowProblemsAndFileErrorsAreTranslated) {
  // Each data row after the header breaks exactly one rule, in the same order as the expected list
  // below, so problems[i] pairs with expected[i]. The sell row is refused because a fee of 11 on 1
  // at 10 exceeds proceeds of 10. The ISIN ending in 7 differs only in its final check digit from
  // the one the other rows use. The row with "extra" has 8 fields against the header's 7.
  const QByteArray file =
      "Datum;Typ;Antal;Kurs;Courtage;Valuta;ISIN\n"
      ";Köp;1;10;0;SEK;SE0000115446\n"
      "2025/01/02;Köp;1;10;0;SEK;SE0000115446\n"
      "2025-01-02;;1;10;0;SEK;SE0000115446\n"
      "2025-01-02;Köp;;10;0;SEK;SE0000115446\n"
      "2025-01-02;Köp;0;10;0;SEK;SE0000115446\n"
      "2025-01-02;Köp;1;;0;SEK;SE0000115446\n"
      "2025-01-02;Köp;1;0;0;SEK;SE0000115446\n"
      "2025-01-02;Köp;1;tio;0;SEK;SE0000115446\n"
      "2025-01-02;Köp;1;10;gratis;SEK;SE0000115446\n"
      "2025-01-02;Sälj;1;10;11;SEK;SE0000115446\n"
      "2025-01-02;Köp;1;10;0;kronor;SE0000115446\n"
      "2025-01-02;Köp;1;10;0;SEK;SE0000115447\n"
      "2025-01-02;Köp;1;10;0;SEK;\n"
      "2025-01-02;Köp;1;10;0;SEK;SE0000115446;extra\n"
      "2025-01-02;Köp;tio;10;0;SEK;SE0000115446\n";
  auto read = readCsv(file);
  const CsvTable& table = std::get<CsvTable>(read);
  const ColumnMap map = std::get<ColumnMap>(ColumnMap::parseMapText(
      u"date=Datum,side=Typ,quantity=Antal,price=Kurs,fee=Courtage,currency=Valuta,isin=ISIN"_qs,
      table.header));
  const TradeReading r = readTrades(table, map, defaultSideWords());
  // Every row is refused, so there is one problem per row; stopping here keeps the loop below from
  // indexing past the end of problems.
  ASSERT_EQ(r.problems.size(), table.rows.size());
  // The currency appears uppercased in its message ("KRONOR" for "kronor"), so the code is
  // uppercased before it is checked.
  const std::vector<const char*> expected{
      "raden saknar datum",
      "”2025/01/02” är inget datum",
      "raden saknar transaktionstyp",
      "raden saknar antal",
      "antalet är 0",
      "raden saknar kurs",
      "kursen 0 är inte över 0",
      "kursen ”tio” är inget tal",
      "avgiften ”gratis” är inget tal",
      "avgiften är större än försäljningen",
      "”KRONOR” är ingen valutakod",
      "”SE0000115447” är inget giltigt ISIN",
      "raden anger inget värdepapper",
      "raden har 8 fält där rubrikraden har 7",
      "antalet ”tio” är inget tal",
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r.problems[i].reason.toStdString(), expected[i]);
  }

  // When a mapped column is missing from the header, parseMapText returns a message QString
  // instead of a ColumnMap.
  const auto map2 = ColumnMap::parseMapText(u"date=Dag"_qs, table.header);
  EXPECT_EQ(std::get<QString>(map2).toStdString(), "Filen har ingen kolumn ”Dag”.");
  // An empty byte array is refused by readCsv itself, before any header or map is looked at.
  const auto empty = readCsv(QByteArray());
  EXPECT_EQ(std::get<CsvError>(empty).message.toStdString(), "Filen är tom.");
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::broker
