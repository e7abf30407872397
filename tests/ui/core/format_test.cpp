/*
 * Table-driven checks of the locale-aware helpers in format.h: money, signed money, percentages,
 * plain numbers, dates by skeleton, timestamps relative to now and plural categories, plus
 * parseDecimal reading typed input. Each test builds an array of cases and makes one call per
 * case, streaming the case's name or value into the failure message so a broken row can be
 * identified. The input-number test feeds every string inputNumber produces straight back into
 * parseDecimal and requires the very same double. Expected strings hold U+00A0 and U+2212, so they
 * are built through q rather than plain Latin-1 literals.
 */
#include "ui/core/format.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <limits>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Quiet NaN shared by the money tables; the expected "$NaN" rows show it printed after the symbol
// with neither a plus nor a minus.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

QString q(const char16_t* s) {
  return QString::fromUtf16(s);
}

// ICU writes the locale's no-break spaces (U+00A0) and, in Swedish, the minus sign U+2212.
struct MoneyCase {
  // Label streamed into the failure message, so a failing row is named rather than counted.
  const char* name;
  QString currency;
  QString locale;
  double value;
  // Fraction digits requested: with 0, 1234567.4 loses its fraction and prints as "1 234 567 kr";
  // with 4, 0.12345 becomes "0.1235".
  int decimals;
  QString expected;
};

TEST(FormatMoneyTest, Table) {
  // The rows show the symbol placement following the locale rather than the currency: before the
  // amount in en ("$1,234.50"), after it with a no-break space in sv. A code with no symbol
  // ("CHF", or "X1", which is no currency) is written as given, separated by a no-break space.
  const MoneyCase cases[] = {
      {"sek en negative", QStringLiteral("SEK"), QStringLiteral("en"), -1234.5, 2,
       q(u"\u2212kr\u00A01,234.50")},
      {"sek sv negative", QStringLiteral("SEK"), QStringLiteral("sv"), -1234.5, 2,
       q(u"\u22121\u00A0234,50\u00A0kr")},
      {"usd en", QStringLiteral("USD"), QStringLiteral("en"), 1234.5, 2, q(u"$1,234.50")},
      {"usd sv", QStringLiteral("USD"), QStringLiteral("sv"), 1234.5, 2, q(u"1\u00A0234,50\u00A0$")},
      {"chf en letters apart", QStringLiteral("CHF"), QStringLiteral("en"), 1, 2, q(u"CHF\u00A01.00")},
      {"eur en negative", QStringLiteral("EUR"), QStringLiteral("en"), -1, 2, q(u"\u2212\u20AC1.00")},
      {"no decimals", QStringLiteral("SEK"), QStringLiteral("sv"), 1234567.4, 0,
       q(u"1\u00A0234\u00A0567\u00A0kr")},
      {"four decimals", QStringLiteral("USD"), QStringLiteral("en"), 0.12345, 4, q(u"$0.1235")},
      {"half rounds up", QStringLiteral("USD"), QStringLiteral("en"), 2.345, 2, q(u"$2.35")},
      {"zero", QStringLiteral("SEK"), QStringLiteral("en"), 0, 2, q(u"kr\u00A00.00")},
      {"not a currency code", QStringLiteral("X1"), QStringLiteral("en"), 5, 2, q(u"X1\u00A05.00")},
      {"not a number", QStringLiteral("USD"), QStringLiteral("en"), kNaN, 2, q(u"$NaN")},
  };
  for (const MoneyCase& c : cases) {
    // Every row runs even after an earlier failure, since EXPECT does not stop the loop.
    EXPECT_EQ(formatMoney(c.currency, c.locale, c.value, c.decimals), c.expected) << c.name;
  }
}

