#pragma once

// The settings, of two kinds kept apart: this device's own preferences (language, theme), which
// never leave it, and the account settings (reference currency, notification insights, sensitivity,
// quiet hours), which are "setting.set" records and so follow the user to every device by sync.
// Also the ledger's export to a file and import from one, and what the program is.

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>
#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>

#include "data/repositories/record_repository.h"
#include "domain/alert_rules.h"

namespace vantory {

class Clock;
class PrefsRepository;

// How an import ended.
enum class ImportStatus {
  done,         // `result` says what was added, already here and refused
  notAnExport,  // the file is not an export of this program; nothing was changed
  unreadable,   // the file could not be read; nothing was changed
  failed,       // storing failed and was undone; nothing was changed
};

struct ImportOutcome {
  ImportStatus status = ImportStatus::done;
  ImportResult result;
  QString detail;  // why the file could not be read, or why storing failed
};

struct ExportOutcome {
  bool saved = false;
  // Stored rows that could not be read and so are missing from the file.
  std::size_t unreadable = 0;
  QString error;  // why the file could not be written, when not saved
};

class SettingsViewModel : public QObject {
  Q_OBJECT

 public:
  // The reference currencies on offer, in the chooser's order.
  static constexpr std::array<const char*, 3> kCurrencies{"SEK", "USD", "EUR"};
  // The languages on offer after "follow the system" (the empty code).
  static constexpr std::array<const char*, 2> kLanguages{"en", "sv"};
  // The theme modes on offer.
  static constexpr std::array<const char*, 3> kThemeModes{"system", "light", "dark"};

  // Notifies whenever the record log changes, since settings may arrive by sync.
  SettingsViewModel(PrefsRepository& prefs, RecordRepository& records, const Clock& clock,
                    QObject* parent = nullptr);

  // ---- This device's preferences ----
  // The stored language code; empty when the system's language is followed.
  [[nodiscard]] QString locale() const;
  // "light" or "dark" when one is stored, else "system".
  [[nodiscard]] QString themeMode() const;
  // Each setter returns why the change could not be stored, or nothing. The language is applied at
  // once; the theme is applied by whoever listens to `changed`.
  // Stores the canonical language code ("iw" becomes "he"), or "" to follow the system.
  std::optional<QString> setLocale(const QString& code);
  std::optional<QString> setThemeMode(const QString& mode);

  // ---- Account settings ----
  // "reference_currency", "SEK" when unset.
  [[nodiscard]] std::string referenceCurrency() const;
  // True only when "notify_insights" is stored as true.
  [[nodiscard]] bool notifyInsights() const;
  // "notify_sensitivity", "calm" when unset.
  [[nodiscard]] std::string sensitivity() const;
  // Quiet hours as the alert checker reads them: a default period when unset, none when off.
  [[nodiscard]] QuietHours quietHours() const;
  std::optional<QString> setReferenceCurrency(const std::string& code);
  std::optional<QString> setNotifyInsights(bool on);
  std::optional<QString> setSensitivity(const std::string& sensitivity);
  // Start then end, as "HH:mm", in one transaction; equal values mean off.
  std::optional<QString> setQuietHours(const std::string& start, const std::string& end);
  std::optional<QString> quietHoursOff();

  // ---- What the tiles show ----
  [[nodiscard]] QString currencyText() const;       // "Show everything in SEK"
  [[nodiscard]] QString notificationsText() const;  // "Insights on · Calm · Quiet 22:00–08:00"
  [[nodiscard]] QString themeText() const;          // the label of the current mode
  [[nodiscard]] QString languageText() const;       // the label of the current choice
  [[nodiscard]] static QString themeLabel(const QString& mode);
  [[nodiscard]] static QString languageLabel(const QString& code);
  // The option that follows the operating system.
  [[nodiscard]] static QString followSystemLabel();
  [[nodiscard]] static QString sensitivityLabel(const std::string& sensitivity);

  // ---- Your data ----
  // "vantory-2024-03-12.json" for the local date.
  [[nodiscard]] static QString exportFileName(const QDate& localDate);
  [[nodiscard]] QString exportFileName() const;
  // Writes every record to `path`, replacing the file only once the whole text is written.
  ExportOutcome exportTo(const QString& path);
  // Reads the file and checks every element away from the event thread, reporting progress, then
  // stores what is new in one transaction. Nothing is changed unless the status is `done`.
  QCoro::Task<ImportOutcome> importFrom(QString path);
  [[nodiscard]] bool importing() const { return importing_; }
  // "N added · N already here · N refused", or the reason nothing was changed.
  [[nodiscard]] static QString importSummary(const ImportOutcome& outcome);

  // ---- About ----
  [[nodiscard]] static QString version();  // "Version 0.9.11"

  // Why storing a change failed, in words for the user: the whole sentence, and its reason alone.
  [[nodiscard]] static QString failureText(const std::exception& error);
  [[nodiscard]] static QString failureReason(const std::exception& error);

 Q_SIGNALS:
  void changed();
  // While an import reads its file: elements checked so far, of `total`.
  void importProgress(qint64 done, qint64 total);

 private:
  std::optional<QString> writeSettings(const std::vector<RecordDraft>& drafts);
  std::optional<QString> writePref(const std::string& key, const std::string& value);

  PrefsRepository& prefs_;
  RecordRepository& records_;
  const Clock& clock_;
  bool importing_ = false;
};

}  // namespace vantory
