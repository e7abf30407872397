/*
 * Serves the settings screens from two stores: this device's preferences come from
 * PrefsRepository, and the account settings are read from the record log's current state and
 * written as appended records. Listeners learn of changes through `changed`. Preference writes
 * emit it directly, while record writes rely on the log's own `changed`, which the constructor
 * forwards. Export builds the JSON and saves it through QSaveFile. Import reads and checks the
 * file on a separate thread, then commits on the event thread, with `importing_` true in between.
 */
#include "ui/features/settings/view_models/settings_view_model.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QThread>
#include <memory>
#include <utility>

#include "data/repositories/prefs_repository.h"
#include "data/storage/clock.h"
#include "data/storage/fast_json.h"
#include "domain/record_builders.h"
#include "l10n/app_locale.h"
#include "l10n/language.h"
#include "vantory_version.h"

namespace vantory {
namespace {

// Gives a pointer only when the key exists and holds a string. A value of another type under the
// same key gives null, so callers fall back to their default.
const std::string* textSettingOf(const AccountState& state, const char* key) {
  const SettingValue* value = state.settings().find(key);
  return value != nullptr ? std::get_if<std::string>(value) : nullptr;
}

// What the reading thread hands back: the checked file, or why there is none.
struct ReadImport {
  ImportStatus status = ImportStatus::done;
  QString detail;
  PreparedImport prepared;
};

// Runs on the reader thread, so it touches only its arguments and never the view model. A failure
// to open or to read gives `unreadable` with Qt's error string. Parse failures are turned into a
// status rather than thrown, because an exception could not cross back to the event thread.
ReadImport readImportFile(const QString& path, Instant now, QPromise<ReadImport>& promise) {
  ReadImport out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    out.status = ImportStatus::unreadable;
    out.detail = file.errorString();
    return out;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    out.status = ImportStatus::unreadable;
    out.detail = file.errorString();
    return out;
  }
  try {
    out.prepared = RecordRepository::prepareImport(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), now,
        [&promise](std::size_t done, std::size_t total) {
          // The range is set only by the call reporting zero elements done; later calls just move
          // the value.
          if (done == 0) promise.setProgressRange(0, static_cast<int>(total));
          promise.setProgressValue(static_cast<int>(done));
        });
  } catch (const NotAnExport&) {
    out.status = ImportStatus::notAnExport;
  } catch (const FastJsonError&) {
    // Nested past any export's depth: not one of ours either.
    out.status = ImportStatus::notAnExport;
  } catch (const std::exception& e) {
    // Any other error becomes `failed`, worded by the same helper the event thread uses for
    // storing failures.
    out.status = ImportStatus::failed;
    out.detail = SettingsViewModel::failureReason(e);
  }
  return out;
}

}  // namespace

SettingsViewModel::SettingsViewModel(PrefsRepository& prefs, RecordRepository& records, const Clock& clock,
                                     QObject* parent)
    : QObject(parent), prefs_(prefs), records_(records), clock_(clock) {
  // Account settings may arrive from other devices with any reload of the log.
  connect(&records_, &RecordRepository::changed, this, &SettingsViewModel::changed);
}

// ---- This device's preferences ----

QString SettingsViewModel::locale() const {
  // A missing key reads as the empty code, which languageLabel shows as following the system.
  return QString::fromStdString(prefs_.get("locale").value_or(std::string()));
}

QString SettingsViewModel::themeMode() const {
  const std::string mode = prefs_.get("theme").value_or(std::string());
  // Anything else stored, including empty or unknown text, reads as "system".
  if (mode == "light" || mode == "dark") return QString::fromStdString(mode);
  return QStringLiteral("system");
}

// `changed` is emitted whether or not the store succeeded, so listeners reapply a value that is in
// force either way.
std::optional<QString> SettingsViewModel::writePref(const std::string& key, const std::string& value) {
  std::optional<QString> failure;
  try {
    prefs_.set(key, value);
  } catch (const std::exception& e) {
    // The value is in force until the program ends, but the next start will not find it.
    failure = failureText(e);
  }
  Q_EMIT changed();
  return failure;
}

std::optional<QString> SettingsViewModel::setLocale(const QString& code) {
  const QString canonical = canonicalLanguage(code);
  // The language is applied even when storing it failed; the returned text tells the user it won't
  // survive a restart.
  auto failure = writePref("locale", canonical.toStdString());
  Language::instance().setPreference(canonical);
  return failure;
}

std::optional<QString> SettingsViewModel::setThemeMode(const QString& mode) {
  return writePref("theme", mode.toStdString());
}

// ---- Account settings ----

std::string SettingsViewModel::referenceCurrency() const {
  const std::string* value = textSettingOf(records_.state(), "reference_currency");
  // Also falls back to "SEK" when the stored value is not text.
  return value != nullptr ? *value : std::string("SEK");
}

