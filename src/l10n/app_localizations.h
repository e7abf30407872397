#pragma once

// The program's texts in one language, usable where no view is mounted (notifications made at
// start-up, background work, the tray): it carries its own translator, independent of the one the
// views use. The desktop wording is the only wording this program has.

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

class QTranslator;

namespace vantory {

class UnsupportedLocale : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class AppLocalizations {
 public:
  // "en" or "sv".
  [[nodiscard]] const QString& localeName() const { return locale_; }
  [[nodiscard]] bool isSwedish() const { return locale_ == QStringLiteral("sv"); }

  // "1 buy · 2 sells", by the plural rule of the language.
  [[nodiscard]] QString buysSells(int buys, int sells) const;
  // "Reminder".
  [[nodiscard]] QString notifReminder() const;

  // The text of `source` in `context` (the class a text belongs to) in this language, with "%n" replaced by
  // `n` and the plural form chosen by it when `n` is not negative.
  [[nodiscard]] QString lookup(const char* context, const char* source, int n = -1) const;

 private:
  friend AppLocalizations lookupAppLocalizations(const QString& locale);
  QString locale_;
  std::vector<std::shared_ptr<QTranslator>> translators_;
};

// The compiled translation files of a language: every ":/i18n/<group>_<language>.qm", one per
// feature group, in name order.
QStringList translationFiles(const QString& language);

// The texts of a canonical language: "en" or "sv". Any other language throws UnsupportedLocale
// ("AppLocalizations.delegate failed to load unsupported locale " and the locale).
AppLocalizations lookupAppLocalizations(const QString& locale);

}  // namespace vantory
