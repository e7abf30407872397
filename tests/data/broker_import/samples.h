#pragma once

// Broker exports as the tests write them: Avanza's (semicolons, decimal commas, grouped thousands)
// and Nordnet's (tabs, UTF-16 with its byte order mark as Nordnet writes it), each with buys, a
// sale, a fee, a dividend, a deposit, an unknown ISIN and a damaged row, in any encoding.

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include "data/broker_import/csv_reader.h"

namespace vantory::testing {

inline QByteArray encode(const QString& text, broker::TextEncoding encoding) {
  switch (encoding) {
    case broker::TextEncoding::utf8:
      return text.toUtf8();
    case broker::TextEncoding::utf8Bom:
      return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case broker::TextEncoding::utf16le: {
      QStringEncoder encoder(QStringEncoder::Utf16LE);
      return QByteArray("\xFF\xFE") + QByteArray(encoder(text));
    }
  }
  return {};
}

// The lines of an Avanza export, header first; "\u00a0" is the no-break space Avanza groups with.
inline QStringList avanzaLines() {
  return {
      QStringLiteral(
          "Datum;Konto;Typ av transaktion;Värdepapper/beskrivning;Antal;Kurs;Belopp;Courtage;Valuta;ISIN"),
      // line 2: a buy with a fee; 19 kr over 100 shares adds 0.19 a share
      QStringLiteral("2025-03-03;ISK 1234;Köp;Volvo B;100;250,50;-25 069,00;19,00;SEK;SE0000115446"),
      // line 3: a sale in summer time, written with a negative quantity as Avanza does
      QStringLiteral("2025-06-10;ISK 1234;Sälj;Volvo B;-40;270,00;10 781,00;19,00;SEK;SE0000115446"),
      QStringLiteral("2025-05-02;ISK 1234;Utdelning;Volvo B;60;7,00;420,00;;SEK;SE0000115446"),
      QStringLiteral("2025-02-28;ISK 1234;Insättning;Insättning;;;50 000,00;;SEK;"),
      // line 6: thousands grouped by a no-break space
      QStringLiteral(
          "2025-04-01;ISK 1234;Köp;Sandvik;1\u00a0000;200,10;-200\u00a0169,00;69,00;SEK;SE0000667891"),
      // line 7: an ISIN the quote service does not know
      QStringLiteral("2025-04-02;ISK 1234;Köp;Okänt bolag;10;15,50;-156,00;1,00;SEK;SE0099999999"),
      // line 8: damaged
      QStringLiteral("2025-04-03;ISK 1234;Köp;Volvo B;tio;250,00;-2 500,00;1,00;SEK;SE0000115446"),
      // line 9: a quoted name that holds the delimiter; a price grouped with a dot
      QStringLiteral("2025-04-04;Depå 5678;Köp;\"Evolution; B\";3;1.045,50;-3 137,50;1,00;SEK;SE0012673267"),
      QStringLiteral("2025-04-05;ISK 1234;Insättning;Insättning;;;1 000,00;;SEK;"),
  };
}

inline QByteArray avanzaFile(broker::TextEncoding encoding = broker::TextEncoding::utf8Bom,
                             const QStringList& lines = avanzaLines()) {
  return encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), encoding);
}

inline QStringList nordnetLines() {
  const QString tab = QStringLiteral("\t");
  const auto row = [&](const QStringList& fields) { return fields.join(tab); };
  return {
      row({QStringLiteral("Id"), QStringLiteral("Bokföringsdag"), QStringLiteral("Affärsdag"),
           QStringLiteral("Likviddag"), QStringLiteral("Depå"), QStringLiteral("Transaktionstyp"),
           QStringLiteral("Värdepapper"), QStringLiteral("ISIN"), QStringLiteral("Antal"),
           QStringLiteral("Kurs"), QStringLiteral("Ränta"), QStringLiteral("Total Avgift"),
           QStringLiteral("Valuta"), QStringLiteral("Belopp"), QStringLiteral("Valuta")}),
      // line 2: a buy in USD with a fee of 1.50 over 10 shares
      row({QStringLiteral("9001"), QStringLiteral("2025-03-05"), QStringLiteral("2025-03-04"),
           QStringLiteral("2025-03-06"), QStringLiteral("1111222"), QStringLiteral("KÖPT"),
           QStringLiteral("Apple"), QStringLiteral("US0378331005"), QStringLiteral("10"),
           QStringLiteral("170,25"), QString(), QStringLiteral("1,50"), QStringLiteral("USD"),
           QStringLiteral("-1 704,00"), QStringLiteral("USD")}),
      // line 3: a sale, the quantity written positive
      row({QStringLiteral("9002"), QStringLiteral("2025-08-12"), QStringLiteral("2025-08-11"),
           QStringLiteral("2025-08-13"), QStringLiteral("1111222"), QStringLiteral("SÅLT"),
           QStringLiteral("Apple"), QStringLiteral("US0378331005"), QStringLiteral("4"),
           QStringLiteral("200,00"), QString(), QStringLiteral("2,00"), QStringLiteral("USD"),
           QStringLiteral("798,00"), QStringLiteral("USD")}),
      row({QStringLiteral("9003"), QStringLiteral("2025-08-20"), QStringLiteral("2025-08-20"),
           QStringLiteral("2025-08-20"), QStringLiteral("1111222"), QStringLiteral("UTDELNING"),
           QStringLiteral("Apple"), QStringLiteral("US0378331005"), QStringLiteral("6"),
           QStringLiteral("0,25"), QString(), QString(), QStringLiteral("USD"), QStringLiteral("1,50"),
           QStringLiteral("USD")}),
      // line 5: a date that does not exist
      row({QStringLiteral("9004"), QStringLiteral("2025-02-30"), QStringLiteral("2025-02-30"),
           QStringLiteral("2025-02-30"), QStringLiteral("1111222"), QStringLiteral("KÖPT"),
           QStringLiteral("Apple"), QStringLiteral("US0378331005"), QStringLiteral("1"),
           QStringLiteral("170,00"), QString(), QStringLiteral("1,00"), QStringLiteral("USD"),
           QStringLiteral("-171,00"), QStringLiteral("USD")}),
      // line 6: two fills of one order, alike in all but their ids
      row({QStringLiteral("9005"), QStringLiteral("2025-09-01"), QStringLiteral("2025-09-01"),
           QStringLiteral("2025-09-03"), QStringLiteral("1111222"), QStringLiteral("KÖPT"),
           QStringLiteral("Volvo B"), QStringLiteral("SE0000115446"), QStringLiteral("1 500"),
           QStringLiteral("260"), QString(), QStringLiteral("0"), QStringLiteral("SEK"),
           QStringLiteral("-390 000"), QStringLiteral("SEK")}),
      row({QStringLiteral("9006"), QStringLiteral("2025-09-01"), QStringLiteral("2025-09-01"),
           QStringLiteral("2025-09-03"), QStringLiteral("1111222"), QStringLiteral("KÖPT"),
           QStringLiteral("Volvo B"), QStringLiteral("SE0000115446"), QStringLiteral("1 500"),
           QStringLiteral("260"), QString(), QStringLiteral("0"), QStringLiteral("SEK"),
           QStringLiteral("-390 000"), QStringLiteral("SEK")}),
  };
}

inline QByteArray nordnetFile(broker::TextEncoding encoding = broker::TextEncoding::utf16le,
                              const QStringList& lines = nordnetLines()) {
  return encode(lines.join(QStringLiteral("\n")) + QStringLiteral("\n"), encoding);
}

}  // namespace vantory::testing
