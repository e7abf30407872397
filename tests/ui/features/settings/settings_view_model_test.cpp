// The settings view model over real database files: the device's preferences stored and applied at
// once (the language of the texts follows), the account settings written as "setting.set" records,
// export to a file and import into a fresh database, an import's refusals with their messages, and
// an import read away from the event thread with its progress.

#include "ui/features/settings/view_models/settings_view_model.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "domain/ids.h"
#include "domain/record_builders.h"
#include "l10n/language.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_device.h"
#include "tests/ui/features/typed_trade.h"
#include "vantory_version.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::run;
using testing::TempDir;
using testing::TestDevice;

// Exercises the settings view model on real database files, checking both sides of its split:
// language and theme are device preferences kept in the prefs store and never in the record log,
// while currency, notification options and quiet hours are appended as "setting.set" records. Each
// test owns a SettingsDevice whose fixed clock feeds ids and the export name; its SQL helpers read
// the records table in append order so kinds and payloads can be compared directly. Export writes
// a JSON file, and import reads it back through a coroutine task driven to completion, reporting
// added, already present and refused counts, and progress. The trade time is one fixed instant
// shared by every typed trade.
const char* const kTradeTime = "2024-03-01T09:30:00Z";
// The instant the fixed clock reports; export file names are derived from its day.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2024-03-12T10:00:00Z"), Qt::ISODate);

// A device with its settings view model; the clock comes first, the device reads it from the start.
struct SettingsDevice {
  // Members are built in declaration order, so the clock exists before the device and the view
  // model that read it.
  FixedClock clock{kNow};
  TestDevice device{clock};
  SettingsViewModel settings{*device.prefs, *device.records, clock};

  [[nodiscard]] std::vector<std::string> kinds() {
    std::vector<std::string> out;
    // pos orders rows by append position, so kinds are listed oldest first.
    SQLite::Statement q(device.db->db(), "SELECT kind FROM records ORDER BY pos");
    while (q.executeStep()) out.push_back(q.getColumn(0).getString());
    return out;
  }
  [[nodiscard]] std::vector<Json> payloads() {
    std::vector<Json> out;
    SQLite::Statement q(device.db->db(), "SELECT body FROM records ORDER BY pos");
    while (q.executeStep()) out.push_back(Json::parse(q.getColumn(0).getString()).at("payload"));
    return out;
  }
  // The folded state as JSON text, so two devices compare with one string equality.
  [[nodiscard]] std::string stateText() const { return device.records->state().toJson().dump(); }
};

class SettingsModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language singleton outlives each test, so both its system source and its preference are
    // reset before and after.
    Language::instance().setSystemLocaleSource([] { return QStringLiteral("en_US"); });
    Language::instance().setPreference(QStringLiteral("en"));
    a = std::make_unique<SettingsDevice>();
  }
  void TearDown() override {
    a.reset();
    Language::instance().setSystemLocaleSource([] { return QStringLiteral("en_US"); });
    Language::instance().setPreference(QStringLiteral("en"));
  }
  // An export file of `records` envelopes, written into the test's folder.
  QString writeFile(const std::string& name, const std::string& text) {
    const QString path = QString::fromStdString(dir.file(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The QFile closes when it leaves scope, flushing the text before the caller imports the path.
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
  }

  TempDir dir;
  std::unique_ptr<SettingsDevice> a;
};

TEST_F(SettingsModelTest, LanguageIsStoredAndAppliedAtOnceAndFollowingTheSystemStoresEmpty) {
  SettingsViewModel& s = a->settings;
  QSignalSpy changed(&s, &SettingsViewModel::changed);
  // A fresh device has no stored locale, which reads as the empty text for following the system.
  EXPECT_EQ(s.locale(), QString());
  EXPECT_EQ(s.currencyText(), QStringLiteral("Show everything in SEK"));

  EXPECT_FALSE(s.setLocale(QStringLiteral("sv")).has_value());
  EXPECT_EQ(a->device.prefs->get("locale"), std::optional<std::string>("sv"));
  // Setting the locale also switches the process-wide language, not just the stored key.
  EXPECT_EQ(Language::currentName(), QStringLiteral("sv"));
  // The texts speak the new language without a restart.
  EXPECT_EQ(s.currencyText(), QStringLiteral("Visa allt i SEK"));
  EXPECT_EQ(s.languageText(), QStringLiteral("Svenska"));
  EXPECT_EQ(SettingsViewModel::version(), QStringLiteral("Version %1").arg(QString::fromLatin1(kAppVersion)));
  EXPECT_GE(changed.count(), 1);

  // Following the system stores the empty text; a German system gives English.
  Language::instance().setSystemLocaleSource([] { return QStringLiteral("de_DE"); });
  EXPECT_FALSE(s.setLocale(QString()).has_value());
  EXPECT_EQ(a->device.prefs->get("locale"), std::optional<std::string>(""));
  EXPECT_EQ(Language::currentName(), QStringLiteral("en"));
  EXPECT_EQ(s.languageText(), SettingsViewModel::followSystemLabel());
  EXPECT_EQ(s.currencyText(), QStringLiteral("Show everything in SEK"));
  // A Swedish system is followed too.
  Language::instance().setSystemLocaleSource([] { return QStringLiteral("sv_SE"); });
  // Only the source changed, with no new setLocale call, yet currentName() follows it, so the
  // system locale is consulted when the language is read.
  EXPECT_EQ(Language::currentName(), QStringLiteral("sv"));

  // Deprecated codes are stored as their current ones.
  EXPECT_FALSE(s.setLocale(QStringLiteral("iw")).has_value());
  // Worked: "iw" is stored as "he", while currentName() still reports en; below, "sv_SE" is stored
  // as plain "sv".
  EXPECT_EQ(a->device.prefs->get("locale"), std::optional<std::string>("he"));
  EXPECT_EQ(Language::currentName(), QStringLiteral("en"));
  EXPECT_FALSE(s.setLocale(QStringLiteral("sv_SE")).has_value());
  EXPECT_EQ(a->device.prefs->get("locale"), std::optional<std::string>("sv"));

  // The choice survives a restart, and is never a record.
  a->device.reopen();
  // After reopen() the key is read back again; kinds() stays empty because no record was ever
  // written for it.
  EXPECT_EQ(a->device.prefs->get("locale"), std::optional<std::string>("sv"));
  EXPECT_TRUE(a->kinds().empty());
}

TEST_F(SettingsModelTest, ThemeModeIsADevicePreference) {
  SettingsViewModel& s = a->settings;
  EXPECT_EQ(s.themeMode(), QStringLiteral("system"));
  // Each tuple is the stored text, the mode read back and its label: an unknown name such as
  // "purple" is stored as given but reads as system.
  for (const auto& [stored, mode, label] :
       {std::tuple{"dark", "dark", "Dark"}, std::tuple{"light", "light", "Light"},
        std::tuple{"system", "system", "Follow the system"},
        std::tuple{"purple", "system", "Follow the system"}}) {
    QSignalSpy changed(&s, &SettingsViewModel::changed);
    EXPECT_FALSE(s.setThemeMode(QString::fromLatin1(stored)).has_value());
    // Exactly one notice per change, even when the stored text is no known mode.
    EXPECT_EQ(changed.count(), 1) << stored;
    EXPECT_EQ(a->device.prefs->get("theme"), std::optional<std::string>(stored));
    EXPECT_EQ(s.themeMode(), QString::fromLatin1(mode)) << stored;
#if !defined(Q_OS_WIN)
    EXPECT_EQ(s.themeText(), QString::fromUtf8(label)) << stored;
#endif
  }
  EXPECT_TRUE(a->kinds().empty());
}

TEST_F(SettingsModelTest, AccountSettingsAreSettingRecordsWithDerivedEntities) {
  SettingsViewModel& s = a->settings;
  EXPECT_EQ(s.referenceCurrency(), "SEK");
  EXPECT_FALSE(s.notifyInsights());
  EXPECT_EQ(s.sensitivity(), "calm");
  EXPECT_EQ(s.notificationsText(), QStringLiteral("Insights off · Calm · Quiet 22:00–08:00"));

  QSignalSpy changed(&s, &SettingsViewModel::changed);
  EXPECT_FALSE(s.setReferenceCurrency("USD").has_value());
  EXPECT_FALSE(s.setNotifyInsights(true).has_value());
  EXPECT_FALSE(s.setSensitivity("active").has_value());
  EXPECT_FALSE(s.setQuietHours("23:30", "06:45").has_value());
  EXPECT_EQ(changed.count(), 4);  // the quiet hours' two records come in one notice

  EXPECT_EQ(s.referenceCurrency(), "USD");
  EXPECT_EQ(s.currencyText(), QStringLiteral("Show everything in USD"));
  EXPECT_EQ(s.notificationsText(), QStringLiteral("Insights on · Active · Quiet 23:30–06:45"));
  // Five setting records for four calls: the quiet hours write their start and their end as
  // separate keys, in that order.
  EXPECT_EQ(a->kinds(), std::vector<std::string>(5, "setting.set"));
  const std::vector<Json> payloads = a->payloads();
  const std::vector<std::pair<std::string, Json>> expected{{"reference_currency", "USD"},
                                                           {"notify_insights", true},
                                                           {"notify_sensitivity", "active"},
                                                           {"quiet_hours_start", "23:30"},
                                                           {"quiet_hours_end", "06:45"}};
  ASSERT_EQ(payloads.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Each payload is exactly a key and a value, compared as dumped text so key order and value
    // types must match.
    EXPECT_EQ(payloads[i].dump(), Json({{"key", expected[i].first}, {"value", expected[i].second}}).dump());
  }
  SQLite::Statement entity(a->device.db->db(), "SELECT entity_id FROM records ORDER BY pos LIMIT 1");
  ASSERT_TRUE(entity.executeStep());
  // The first record's entity id is the one settingEntity derives from its key.
  EXPECT_EQ(entity.getColumn(0).getString(), settingEntity("reference_currency"));

  // Off writes 00:00 twice; equal times read as off. "normal" and unknown names read as Normal.
  EXPECT_FALSE(s.quietHoursOff().has_value());
  EXPECT_FALSE(s.setSensitivity("normal").has_value());
  EXPECT_FALSE(s.quietHours().first.has_value());
  EXPECT_EQ(s.notificationsText(), QStringLiteral("Insights on · Normal · Quiet Off"));
  // Worked: 07:00 to 07:00 is also an equal pair, so it too reads as Off.
  EXPECT_FALSE(s.setQuietHours("07:00", "07:00").has_value());
  EXPECT_EQ(s.notificationsText(), QStringLiteral("Insights on · Normal · Quiet Off"));
}

TEST_F(SettingsModelTest, AValueTheLedgerRefusesIsReportedAndNothingIsStored) {
  SettingsViewModel& s = a->settings;
  QSignalSpy changed(&s, &SettingsViewModel::changed);
  // Each write is one the ledger rejects: a currency that is no code, an unknown sensitivity, an
  // hour of 25; each returns a message instead of storing.
  for (const auto& write : std::vector<std::function<std::optional<QString>()>>{
           [&] { return s.setReferenceCurrency("kronor"); }, [&] { return s.setSensitivity("frantic"); },
           [&] { return s.setQuietHours("25:00", "06:00"); }}) {
    const std::optional<QString> failure = write();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(QStringLiteral("The change wasn't saved: setting '")))
        << failure->toStdString();
  }
  // No record is appended and no notice sent, so the currency stays at its default.
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(a->kinds().empty());
  EXPECT_EQ(s.referenceCurrency(), "SEK");
}

