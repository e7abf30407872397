/*
 * Turns numbers, amounts, percentages and date-times into locale text through ICU's C API, and
 * reads typed decimals back. Number output goes through formatWith(), which takes an ICU number
 * skeleton and reuses one cached formatter per skeleton and locale. Dates go through
 * formatSkeleton(), which caches one date format per skeleton, locale and time zone, and one
 * pattern generator per locale. When ICU fails, the output falls back to Qt's plain number or ISO
 * date text. Negative results get the true minus sign in place of the first hyphen.
 */
#include "ui/core/format.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/unumberformatter.h>
#include <unicode/upluralrules.h>

#include <QDebug>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "data/logging.h"
#include "l10n/language.h"

namespace vantory {
namespace {

// ICU's UChar is UTF-16, like QString's storage. The pointer is valid only while `s` lives
// unchanged.
const UChar* u16(const QString& s) {
  return reinterpret_cast<const UChar*>(s.utf16());
}

// ICU wants underscores: "en-US" becomes "en_US". An empty locale becomes "en".
QByteArray icuLocale(const QString& locale) {
  QString id = locale;
  id.replace(QLatin1Char('-'), QLatin1Char('_'));
  return id.isEmpty() ? QByteArrayLiteral("en") : id.toLatin1();
}

struct NumberFormatterDeleter {
  void operator()(UNumberFormatter* f) const { unumf_close(f); }
};
struct DateFormatDeleter {
  void operator()(UDateFormat* f) const { udat_close(f); }
};
struct PatternGeneratorDeleter {
  void operator()(UDateTimePatternGenerator* g) const { udatpg_close(g); }
};

// ICU formatters are costly to build and cheap to reuse; the program formats on one thread, so one
// cache per kind is enough.
UNumberFormatter* numberFormatter(const QString& skeleton, const QString& locale) {
  static std::map<std::pair<QString, QString>, std::unique_ptr<UNumberFormatter, NumberFormatterDeleter>>
      cache;
  auto key = std::make_pair(skeleton, locale);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  UNumberFormatter* f = unumf_openForSkeletonAndLocale(u16(skeleton), static_cast<int32_t>(skeleton.size()),
                                                       icuLocale(locale).constData(), &status);
  if (U_FAILURE(status)) {
    if (f != nullptr) unumf_close(f);
    return nullptr;
  }
  // The cache owns the formatter. Entries are never removed, so the returned pointer stays valid.
  cache.emplace(key, std::unique_ptr<UNumberFormatter, NumberFormatterDeleter>(f));
  return f;
}

QString formatWith(const QString& skeleton, const QString& locale, double value) {
  UNumberFormatter* f = numberFormatter(skeleton, locale);
  // Without a formatter, the value comes back as Qt's plain text, with no grouping or locale
  // marks.
  if (f == nullptr) return QString::number(value);
  UErrorCode status = U_ZERO_ERROR;
  UFormattedNumber* result = unumf_openResult(&status);
  unumf_formatDouble(f, value, result, &status);
  UChar buffer[128];
  // Text longer than 128 units sets an ICU overflow error, which leads to the same fallback.
  const int32_t length = unumf_resultToString(result, buffer, 128, &status);
  unumf_closeResult(result);
  if (U_FAILURE(status)) return QString::number(value);
  return QString(reinterpret_cast<const QChar*>(buffer), length);
}

// 2 gives ".00", exactly two decimals. 0 or less gives whole numbers.
QString fractionSkeleton(int decimals) {
  if (decimals <= 0) return QStringLiteral("precision-integer");
  return QStringLiteral(".") + QString(decimals, QLatin1Char('0'));
}

// Half away from zero, as people round money by hand.
const QString kRounding = QStringLiteral(" rounding-mode-half-up");

// Only the first hyphen is replaced: "-1,234.50" becomes "−1,234.50".
void replaceFirstHyphen(QString& text) {
  const qsizetype at = text.indexOf(QLatin1Char('-'));
  if (at >= 0) text[at] = QChar(kMinusSign);
}

// Three ASCII letters in either case. Anything else, the empty text included, is written as a
// plain label beside the amount instead of going through ICU's currency data.
bool isCurrencyCode(const QString& code) {
  if (code.size() != 3) return false;
  for (QChar c : code) {
    if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
          (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
      return false;
  }
  return true;
}

}  // namespace

// Example for a non-ISO code: "BTCX" in "en" gives "BTCX", a no-break space, then "1,234.50". The
// no-break space keeps the regexes below from adding a second space.
QString formatMoney(const QString& currencyCode, const QString& locale, double value, int decimals) {
  QString text;
  if (isCurrencyCode(currencyCode)) {
    text = formatWith(QStringLiteral("currency/") + currencyCode + QStringLiteral(" unit-width-narrow ") +
                          fractionSkeleton(decimals) + kRounding,
                      locale, value);
  } else {
    // Not an ISO code: the plain amount with the code written beside it as the locale places symbols.
    const QString amount = formatWith(fractionSkeleton(decimals) + kRounding, locale, value);
    // Only Swedish puts the label after the amount; every other locale puts it first.
    const bool symbolFirst = !icuLocale(locale).startsWith("sv");
    if (currencyCode.isEmpty())
      text = amount;
    else if (symbolFirst)
      text = currencyCode + QChar(0x00A0) + amount;
    else
      text = amount + QChar(0x00A0) + currencyCode;
  }
  // A symbol made of letters never touches the digits: "kr1,234.50" reads as "kr 1,234.50".
  static const QRegularExpression lettersThenDigit(QStringLiteral("([A-Za-z]{2,})([0-9])"));
  // This second pass covers a letter suffix such as "50kr". Each pass adds at most one space, at
  // its first match.
  static const QRegularExpression digitThenLetters(QStringLiteral("([0-9])([A-Za-z]{2,})"));
  if (const auto m = lettersThenDigit.match(text); m.hasMatch())
    text.insert(m.capturedEnd(1), QLatin1Char(' '));
  if (const auto m = digitThenLetters.match(text); m.hasMatch())
    text.insert(m.capturedEnd(1), QLatin1Char(' '));
  replaceFirstHyphen(text);
  return text;
}

QString formatSignedMoney(double value, const QString& currencyCode, const QString& locale, int decimals) {
  const QString text = formatMoney(currencyCode, locale, value, decimals);
  // Zero, negatives and NaN get no "+". Negatives already carry the minus sign.
  return value > 0 ? QStringLiteral("+") + text : text;
}

QString formatPct(double percent, const QString& locale, int decimals) {
  // The "percent" unit writes the number as it is with the locale's percent sign and spacing, which
  // is the same as the percent pattern applied to the value ÷ 100, without the detour.
  QString text =
      formatWith(QStringLiteral("percent ") + fractionSkeleton(decimals) + kRounding, locale, percent);
  // Positives return before the hyphen swap, since they have no sign to replace.
  if (percent > 0) return QStringLiteral("+") + text;
  replaceFirstHyphen(text);
  return text;
}

QString formatNumber(const QString& locale, double value, int maxDecimals) {
  // maxDecimals 4 gives ".####", which drops trailing zeros: 1.5 stays 1.5, and 1.23456 rounds to
  // 1.2346. group-on-aligned groups every number of four or more digits, ignoring a locale's
  // minimum grouping.
  const QString precision = maxDecimals > 0 ? QStringLiteral(".") + QString(maxDecimals, QLatin1Char('#'))
                                            : QStringLiteral("precision-integer");
  const QString skeleton = precision + QStringLiteral(" group-on-aligned") + kRounding;
  QString text = formatWith(skeleton, locale, value);
  replaceFirstHyphen(text);
  return text;
}

QString inputNumber(const QString& locale, double value, int minDecimals) {
  // Infinity and NaN take formatNumber's text and never reach the decimal-mark handling below.
  if (!std::isfinite(value)) return formatNumber(locale, value);
  // Grouping is left out on purpose: "1,234" reads back as 1.234, a lone comma being a decimal mark.
  QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
  if (text.startsWith(QLatin1Char('-'))) text.replace(0, 1, QChar(kMinusSign));
  qsizetype point = text.indexOf(QLatin1Char('.'));
  const qsizetype decimals = point < 0 ? 0 : text.size() - point - 1;
  // minDecimals 2 turns "2" into "2.00" and "1.5" into "1.50". Digits beyond the minimum are never
  // cut.
  if (decimals < minDecimals) {
    if (point < 0) text.append(QLatin1Char('.'));
    text.append(QString(minDecimals - decimals, QLatin1Char('0')));
    point = text.indexOf(QLatin1Char('.'));
  }
  // The dot is swapped for the locale's mark last, so the counting above works on C-locale text.
  // In Swedish, "1.50" becomes "1,50".
  if (point >= 0) text.replace(point, 1, QLocale(locale).decimalPoint());
  return text;
}

std::optional<double> parseDecimal(const QString& input) {
  QString text;
  text.reserve(input.size());
  for (QChar c : input) {
    // Ordinary, no-break and narrow no-break spaces are all dropped, so grouped text such as "1
    // 234,5" reads as 1234.5.
    if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F)) continue;
    text.append(c);
  }
  if (text.isEmpty()) return std::nullopt;
  const qsizetype lastComma = text.lastIndexOf(QLatin1Char(','));
  const qsizetype lastDot = text.lastIndexOf(QLatin1Char('.'));
  // With only one kind of mark, every comma counts as a decimal point. "1,5" gives 1.5, "1,234"
  // gives 1.234, and "1,2,3" fails the shape check.
  if (lastComma < 0 || lastDot < 0) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
  } else if (lastDot < lastComma) {
    text.remove(QLatin1Char('.'));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
  } else {
    text.remove(QLatin1Char(','));
  }
  // Allows at most one point, with digits on both sides. Signs, exponents, ".5" and "5." are
  // refused.
  static const QRegularExpression shape(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
  if (!shape.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  // Out-of-range input is refused, either through `ok` or through the finiteness check.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString formatFixed(const QString& locale, double value, int decimals) {
  QString text =
      formatWith(fractionSkeleton(decimals) + QStringLiteral(" group-on-aligned") + kRounding, locale, value);
  replaceFirstHyphen(text);
  return text;
}

QString formatCompact(const QString& locale, double value) {
  // No rounding mode is given here, so ICU's default applies.
  QString text = formatWith(QStringLiteral("compact-short"), locale, value);
  replaceFirstHyphen(text);
  return text;
}

QString formatCompactMoney(const QString& currencyCode, const QString& locale, double value) {
  // A non-ISO label is placed as in formatMoney: after the amount in Swedish, before it in every
  // other locale.
  if (!isCurrencyCode(currencyCode)) {
    const QString amount = formatCompact(locale, value);
    if (currencyCode.isEmpty()) return amount;
    return icuLocale(locale).startsWith("sv") ? amount + QChar(0x00A0) + currencyCode
                                              : currencyCode + QChar(0x00A0) + amount;
  }
  // Unlike formatMoney, no space is added between digits and letters that follow them.
  QString text = formatWith(
      QStringLiteral("compact-short currency/") + currencyCode + QStringLiteral(" unit-width-narrow"), locale,
      value);
  // As formatMoney: a symbol of letters never touches the digits.
  static const QRegularExpression lettersThenDigit(QStringLiteral("([A-Za-z]{2,})([0-9])"));
  if (const auto m = lettersThenDigit.match(text); m.hasMatch())
    text.insert(m.capturedEnd(1), QLatin1Char(' '));
  replaceFirstHyphen(text);
  return text;
}

QString money(double value, const QString& currencyCode, int decimals) {
  return formatMoney(currencyCode, Language::currentName(), value, decimals);
}

QString sharesText(double shares) {
  return formatNumber(Language::currentName(), shares, 4);
}

QString formatSkeleton(const QDateTime& time, const QString& skeleton, const QString& locale) {
  // A time without a valid zone is written in the system zone. The zone id is part of the cache
  // key, so each zone has its own formatter.
  const QByteArray tzId = time.timeZone().isValid() ? time.timeZone().id() : QTimeZone::systemTimeZoneId();
  static std::map<std::tuple<QString, QString, QByteArray>, std::unique_ptr<UDateFormat, DateFormatDeleter>>
      cache;
  const auto key = std::make_tuple(skeleton, locale, tzId);
  auto it = cache.find(key);
  if (it == cache.end()) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray loc = icuLocale(locale);
    // A locale's pattern generator reads much of its data: one per locale serves every skeleton.
    static std::map<QByteArray, std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorDeleter>>
        generators;
    // operator[] creates an empty entry on first use, which is filled just below.
    auto& generator = generators[loc];
    if (!generator) generator.reset(udatpg_open(loc.constData(), &status));
    UChar pattern[96];
    // An error here, such as a pattern longer than 96 units, stays in `status`; udat_open then
    // does nothing, and the failure branch handles it.
    const int32_t length = udatpg_getBestPattern(generator.get(), u16(skeleton),
                                                 static_cast<int32_t>(skeleton.size()), pattern, 96, &status);
    const QString zone = QString::fromLatin1(tzId);
    UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, loc.constData(), u16(zone),
                                    static_cast<int32_t>(zone.size()), pattern, length, &status);
    // A failure is logged and not cached, so the next call tries to build the format again.
    if (U_FAILURE(status)) {
      if (format != nullptr) udat_close(format);
      qCDebug(lcUi).noquote() << "Date format failed: " << skeleton << u_errorName(status);
      return time.toString(Qt::ISODate);
    }
    it = cache.emplace(key, std::unique_ptr<UDateFormat, DateFormatDeleter>(format)).first;
  }
  UErrorCode status = U_ZERO_ERROR;
  UChar buffer[128];
  // UDate counts milliseconds since the epoch, the same count Qt gives.
  const int32_t length = udat_format(it->second.get(), static_cast<UDate>(time.toMSecsSinceEpoch()), buffer,
                                     128, nullptr, &status);
  if (U_FAILURE(status)) return time.toString(Qt::ISODate);
  return QString(reinterpret_cast<const QChar*>(buffer), length);
}

