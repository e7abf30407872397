#pragma once

// Every amount, percentage, share count and date on screen is written by these functions, in the
// application's language ("en" or "sv"), with ICU's locale data.

#include <QDateTime>
#include <QString>
#include <optional>
#include <string>

namespace vantory {

// The minus sign every negative figure is written with.
inline constexpr char16_t kMinusSign = u'\u2212';

// Money in the locale's currency pattern with the currency's narrow symbol (the code itself where
// the locale data has none) and exactly `decimals` decimals: "$1,234.50", "−1 234,50 kr".
QString formatMoney(const QString& currencyCode, const QString& locale, double value, int decimals = 2);
// formatMoney with a "+" before values above zero.
QString formatSignedMoney(double value, const QString& currencyCode, const QString& locale, int decimals = 2);
// `percent` is a percentage (12.5 means 12.5 %); above zero it gets a "+".
QString formatPct(double percent, const QString& locale, int decimals = 2);
// Grouped thousands, up to `maxDecimals` decimals without trailing zeros.
QString formatNumber(const QString& locale, double value, int maxDecimals = 4);

// A number as it is put into an input for editing: no grouping, the locale's decimal mark, and every
// decimal the value holds (the shortest text that reads back as the same number), at least
// `minDecimals` of them. parseDecimal reads it back exactly, whatever the language.
QString inputNumber(const QString& locale, double value, int minDecimals = 0);

// A typed amount, price or count: digits with at most one decimal separator ("," or "."), thousand
// separators and spaces allowed. Nothing for anything else, signs included.
std::optional<double> parseDecimal(const QString& text);

// The same functions in the application's current language.
QString money(double value, const QString& currencyCode, int decimals = 2);
QString sharesText(double shares);

// The local date-time written with the locale's best pattern for an ICU skeleton such as "Hm",
// "E HH:mm", "d MMM", "d MMM y", "yMMMd" or "MMMd".
QString formatSkeleton(const QDateTime& time, const QString& skeleton, const QString& locale);

// A time of an event relative to `now`: "HH:mm" today, the day and month before the time on other
// days of this year, and with the year in other years. Empty when there is no time.
QString formatWhen(const std::optional<QDateTime>& time, const QDateTime& now, const QString& locale);

// A number with exactly `decimals` decimals and grouped thousands: "1,234.50", "1 234,50".
QString formatFixed(const QString& locale, double value, int decimals);
// Large numbers shortened as the locale does: "1.2M", "3.4B" ("1,2 mn", "3,4 md" in Swedish).
QString formatCompact(const QString& locale, double value);
// The same for an amount, with the currency's narrow symbol: "$3.4B", "3,4 md kr".
QString formatCompactMoney(const QString& currencyCode, const QString& locale, double value);

// Reads the locale data that writing amounts and dates needs, which the first amount and the first
// date written would otherwise read: for a moment when the program would only wait.
void prepareFormats(const QString& locale);

// The locale's plural category of a count ("one", "other", ...).
QString pluralCategory(const QString& locale, double count);

// Text from the domain (UTF-8) as a QString.
inline QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace vantory