TEST_F(SettingsModelTest, SettingsArrivingWithAReloadedLogAreShown) {
  // Another device's settings come in as records that a reload folds in: the view model notifies
  // and reads them.
  SettingsDevice b;
  EXPECT_FALSE(b.settings.setReferenceCurrency("EUR").has_value());
  EXPECT_FALSE(b.settings.setLocale(QStringLiteral("sv")).has_value());
  // b's whole log, its currency record included, goes into the file; its locale is a preference
  // and stays out of it.
  const QString file = writeFile("from-b.json", b.device.records->exportJson().json);
  QSignalSpy changed(&a->settings, &SettingsViewModel::changed);
  const ImportOutcome outcome = run(a->settings.importFrom(file)).get();
  EXPECT_EQ(outcome.status, ImportStatus::done);
  // The import folds the new records into the state, and the view model notifies and reads the new
  // currency.
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(a->settings.referenceCurrency(), "EUR");
  // The language is the device's own and did not travel.
  EXPECT_EQ(a->settings.locale(), QString());
}

TEST_F(SettingsModelTest, ExportThenImportIntoAFreshDatabaseGivesTheSameState) {
  RecordRepository& records = *a->device.records;
  const std::string main = newId(a->clock.instant());
  // Six records in all: the portfolio, two trades and three settings, the quiet hours counting as
  // two.
  records.append(portfolioCreate(main, "Main"));
  records.append(
      testing::typedTrade(newId(a->clock.instant()), main, "VOLV-B.ST", 10, 250, "SEK", kTradeTime));
  records.append(testing::typedTrade(newId(a->clock.instant()), main, "AAPL", 3, 170.5, "USD", kTradeTime));
  ASSERT_FALSE(a->settings.setReferenceCurrency("EUR").has_value());
  ASSERT_FALSE(a->settings.setQuietHours("21:00", "07:00").has_value());

  EXPECT_EQ(a->settings.exportFileName(), QStringLiteral("vantory-2024-03-12.json"));
  // The static overload takes any date; the member one uses the clock's day.
  EXPECT_EQ(SettingsViewModel::exportFileName(QDate(2025, 1, 5)), QStringLiteral("vantory-2025-01-05.json"));
  const QString path = QString::fromStdString(dir.file("vantory-2024-03-12.json"));
  const ExportOutcome exported = a->settings.exportTo(path);
  ASSERT_TRUE(exported.saved) << exported.error.toStdString();
  EXPECT_EQ(exported.unreadable, 0u);

  SettingsDevice fresh;
  const ImportOutcome outcome = run(fresh.settings.importFrom(path)).get();
  ASSERT_EQ(outcome.status, ImportStatus::done);
  // All six are new to the fresh database.
  EXPECT_EQ(outcome.result.added, 6);
  EXPECT_EQ(outcome.result.skipped, 0);
  EXPECT_TRUE(outcome.result.errors.empty());
  EXPECT_EQ(SettingsViewModel::importSummary(outcome),
            QStringLiteral("6 added · 0 already here · 0 refused"));
  // Equal state text means the fresh database folds to the same state as the source.
  EXPECT_EQ(fresh.stateText(), a->stateText());
  EXPECT_EQ(fresh.settings.referenceCurrency(), "EUR");
  // All six imported records count as pending in the fresh device.
  EXPECT_EQ(fresh.device.records->pendingCount(), 6);
  EXPECT_FALSE(fresh.settings.importing());

  // Again: everything is already here.
  const ImportOutcome again = run(fresh.settings.importFrom(path)).get();
  EXPECT_EQ(SettingsViewModel::importSummary(again), QStringLiteral("0 added · 6 already here · 0 refused"));
  EXPECT_EQ(fresh.stateText(), a->stateText());
}

