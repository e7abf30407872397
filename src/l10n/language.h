#pragma once

// The language the views speak. It follows the system unless the "locale" preference names one,
// and a change takes effect at once: the translators are swapped and every widget receives
// QEvent::LanguageChange to write its texts again.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "l10n/app_localizations.h"

class QTranslator;

namespace vantory {

class Language : public QObject {
  Q_OBJECT

 public:
  static Language& instance();
  ~Language() override;
  // The language in force, "en" or "sv"; "en" before anything is installed.
  static QString currentName();

  // The stored preference: a language code, or "" to follow the system.
  void setPreference(const QString& code);
  [[nodiscard]] const QString& preference() const { return preference_; }
  [[nodiscard]] const QString& current() const { return current_; }
  [[nodiscard]] const AppLocalizations& texts() const { return texts_; }
  // Whether Qt's own translation of the language in force is installed (none for English).
  [[nodiscard]] bool qtTextsInstalled() const { return qtTranslator_ != nullptr; }

  // Where the system's locale name is read ("sv_SE"); tests put a fixed one here.
  void setSystemLocaleSource(std::function<QString()> source);
  // Reads the system's language again; called when the system announces a change.
  void systemLocaleChanged();

 Q_SIGNALS:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Language();
  void update(bool force);
  void install(const QString& language);

  QString preference_;
  QString current_ = QStringLiteral("en");
  bool installed_ = false;
  std::function<QString()> systemLocale_;
  std::vector<std::unique_ptr<QTranslator>> translators_;
  std::unique_ptr<QTranslator> qtTranslator_;
  AppLocalizations texts_;
};

}  // namespace vantory
