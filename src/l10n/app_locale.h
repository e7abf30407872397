#pragma once

// Which language the program speaks: English or Swedish, chosen by the "locale" preference or, when
// that is empty, by the system.

#include <QString>
#include <QStringList>

namespace vantory {

// The supported languages, in order: "en", "sv".
const QStringList& supportedLanguages();

// The canonical language subtag of a locale code: "sv_SE" gives "sv", deprecated codes are replaced
// by their current ones ("iw" gives "he", "in" gives "id", "mo" gives "ro").
QString canonicalLanguage(const QString& code);

// The language to use: the stored code when it is not empty, else the system's language; "sv"
// gives Swedish, everything else English.
QString appLocale(const QString& storedCode, const QString& systemLocale);

}  // namespace vantory