TEST_F(SettingsModelTest, ExportToAPlaceThatCannotBeWrittenSaysWhy) {
  // The parent folder does not exist, so the export fails with a reason and leaves no file behind.
  const ExportOutcome outcome =
      a->settings.exportTo(QString::fromStdString(dir.file("no-such-folder/vantory.json")));
  EXPECT_FALSE(outcome.saved);
  EXPECT_FALSE(outcome.error.isEmpty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("no-such-folder/vantory.json"))));
}

TEST_F(SettingsModelTest, ImportReportsRefusedRecordsWithTheirMessages) {
  RecordRepository& records = *a->device.records;
  const std::string main = newId(a->clock.instant());
  records.append(portfolioCreate(main, "Main"));
  // kept is the exported envelope of the existing portfolio, so importing it counts as already
  // here.
  const Json kept = Json::parse(records.exportJson().json).at("records").at(0);
  Json good = kept;
  // good gets fresh record and entity ids, making it a second portfolio.
  good["record_id"] = newId(a->clock.instant());
  good["entity_id"] = newId(a->clock.instant());
  Json badKind = good;
  badKind["record_id"] = newId(a->clock.instant());
  // badKind has a fresh id but a kind the ledger refuses.
  badKind["kind"] = "portfolio.explode";
  Json noId = good;
  noId.erase("record_id");
  Json file = {{"format", "vantory-records"}, {"version", 1}, {"exported_at", "2024-03-12T10:00:00.000Z"}};
  // Worked: five elements give 1 added (good), 1 skipped (kept) and 3 errors in file order:
  // badKind, the number 42 and noId.
  file["records"] = Json::array({kept, good, badKind, 42, noId});
  const QString path = writeFile("mixed.json", file.dump());

  const std::string before = a->stateText();
  const ImportOutcome outcome = run(a->settings.importFrom(path)).get();
  ASSERT_EQ(outcome.status, ImportStatus::done);
  EXPECT_EQ(outcome.result.added, 1);
  EXPECT_EQ(outcome.result.skipped, 1);
  ASSERT_EQ(outcome.result.errors.size(), 3u);
  EXPECT_EQ(SettingsViewModel::importSummary(outcome),
            QStringLiteral("1 added · 1 already here · 3 refused"));
  // A refused envelope's message starts with its record id and a colon; one without an id starts
  // with "null: "; a non-object gets only "not a record".
  EXPECT_EQ(outcome.result.errors[0].rfind(badKind["record_id"].get<std::string>() + ": ", 0), 0u)
      << outcome.result.errors[0];
  EXPECT_EQ(outcome.result.errors[1], "not a record");
  EXPECT_EQ(outcome.result.errors[2].rfind("null: ", 0), 0u) << outcome.result.errors[2];
  // The good record is kept despite the refusals, so the state grows to two portfolios.
  EXPECT_NE(a->stateText(), before);
  EXPECT_EQ(a->device.records->state().toJson().at("portfolios").size(), 2u);
}

