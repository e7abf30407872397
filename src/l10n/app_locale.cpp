/*
 * Reduces a locale code to its canonical language subtag with ICU and picks the program's language
 * from it: Swedish only for "sv", English for anything else, including an empty or unreadable
 * code.
 */
#include "l10n/app_locale.h"

#include <unicode/uloc.h>

namespace vantory {

const QStringList& supportedLanguages() {
  static const QStringList languages{QStringLiteral("en"), QStringLiteral("sv")};
  return languages;
}

QString canonicalLanguage(const QString& code) {
  // Hyphens become underscores so that "sv-SE" reaches ICU as "sv_SE"; an empty code gives "",
  // which appLocale then turns into English.
  const QByteArray id = code.trimmed().toLatin1().replace('-', '_');
  if (id.isEmpty()) return {};
  // ICU's language tag conversion applies the standard replacement table for language subtags.
  UErrorCode status = U_ZERO_ERROR;
  char canonical[ULOC_FULLNAME_CAPACITY];
  uloc_canonicalize(id.constData(), canonical, sizeof canonical, &status);
  char tag[ULOC_FULLNAME_CAPACITY];
  uloc_toLanguageTag(canonical, tag, sizeof tag, false, &status);
  // Both ICU calls share `status`, so a failure in either falls back to the text before the first
  // underscore, lowercased: "SV_se" gives "sv".
  if (U_FAILURE(status)) return QString::fromLatin1(id).section(QLatin1Char('_'), 0, 0).toLower();
  return QString::fromLatin1(tag).section(QLatin1Char('-'), 0, 0).toLower();
}

QString appLocale(const QString& storedCode, const QString& systemLocale) {
  const QString language = canonicalLanguage(storedCode.isEmpty() ? systemLocale : storedCode);
  return language == QStringLiteral("sv") ? QStringLiteral("sv") : QStringLiteral("en");
}

}  // namespace vantory