QString formatWhen(const std::optional<QDateTime>& time, const QDateTime& now, const QString& locale) {
  if (!time || !time->isValid()) return {};
  const QDateTime local = time->toLocalTime();
  const QDateTime localNow = now.toLocalTime();
  const QString clock = formatSkeleton(local, QStringLiteral("Hm"), locale);
  // Compares local calendar dates: 23:59 yesterday and 00:01 today fall on different days even
  // though they are two minutes apart.
  if (local.date() == localNow.date()) return clock;
  // In the same year, "d MMM" plus the clock. In other years, the year is added.
  const QString day = local.date().year() == localNow.date().year()
                          ? formatSkeleton(local, QStringLiteral("d MMM"), locale)
                          : formatSkeleton(local, QStringLiteral("d MMM y"), locale);
  return day + QLatin1Char(' ') + clock;
}

// Formats one amount and one month name and discards them, which fills the number cache, the
// locale's pattern generator and a date format for the system zone.
void prepareFormats(const QString& locale) {
  (void)formatMoney(QStringLiteral("SEK"), locale, 0);
  (void)formatSkeleton(QDateTime::currentDateTime(), QStringLiteral("MMM"), locale);
}

QString pluralCategory(const QString& locale, double count) {
  UErrorCode status = U_ZERO_ERROR;
  // The rules are opened and closed on every call. On any failure the category is "other", which
  // every locale defines.
  UPluralRules* rules = uplrules_open(icuLocale(locale).constData(), &status);
  UChar keyword[32];
  const int32_t length = uplrules_select(rules, count, keyword, 32, &status);
  uplrules_close(rules);
  if (U_FAILURE(status)) return QStringLiteral("other");
  return QString(reinterpret_cast<const QChar*>(keyword), length);
}

}  // namespace vantory
