#include "l10n/language.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "data/logging.h"
#include "l10n/app_locale.h"

namespace vantory {

Language& Language::instance() {
  static Language* language = new Language();
  return *language;
}

QString Language::currentName() {
  return instance().current_;
}

Language::Language() : texts_(lookupAppLocalizations(QStringLiteral("en"))) {
  systemLocale_ = [] { return QLocale::system().name(); };
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
}

Language::~Language() = default;

void Language::setPreference(const QString& code) {
  preference_ = code;
  update(!installed_);
}

void Language::setSystemLocaleSource(std::function<QString()> source) {
  systemLocale_ = std::move(source);
  update(false);
}

void Language::systemLocaleChanged() {
  if (preference_.isEmpty()) update(false);
}

void Language::update(bool force) {
  const QString language = appLocale(preference_, systemLocale_ ? systemLocale_() : QString());
  if (language == current_ && !force) return;
  install(language);
  Q_EMIT changed();
}

void Language::install(const QString& language) {
  current_ = language;
  texts_ = lookupAppLocalizations(language);
  installed_ = true;
  // Number and date formats of the stock controls follow the same language.
  QLocale::setDefault(QLocale(language == QStringLiteral("sv") ? QLocale::Swedish : QLocale::English,
                              language == QStringLiteral("sv") ? QLocale::Sweden : QLocale::UnitedStates));
  if (QCoreApplication::instance() == nullptr) return;
  for (const auto& translator : translators_) QCoreApplication::removeTranslator(translator.get());
  translators_.clear();
  if (qtTranslator_) QCoreApplication::removeTranslator(qtTranslator_.get());
  qtTranslator_.reset();
  // One file per feature group; each is consulted in turn.
  for (const QString& file : translationFiles(language)) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file)) continue;
    QCoreApplication::installTranslator(translator.get());
    translators_.push_back(std::move(translator));
  }
  // Qt's own texts (the buttons of standard dialogs, the file dialogs) where the system ships them:
  // "qt_<language>" is the whole of Qt's catalogue, or a small file that loads its modules' files.
  // English is Qt's source language, so English needs none.
  if (language != QStringLiteral("en")) {
    auto qt = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (qt->load(QStringLiteral("qt_") + language, folder)) {
      QCoreApplication::installTranslator(qt.get());
      qtTranslator_ = std::move(qt);
    } else {
      // The program's own texts are translated all the same; only Qt's stay English.
      qCDebug(lcUi).noquote() << QStringLiteral("Qt's own texts: no qt_%1 in %2").arg(language, folder);
    }
  }
  // Installing and removing translators sends LanguageChange to every widget; when nothing was
  // installed before or after (English without plural files), send it ourselves.
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
}

bool Language::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange) systemLocaleChanged();
  return QObject::eventFilter(watched, event);
}

}  // namespace vantory
