#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QTranslator>

#include "l10n/app_locale.h"

namespace vantory {

AppLocalizations lookupAppLocalizations(const QString& locale) {
  const QString language = canonicalLanguage(locale);
  if (!supportedLanguages().contains(language)) {
    throw UnsupportedLocale("AppLocalizations.delegate failed to load unsupported locale " +
                            locale.toStdString());
  }
  AppLocalizations texts;
  texts.locale_ = language;
  texts.translator_ = std::make_shared<QTranslator>();
  (void)texts.translator_->load(QStringLiteral(":/i18n/vantory_") + language + QStringLiteral(".qm"));
  return texts;
}

QString AppLocalizations::lookup(const char* context, const char* source, int n) const {
  QString text = translator_ ? translator_->translate(context, source, nullptr, n) : QString();
  if (text.isEmpty()) text = QString::fromUtf8(source);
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