bool SettingsViewModel::notifyInsights() const {
  const SettingValue* value = records_.state().settings().find("notify_insights");
  const bool* on = value != nullptr ? std::get_if<bool>(value) : nullptr;
  // False when the key is missing or holds anything other than a bool.
  return on != nullptr && *on;
}

std::string SettingsViewModel::sensitivity() const {
  return sensitivityOf(records_.state().settings());
}

QuietHours SettingsViewModel::quietHours() const {
  return quietHoursOf(records_.state().settings());
}

// Emits nothing itself: on success the log's `changed` reaches listeners through the constructor's
// connection, and on failure nothing changed.
std::optional<QString> SettingsViewModel::writeSettings(const std::vector<RecordDraft>& drafts) {
  // The record log notifies after the append, and this view model with it.
  try {
    records_.appendAll(drafts);
  } catch (const std::exception& e) {
    return failureText(e);
  }
  return std::nullopt;
}

std::optional<QString> SettingsViewModel::setReferenceCurrency(const std::string& code) {
  return writeSettings({settingSet("reference_currency", code)});
}

std::optional<QString> SettingsViewModel::setNotifyInsights(bool on) {
  return writeSettings({settingSet("notify_insights", on)});
}

std::optional<QString> SettingsViewModel::setSensitivity(const std::string& sensitivity) {
  return writeSettings({settingSet("notify_sensitivity", sensitivity)});
}

std::optional<QString> SettingsViewModel::setQuietHours(const std::string& start, const std::string& end) {
  // Both records go in one appendAll call rather than two separate writes.
  return writeSettings({settingSet("quiet_hours_start", start), settingSet("quiet_hours_end", end)});
}

std::optional<QString> SettingsViewModel::quietHoursOff() {
  // Equal start and end is how "off" is stored.
  return setQuietHours("00:00", "00:00");
}

// ---- What the tiles show ----

QString SettingsViewModel::currencyText() const {
  return tr("Show everything in %1").arg(QString::fromStdString(referenceCurrency()));
}

QString SettingsViewModel::sensitivityLabel(const std::string& sensitivity) {
  if (sensitivity == "calm") return tr("Calm");
  if (sensitivity == "active") return tr("Active");
  // Any value other than "calm" or "active", including empty, is labelled Normal.
  return tr("Normal");
}

QString SettingsViewModel::notificationsText() const {
  const auto [start, end] = quietHours();
  // Shows the period only when both ends are present; otherwise it shows "Quiet Off".
  const QString quiet =
      start && end ? tr("Quiet %1–%2").arg(QString::fromStdString(*start), QString::fromStdString(*end))
                   : tr("Quiet Off");
  return (notifyInsights() ? tr("Insights on") : tr("Insights off")) + QStringLiteral(" · ") +
         sensitivityLabel(sensitivity()) + QStringLiteral(" · ") + quiet;
}

QString SettingsViewModel::followSystemLabel() {
#if defined(Q_OS_WIN)
  return tr("Follow Windows");
#else
  return tr("Follow the system");
#endif
}

QString SettingsViewModel::themeLabel(const QString& mode) {
  if (mode == QStringLiteral("light")) return tr("Light");
  if (mode == QStringLiteral("dark")) return tr("Dark");
  return followSystemLabel();
}

QString SettingsViewModel::languageLabel(const QString& code) {
  // Each language is named in itself, so it can be found whatever language is in force.
  const QString language = canonicalLanguage(code);
  if (language == QStringLiteral("en")) return QStringLiteral("English");
  if (language == QStringLiteral("sv")) return QStringLiteral("Svenska");
  // Codes other than the two named languages, such as the empty code, fall to the follow-system
  // label.
  return followSystemLabel();
}

QString SettingsViewModel::themeText() const {
  return themeLabel(themeMode());
}

QString SettingsViewModel::languageText() const {
  return languageLabel(locale());
}

// ---- Your data ----

QString SettingsViewModel::exportFileName(const QDate& localDate) {
  // For example, 12 March 2024 gives "vantory-2024-03-12.json".
  return QStringLiteral("vantory-") + localDate.toString(QStringLiteral("yyyy-MM-dd")) +
         QStringLiteral(".json");
}

QString SettingsViewModel::exportFileName() const {
  return exportFileName(clock_.now().date());
}

// The unreadable count is copied before writing, so it is reported even when the save then fails.
// Errors thrown while building the JSON use the exception's own text, not failureReason.
ExportOutcome SettingsViewModel::exportTo(const QString& path) {
  ExportOutcome outcome;
  try {
    const ExportResult exported = records_.exportJson();
    outcome.unreadable = exported.unreadable;
    // Written beside the target and moved over it at the end: a failed export never leaves half a
    // file in place of a good one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
      outcome.error = file.errorString();
      return outcome;
    }
    file.write(exported.json.data(), static_cast<qint64>(exported.json.size()));
    // commit also reports an error that occurred during write, and only on success does the file
    // replace the target.
    if (!file.commit()) {
      outcome.error = file.errorString();
      return outcome;
    }
    outcome.saved = true;
  } catch (const std::exception& e) {
    outcome.error = QString::fromUtf8(e.what());
  }
  return outcome;
}