// formatSignedMoney takes the value first and the currency second, unlike formatMoney, which takes
// the currency first.
TEST(FormatMoneyTest, SignedMoneyPutsPlusOnlyAboveZero) {
  struct Case {
    double value;
    QString locale;
    QString expected;
  };
  // The plus sign follows the raw value, not the rounded text: 0.001 shows "+$0.00" while exactly
  // 0 shows no sign, and NaN gets none either.
  const Case cases[] = {
      {0, QStringLiteral("en"), q(u"$0.00")},
      {0.001, QStringLiteral("en"), q(u"+$0.00")},
      {12.5, QStringLiteral("sv"), q(u"+12,50\u00A0$")},
      {-12.5, QStringLiteral("en"), q(u"\u2212$12.50")},
      {kNaN, QStringLiteral("en"), q(u"$NaN")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatSignedMoney(c.value, QStringLiteral("USD"), c.locale), c.expected) << c.value;
}

TEST(FormatPctTest, Table) {
  struct Case {
    double value;
    QString locale;
    int decimals;
    QString expected;
  };
  // Unlike money, every value above zero gets a plus here. -0.001 rounds to 0.00 yet keeps its
  // minus, and Swedish puts a no-break space before the percent sign.
  const Case cases[] = {
      {0, QStringLiteral("en"), 2, q(u"0.00%")},
      {-3.456, QStringLiteral("en"), 2, q(u"\u22123.46%")},
      {12.5, QStringLiteral("en"), 2, q(u"+12.50%")},
      {12.5, QStringLiteral("sv"), 2, q(u"+12,50\u00A0%")},
      {-3.456, QStringLiteral("sv"), 2, q(u"\u22123,46\u00A0%")},
      {1234.5, QStringLiteral("en"), 1, q(u"+1,234.5%")},
      {7, QStringLiteral("en"), 0, q(u"+7%")},
      {-0.001, QStringLiteral("en"), 2, q(u"\u22120.00%")},
  };
  for (const Case& c : cases) EXPECT_EQ(formatPct(c.value, c.locale, c.decimals), c.expected) << c.value;
}

TEST(FormatNumberTest, Table) {
  struct Case {
    double value;
    QString locale;
    int maxDecimals;
    QString expected;
  };
  // maxDecimals is only a ceiling: trailing zeros are dropped (10 stays "10" and 2.5 stays "2.5"
  // with four allowed), while 1234.56789 is cut to four places. With none allowed, 0.5 becomes
  // "1". Grouping still applies, as in "1 234".
  const Case cases[] = {
      {1234.56789, QStringLiteral("en"), 4, q(u"1,234.5679")},
      {1234.56789, QStringLiteral("sv"), 4, q(u"1\u00A0234,5679")},
      {10, QStringLiteral("en"), 4, q(u"10")},
      {2.5, QStringLiteral("en"), 4, q(u"2.5")},
      {2.5, QStringLiteral("sv"), 4, q(u"2,5")},
      {-1500, QStringLiteral("en"), 4, q(u"\u22121,500")},
      {0.5, QStringLiteral("en"), 0, q(u"1")},
      {1234, QStringLiteral("sv"), 2, q(u"1\u00A0234")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatNumber(c.locale, c.value, c.maxDecimals), c.expected) << c.value;
}

TEST(ParseDecimalTest, Table) {
  struct Case {
    QString text;
    std::optional<double> expected;
  };
  // The rows lay out the accepted grammar. Spaces, no-break spaces and narrow no-break spaces
  // (U+202F) are ignored. When both '.' and ',' appear, the later one is the decimal mark, so
  // "1,234.5" and "1.234,5" both give 1234.5. A lone comma is decimal, so "1,234" reads as 1.234.
  // A sign, an exponent, a bare leading or trailing mark, a repeated mark, blank input, letters or
  // non-ASCII digits all give nullopt.
  const Case cases[] = {
      {q(u" 1 234,5 "), 1234.5},
      {q(u"1\u00A0234,5"), 1234.5},
      {q(u"1\u202F234,5"), 1234.5},
      {QStringLiteral("1,234.5"), 1234.5},
      {QStringLiteral("1.234,5"), 1234.5},
      {QStringLiteral("1.234,56"), 1234.56},
      {QStringLiteral("12,5"), 12.5},
      {QStringLiteral("1,234"), 1.234},
      {QStringLiteral("0"), 0.0},
      {QStringLiteral("007"), 7.0},
      {QStringLiteral("-5"), std::nullopt},
      {q(u"\u22125"), std::nullopt},
      {QStringLiteral("+5"), std::nullopt},
      {QStringLiteral("1e3"), std::nullopt},
      {QStringLiteral(".5"), std::nullopt},
      {QStringLiteral("5."), std::nullopt},
      {QStringLiteral("1.234.567"), std::nullopt},
      {QStringLiteral("1,2,3"), std::nullopt},
      {QString(), std::nullopt},
      {QStringLiteral("   "), std::nullopt},
      {QStringLiteral("abc"), std::nullopt},
      {q(u"\u0661\u0662"), std::nullopt},  // digits of another script
  };
  for (const Case& c : cases) {
    const auto result = parseDecimal(c.text);
    // ASSERT ends the whole test at the first row whose presence is wrong, which keeps the
    // dereference below from touching an empty optional.
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.text.toStdString();
    if (result) {
      // EXPECT_DOUBLE_EQ allows a few units in the last place, so a value such as 1234.56 need not
      // match the literal bit for bit.
      EXPECT_DOUBLE_EQ(*result, *c.expected) << c.text.toStdString();
    }
  }
}

// Numbers put into inputs for editing: never grouped (a grouped "1,234" would read back as 1.234),
// every decimal kept, and read back by parseDecimal as exactly the same number.
TEST(InputNumberTest, NoGroupingEveryDecimalAndReadsBackExactly) {
  struct Case {
    double value;
    QString locale;
    int minDecimals;
    QString expected;
  };
  // minDecimals pads but never cuts: 3.5 becomes "3.50", while 3.123456 keeps all six digits with
  // a minimum of 2. 0.1 + 0.2 shows its shortest exact form, and 1e-7 stays in plain notation,
  // which parseDecimal can read, since it rejects exponents.
  const Case cases[] = {
      {1234, QStringLiteral("en"), 0, q(u"1234")},
      {1234, QStringLiteral("sv"), 0, q(u"1234")},
      {1234.5, QStringLiteral("en"), 0, q(u"1234.5")},
      {1234.5, QStringLiteral("sv"), 0, q(u"1234,5")},
      {0.123456, QStringLiteral("en"), 0, q(u"0.123456")},
      {1234567.891, QStringLiteral("en"), 0, q(u"1234567.891")},
      {0.1 + 0.2, QStringLiteral("en"), 0, q(u"0.30000000000000004")},
      {0.0000001, QStringLiteral("sv"), 0, q(u"0,0000001")},
      {3.5, QStringLiteral("en"), 2, q(u"3.50")},
      {2, QStringLiteral("sv"), 2, q(u"2,00")},
      {3.123456, QStringLiteral("sv"), 2, q(u"3,123456")},
  };
  for (const Case& c : cases) {
    const QString text = inputNumber(c.locale, c.value, c.minDecimals);
    EXPECT_EQ(text, c.expected) << c.value;
    const auto back = parseDecimal(text);
    ASSERT_TRUE(back.has_value()) << text.toStdString();
    // Plain EXPECT_EQ, not EXPECT_DOUBLE_EQ: the text must read back bit for bit.
    EXPECT_EQ(*back, c.value) << text.toStdString();
  }
}

TEST(FormatSkeletonTest, DatesAndTimesInBothLanguages) {
  // The wall time is given in a named zone, so the expected 09:07 matches the time as written
  // here; 5 March 2024 is a Tuesday, hence "Tue" and "tis".
  const QDateTime at(QDate(2024, 3, 5), QTime(9, 7), QTimeZone("Europe/Stockholm"));
  struct Case {
    const char* skeleton;
    const char* locale;
    QString expected;
  };
  // A skeleton names fields, not their order: "d MMM" gives "Mar 5" in en but "5 mars" in sv, and
  // "yMMMd" matches "d MMM y" in en. "Hm" still prints a two-digit hour.
  const Case cases[] = {
      {"Hm", "en", QStringLiteral("09:07")},
      {"Hm", "sv", QStringLiteral("09:07")},
      {"E HH:mm", "en", QStringLiteral("Tue 09:07")},
      {"E HH:mm", "sv", QStringLiteral("tis 09:07")},
      {"d MMM", "en", QStringLiteral("Mar 5")},
      {"d MMM", "sv", QStringLiteral("5 mars")},
      {"d MMM y", "en", QStringLiteral("Mar 5, 2024")},
      {"d MMM y", "sv", QStringLiteral("5 mars 2024")},
      {"yMMMd", "en", QStringLiteral("Mar 5, 2024")},
      {"MMMd", "sv", QStringLiteral("5 mars")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatSkeleton(at, QString::fromLatin1(c.skeleton), QString::fromLatin1(c.locale)), c.expected)
        << c.skeleton << " " << c.locale;
  }
}

TEST(FormatWhenTest, TodayOtherDayOtherYear) {
  // Three cases: the same day shows only the time, an earlier day of the same year adds the month
  // and day without the year, and a previous year adds the year as well (in sv, "31 dec. 2023
  // 23:05"). A missing time gives an empty string.
  const QDateTime now(QDate(2024, 3, 5), QTime(15, 0));
  EXPECT_EQ(formatWhen(std::nullopt, now, QStringLiteral("en")), QString());
  EXPECT_EQ(formatWhen(QDateTime(QDate(2024, 3, 5), QTime(8, 30)), now, QStringLiteral("en")),
            QStringLiteral("08:30"));
  EXPECT_EQ(formatWhen(QDateTime(QDate(2024, 1, 20), QTime(8, 30)), now, QStringLiteral("en")),
            QStringLiteral("Jan 20 08:30"));
  EXPECT_EQ(formatWhen(QDateTime(QDate(2023, 12, 31), QTime(23, 5)), now, QStringLiteral("sv")),
            QStringLiteral("31 dec. 2023 23:05"));
}

TEST(PluralCategoryTest, OneIsExactlyOneInBothLanguages) {
  // Both locales must give "one" for exactly 1 and "other" for 0 and 2.
  for (const char* locale : {"en", "sv"}) {
    EXPECT_EQ(pluralCategory(QString::fromLatin1(locale), 0), QStringLiteral("other"));
    EXPECT_EQ(pluralCategory(QString::fromLatin1(locale), 1), QStringLiteral("one"));
    EXPECT_EQ(pluralCategory(QString::fromLatin1(locale), 2), QStringLiteral("other"));
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