TEST_F(SettingsModelTest, AFileThatIsNoExportChangesNothing) {
  a->device.records->append(portfolioCreate(newId(a->clock.instant()), "Main"));
  const std::string before = a->stateText();
  // Each case fails before any record is read: text that is not JSON, another format, an
  // unsupported version, and nesting 5000 levels deep.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"not-json.json", "this is { not json"},
      {"other-format.json", R"({"format":"other","version":1,"records":[]})"},
      {"version-2.json", R"({"format":"vantory-records","version":2,"records":[]})"},
      {"too-deep.json", std::string(5000, '[') + std::string(5000, ']')},
  };
  for (const auto& c : cases) {
    const ImportOutcome outcome = run(a->settings.importFrom(writeFile(c.name, c.text))).get();
    EXPECT_EQ(outcome.status, ImportStatus::notAnExport) << c.name;
    EXPECT_EQ(SettingsViewModel::importSummary(outcome),
              QStringLiteral("That file isn't a Vantory export. Nothing was changed."));
  }
  const ImportOutcome missing =
      run(a->settings.importFrom(QString::fromStdString(dir.file("gone.json")))).get();
  // A path with no file gives the separate unreadable status, whose summary still ends by saying
  // nothing changed.
  EXPECT_EQ(missing.status, ImportStatus::unreadable);
  EXPECT_TRUE(SettingsViewModel::importSummary(missing).endsWith(QStringLiteral("Nothing was changed.")));
  // After all five attempts the state and the single record are untouched, and no import is left
  // running.
  EXPECT_EQ(a->stateText(), before);
  EXPECT_EQ(a->kinds().size(), 1u);
  EXPECT_FALSE(a->settings.importing());
}

TEST_F(SettingsModelTest, ALongImportIsReadAwayFromTheEventThreadAndReportsProgress) {
  SettingsDevice b;
  const std::string main = newId(b.clock.instant());
  std::vector<RecordDraft> drafts{portfolioCreate(main, "Main")};
  // 3001 records: the portfolio and 3000 trades whose quantity and price vary with i.
  for (int i = 0; i < 3000; ++i) {
    drafts.push_back(testing::typedTrade(newId(b.clock.instant()), main, "VOLV-B.ST", 1 + i % 7, 200 + i,
                                         "SEK", kTradeTime));
  }
  b.device.records->appendAll(drafts);
  const QString path = writeFile("long.json", b.device.records->exportJson().json);

  QSignalSpy progress(&a->settings, &SettingsViewModel::importProgress);
  QCoro::Task<ImportOutcome> task = a->settings.importFrom(path);
  // The import waits for its reader: the caller's event loop runs meanwhile.
  EXPECT_FALSE(task.isReady());
  // importing() is true while the task is outstanding and false once run() has finished it.
  EXPECT_TRUE(a->settings.importing());
  const ImportOutcome outcome = run(std::move(task)).get();
  ASSERT_EQ(outcome.status, ImportStatus::done);
  EXPECT_EQ(outcome.result.added, 3001);
  EXPECT_FALSE(a->settings.importing());
  ASSERT_FALSE(progress.isEmpty());
  // The last report is the whole file.
  EXPECT_EQ(progress.last().at(0).toLongLong(), 3001);
  // Both progress arguments equal the full record count in the last report.
  EXPECT_EQ(progress.last().at(1).toLongLong(), 3001);
  EXPECT_EQ(a->stateText(), b.stateText());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