// `self` lets the code after the await tell whether this object was destroyed while the file was
// read. `importing_` and `changed` let the screen show the import as running from the start.
QCoro::Task<ImportOutcome> SettingsViewModel::importFrom(QString path) {
  QPointer<SettingsViewModel> self(this);
  importing_ = true;
  Q_EMIT changed();

  // The file is read and checked on a thread of its own; the event thread stays free to draw and
  // to show the progress.
  QPromise<ReadImport> promise;
  QFutureWatcher<ReadImport> watcher;
  // The lambda holds the watcher by reference. The watcher is the sender and lives in this
  // coroutine frame, so the connection ends with it.
  connect(&watcher, &QFutureWatcherBase::progressValueChanged, this,
          [this, &watcher](int done) { Q_EMIT importProgress(done, watcher.progressMaximum()); });
  watcher.setFuture(promise.future());
  // The time is read here on the event thread and passed by value, so the reader never touches
  // `clock_`.
  const Instant now = clock_.instant();
  // The promise moves into the thread, while the watcher keeps its future; start, one result and
  // finish are what the watcher waits for.
  QThread* reader = QThread::create([promise = std::move(promise), path, now]() mutable {
    promise.start();
    promise.addResult(readImportFile(path, now, promise));
    promise.finish();
  });
  // The thread object deletes itself once the run ends, so nothing joins or owns it afterwards.
  connect(reader, &QThread::finished, reader, &QObject::deleteLater);
  reader->start();
  // The watcher reports the end through the event loop, so this always waits at least one turn.
  co_await qCoro(&watcher, &QFutureWatcherBase::finished);

  // Moves out the single result the reader added.
  ReadImport read = watcher.future().takeResult();
  ImportOutcome outcome;
  outcome.status = read.status;
  outcome.detail = read.detail;
  // Returns without touching any member, since `records_` and `importing_` belong to the destroyed
  // object.
  if (!self) {
    // The settings went away while the file was read: nothing is stored.
    outcome.status = ImportStatus::failed;
    co_return outcome;
  }
  if (read.status == ImportStatus::done) {
    try {
      // Committing happens here on the event thread, after every element was checked on the
      // reader.
      outcome.result = records_.commitImport(std::move(read.prepared));
    } catch (const std::exception& e) {
      // The transaction was rolled back.
      outcome.status = ImportStatus::failed;
      outcome.detail = failureReason(e);
    }
  }
  // Reached after every import that finds the object still alive, whether it succeeded or failed.
  importing_ = false;
  Q_EMIT changed();
  co_return outcome;
}

QString SettingsViewModel::importSummary(const ImportOutcome& outcome) {
  switch (outcome.status) {
    case ImportStatus::done:
      return tr("%1 added · %2 already here · %3 refused")
          .arg(outcome.result.added)
          .arg(outcome.result.skipped)
          .arg(static_cast<qlonglong>(outcome.result.errors.size()));
    case ImportStatus::notAnExport:
      return tr("That file isn't a Vantory export. Nothing was changed.");
    case ImportStatus::unreadable:
      return tr("That file could not be read (%1). Nothing was changed.").arg(outcome.detail);
    case ImportStatus::failed:
      return tr("The import failed: %1 Nothing was changed.").arg(outcome.detail);
  }
  // Reached only for a value outside the four enumerators, and gives empty text.
  return {};
}

// ---- About ----

QString SettingsViewModel::version() {
  return tr("Version %1").arg(QString::fromLatin1(kAppVersion));
}

// Turns a rejected record, a SQLite error or any other exception into a reason the user can read.
QString SettingsViewModel::failureReason(const std::exception& error) {
  if (const auto* rejected = dynamic_cast<const RecordRejected*>(&error))
    return QString::fromStdString(rejected->message());
  if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error)) {
    // The low byte of an extended SQLite code is its primary code, so, for example,
    // SQLITE_READONLY_DBMOVED is reported as read-only.
    switch (sqlite->getErrorCode() & 0xff) {
      case SQLITE_READONLY:
        return tr("the database file is read-only.");
      case SQLITE_FULL:
        return tr("the disk is full.");
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return tr("another program is using the database. Try again.");
      default:
        return tr("the database could not be written to (%1).").arg(QString::fromUtf8(sqlite->getErrorStr()));
    }
  }
  return tr("something went wrong (%1).").arg(QString::fromUtf8(error.what()));
}

QString SettingsViewModel::failureText(const std::exception& error) {
  // Wraps the reason into the sentence the setters return.
  return tr("The change wasn't saved: %1").arg(failureReason(error));
}

}  // namespace vantory
