/*
 * Builds a language's texts from the compiled translation files in the ":/i18n" resources and
 * answers lookups through them. lookupAppLocalizations lists the files with translationFiles and
 * loads each into its own translator. lookup then asks those translators in that order and falls
 * back to the source text.
 */
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include "l10n/app_locale.h"

namespace vantory {

AppLocalizations lookupAppLocalizations(const QString& locale) {
  const QString language = canonicalLanguage(locale);
  // The check and the stored name use the canonical form, so "sv_SE" is accepted as "sv"; the
  // message keeps the locale as it was given.
  if (!supportedLanguages().contains(language)) {
    throw UnsupportedLocale("AppLocalizations.delegate failed to load unsupported locale " +
                            locale.toStdString());
  }
  AppLocalizations texts;
  texts.locale_ = language;
  for (const QString& file : translationFiles(language)) {
    auto translator = std::make_shared<QTranslator>();
    // A file that fails to load is skipped, leaving the language with fewer translators instead of
    // failing.
    if (translator->load(file)) texts.translators_.push_back(std::move(translator));
  }
  return texts;
}

QStringList translationFiles(const QString& language) {
  const QString suffix = QLatin1Char('_') + language + QStringLiteral(".qm");
  QStringList files;
  const QDir folder(QStringLiteral(":/i18n"));
  // Sorted by name, so lookup asks the translators in a fixed order.
  for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
    if (name.endsWith(suffix)) files.append(folder.filePath(name));
  }
  return files;
}

QString AppLocalizations::lookup(const char* context, const char* source, int n) const {
  QString text;
  for (const auto& translator : translators_) {
    text = translator->translate(context, source, nullptr, n);
    // The first translator with a non-empty answer wins.
    if (!text.isEmpty()) break;
  }
  if (text.isEmpty()) text = QString::fromUtf8(source);
  // The fallback source text still carries "%n": with n = 2, "%n sell(s)" becomes "2 sell(s)".
  if (n >= 0) text.replace(QStringLiteral("%n"), QString::number(n));
  return text;
}

QString AppLocalizations::buysSells(int buys, int sells) const {
  return lookup("vantory::AppLocalizations", QT_TRANSLATE_N_NOOP("vantory::AppLocalizations", "%n buy(s)"),
                buys) +
         QStringLiteral(" · ") +
         lookup("vantory::AppLocalizations", QT_TRANSLATE_N_NOOP("vantory::AppLocalizations", "%n sell(s)"),
                sells);
}

QString AppLocalizations::notifReminder() const {
  return lookup("vantory::AppLocalizations", QT_TRANSLATE_NOOP("vantory::AppLocalizations", "Reminder"));
}

}  // namespace vantory
