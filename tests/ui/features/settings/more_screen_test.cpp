// The settings page through real windows under the off-screen platform: it opens from the rail and
// closes again; its choosers store the preferences and the whole frame follows at once (the rail
// speaks Swedish, the theme turns dark); the currency becomes a record; export and import run
// through the page with their outcome shown, refused records listed.

#include "ui/features/settings/views/more_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "domain/ids.h"
#include "l10n/language.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_device.h"
#include "tests/ui/features/app_window_fixture.h"
#include "ui/core/kit/setting_tile.h"
#include "ui/core/theme.h"
#include "ui/desktop/desktop_rail.h"
#include "ui/desktop/desktop_window.h"
#include "ui/desktop/router_view.h"
#include "ui/features/settings/view_models/settings_view_model.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"
#include "vantory_version.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::AppWindowTest;

// Drives the settings page through real windows: a fixture opens the page by clicking the first
// rail button, and choose() clicks a tile, waits for its chooser by object name and clicks the row
// named "choice:" plus the value. Each test then reads back the stored preference, the record
// state or the rendered texts. The data tests build the page alone on a host widget and answer the
// file pickers through SettingsActions callbacks that return paths the test sets, so export and
// import run without native dialogs. Dialogs are top-level widgets, so the helpers search every
// top-level window, and leftover dialogs are deleted so later searches do not find them.
QWidget* waitForNamed(QWidget* root, const QString& name) {
  QWidget* found = nullptr;
  (void)QTest::qWaitFor(
      [&] {
        // A chooser may open as its own top-level window, so each visible one is checked, first by
        // its own name and then for a child of that name; hidden windows are skipped, so a sheet
        // closed by an earlier choice is not matched.
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (top->objectName() == name && top->isVisible()) found = top;
          if (found == nullptr && top->isVisible()) found = top->findChild<QWidget*>(name);
          if (found != nullptr) return true;
        }
        // Falls back to a child of the main window; the result of the last pass is returned,
        // nullptr after the three-second timeout.
        found = root->findChild<QWidget*>(name);
        return found != nullptr;
      },
      3000);
  return found;
}

class SettingsPageTest : public AppWindowTest {
 protected:
  void SetUp() override {
    // The system locale and the preference are pinned before the window is built, so the rail and
    // the page start in English on any machine.
    Language::instance().setSystemLocaleSource([] { return QStringLiteral("en_US"); });
    Language::instance().setPreference(QStringLiteral("en"));
    // Theme is a process-wide singleton; its mode is saved so TearDown can restore it after a test
    // switches to dark.
    themeBefore_ = Theme::instance().mode();
    AppWindowTest::SetUp();
  }
  void TearDown() override {
    // The window goes first, then language and theme are restored, so the next test's window
    // inherits neither Swedish nor a dark palette.
    AppWindowTest::TearDown();
    Language::instance().setPreference(QStringLiteral("en"));
    Theme::instance().setMode(themeBefore_);
  }
  ThemeMode themeBefore_ = ThemeMode::system;

  DesktopRail* rail() const { return root_->findChild<DesktopRail*>(); }

  MoreScreen* openSettings() {
    // The settings entry is the rail's first button; the page appears only after the router
    // handles the click, so the lookup is polled.
    QTest::mouseClick(rail()->buttons().at(0), Qt::LeftButton);
    MoreScreen* page = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; callers check the result for nullptr.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (page = root_->findChild<MoreScreen*>()) != nullptr; }, 3000));
    return page;
  }

  // Opens the tile's chooser and clicks the row of `value`.
  void choose(MoreScreen* page, const QString& tile, const QString& chooser, const QString& value) {
    SettingTile* t = page->tile(tile);
    ASSERT_NE(t, nullptr) << tile.toStdString();
    QTest::mouseClick(t, Qt::LeftButton);
    // The chooser is found by name across all windows rather than under the tile, since it may
    // open as a separate top-level window.
    QWidget* sheet = waitForNamed(root_, chooser);
    ASSERT_NE(sheet, nullptr) << chooser.toStdString();
    // Rows are named "choice:" plus their value; an empty value gives "choice:", the
    // follow-the-system row used in the language test.
    auto* row = sheet->findChild<QWidget*>(QStringLiteral("choice:") + value);
    ASSERT_NE(row, nullptr) << value.toStdString();
    QTest::mouseClick(row, Qt::LeftButton);
    // Pending events run so the stored preference and the retranslation or repaint of the frame
    // have happened before the caller checks.
    QApplication::processEvents();
  }
};

TEST_F(SettingsPageTest, OpensFromTheRailWithItsTilesAndCanBeLeft) {
  MoreScreen* page = openSettings();
  ASSERT_NE(page, nullptr);
  // The page opens under the home route, which is why closing it later returns to "/home".
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home/settings"));
  for (const char* name : {"accountTile", "currencyTile", "themeTile", "languageTile", "exportTile",
                           "importTile", "aboutTile", "reportBugTile"}) {
    // Each tile is looked up by object name; nullptr means the page did not build that tile.
    EXPECT_NE(page->tile(QString::fromLatin1(name)), nullptr) << name;
  }
  // The notifications sheet is there; the tickets tile waits for an answer from support (this
  // program has no account stack, so no ticket list at all).
  EXPECT_NE(page->tile(QStringLiteral("notificationsTile")), nullptr);
  EXPECT_EQ(page->tile(QStringLiteral("ticketsTile")), nullptr);
  EXPECT_EQ(page->tile(QStringLiteral("aboutTile"))->value(),
            QStringLiteral("Version %1").arg(QString::fromLatin1(kAppVersion)));
  // A fresh device has no currency record, and the tile shows the default SEK.
  EXPECT_EQ(page->tile(QStringLiteral("currencyTile"))->value(), QStringLiteral("Show everything in SEK"));

  // The account tile opens the account window over the settings.
  QTest::mouseClick(page->tile(QStringLiteral("accountTile")), Qt::LeftButton);
  // The account tile pushes a route of its own; popping it must land back on the settings route,
  // not on home.
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/more/account"));
  app_->router()->pop();
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home/settings"));

  // The window's close button leaves the settings.
  RouterView* view = root_->routerView();
  // Exactly one router window is open, the settings one, so back() is that window and closing it
  // empties the list.
  ASSERT_EQ(view->windows().size(), 1u);
  QTest::mouseClick(view->windows().back()->window()->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(view->windows().empty());
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home"));
  // The page widget disappears later than the route changes, so its removal is polled.
  EXPECT_TRUE(QTest::qWaitFor([&] { return root_->findChild<MoreScreen*>() == nullptr; }, 3000));
}

TEST_F(SettingsPageTest, LanguageAndThemeChosenOnThePageChangeTheWholeFrameAtOnce) {
  MoreScreen* page = openSettings();
  ASSERT_NE(page, nullptr);
  // English baseline of the rail tooltip, so the later check proves the rail really changed.
  EXPECT_EQ(rail()->buttons().at(0)->toolTip(), QStringLiteral("Settings"));

  choose(page, QStringLiteral("languageTile"), QStringLiteral("languageChooser"), QStringLiteral("sv"));
  EXPECT_EQ(device_->prefs->get("locale"), std::optional<std::string>("sv"));
  // The rail beneath and the page itself speak Swedish, without a restart.
  EXPECT_EQ(rail()->buttons().at(0)->toolTip(), QStringLiteral("Inställningar"));
  // The same page object must still be there: the switch retranslates in place instead of
  // rebuilding the page.
  ASSERT_EQ(root_->findChild<MoreScreen*>(), page);
  EXPECT_EQ(page->tile(QStringLiteral("languageTile"))->title(), QStringLiteral("Språk"));
  EXPECT_EQ(page->tile(QStringLiteral("languageTile"))->value(), QStringLiteral("Svenska"));
  EXPECT_EQ(page->tile(QStringLiteral("currencyTile"))->value(), QStringLiteral("Visa allt i SEK"));

  // Following the system again stores the empty text; this system is English.
  choose(page, QStringLiteral("languageTile"), QStringLiteral("languageChooser"), QString());
  // Following the system stores an empty string, not a missing key; with the system locale pinned
  // to en_US, the rail returns to English.
  EXPECT_EQ(device_->prefs->get("locale"), std::optional<std::string>(""));
  EXPECT_EQ(rail()->buttons().at(0)->toolTip(), QStringLiteral("Settings"));

  // Light comes first and dark last, so the final pass proves a real switch to dark from a light
  // state; each pass checks the stored key, the theme singleton and the application palette.
  for (const auto& [mode, dark] : {std::pair{"light", false}, std::pair{"dark", true}}) {
    choose(page, QStringLiteral("themeTile"), QStringLiteral("themeChooser"), QString::fromLatin1(mode));
    EXPECT_EQ(device_->prefs->get("theme"), std::optional<std::string>(mode));
    EXPECT_EQ(Theme::instance().isDark(), dark) << mode;
    // The application palette must carry the theme's background, which is how the whole frame, not
    // only the page, follows the mode.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::instance().colors().background) << mode;
  }
}

TEST_F(SettingsPageTest, TheCurrencyChooserWritesASettingRecord) {
  MoreScreen* page = openSettings();
  ASSERT_NE(page, nullptr);
  choose(page, QStringLiteral("currencyTile"), QStringLiteral("currencyChooser"), QStringLiteral("USD"));
  // Unlike language and theme, the currency is no device preference: it is read back from the
  // ledger's state as the "reference_currency" setting.
  const SettingValue* value = device_->records->state().settings().find("reference_currency");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::get<std::string>(*value), "USD");
  EXPECT_EQ(page->tile(QStringLiteral("currencyTile"))->value(), QStringLiteral("Show everything in USD"));
  // The app's portfolio view model reads the same state and reports the new currency without any
  // further step.
  EXPECT_EQ(app_->portfolio()->refCurrency(), "USD");
}

// The page on its own, with the file choosers answered by the test.
class SettingsDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Language::instance().setPreference(QStringLiteral("en"));
    // The view model shares the device's prefs, records and the fixed clock, so the suggested
    // export name is predictable.
    settings = std::make_unique<SettingsViewModel>(*device.prefs, *device.records, clock);
    SettingsActions actions;
    // The save picker keeps the name the page suggests and answers with savePath; an empty path
    // stands for a cancelled chooser.
    actions.pickSaveFile = [this](QWidget*, const QString& suggested) {
      suggestedName = suggested;
      return savePath;
    };
    actions.pickOpenFile = [this](QWidget*) { return openPath; };
    host.resize(700, 860);
    // The page is a child of host, which owns it; the action callbacks capture this fixture and
    // read its paths at click time.
    page = new MoreScreen(settings.get(), std::move(actions), &host);
    page->resize(700, 860);
    host.show();
    // Clicks reach the page reliably only once its window is exposed, so SetUp stops here if it
    // never is.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  void TearDown() override {
    // Result and message dialogs are top-level windows not owned by host; deleting any left over
    // keeps them out of later tests' searches.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<QDialog*>(top) != nullptr) delete top;
    }
  }
  QLabel* shownLabel(const QString& name) {
    QLabel* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (QWidget* top : QApplication::topLevelWidgets()) {
            // Only visible windows count, so a dialog that was hidden but not yet deleted does not
            // answer.
            if (!top->isVisible()) continue;
            if ((found = top->findChild<QLabel*>(name)) != nullptr) return true;
          }
          return false;
        },
        5000);
    return found;
  }

  testing::TempDir dir;
  // The fixed instant decides the day in the suggested export file name.
  FixedClock clock{QDateTime::fromString(QStringLiteral("2024-03-12T10:00:00Z"), Qt::ISODate)};
  // Members are built in declaration order, so clock exists before the device that is constructed
  // with it.
  testing::TestDevice device{clock};
  std::unique_ptr<SettingsViewModel> settings;
  QWidget host;
  MoreScreen* page = nullptr;
  QString savePath;
  QString openPath;
  QString suggestedName;
};

TEST_F(SettingsDataTest, ExportSavesTheFileAndImportShowsCountsAndRefusals) {
  // One portfolio record gives the export something to carry and the import something already
  // present.
  const std::string main = newId(clock.instant());
  device.records->append(portfolioCreate(main, "Main"));
  savePath = QString::fromStdString(dir.file("saved.json"));
  QTest::mouseClick(page->tile(QStringLiteral("exportTile")), Qt::LeftButton);
  // The suggested name is built from the fixed clock's day.
  EXPECT_EQ(suggestedName, QStringLiteral("vantory-2024-03-12.json"));
  ASSERT_TRUE(QFile::exists(savePath));
  QLabel* notice = shownLabel(QStringLiteral("exportNotice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), QStringLiteral("Export saved"));

  // The saved file with one element the ledger refuses, imported back.
  QFile saved(savePath);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  Json file = Json::parse(saved.readAll().toStdString());
  // A plain string in the records array is not an envelope, so the ledger refuses it; the other
  // element is the portfolio record the ledger already holds.
  file["records"].push_back("not an envelope");
  openPath = QString::fromStdString(dir.file("mixed.json"));
  QFile mixed(openPath);
  ASSERT_TRUE(mixed.open(QIODevice::WriteOnly));
  mixed.write(QByteArray::fromStdString(file.dump()));
  mixed.close();

  QTest::mouseClick(page->tile(QStringLiteral("importTile")), Qt::LeftButton);
  QLabel* summary = shownLabel(QStringLiteral("importSummary"));
  ASSERT_NE(summary, nullptr);
  // Worked: two elements; the portfolio is already present (1 already here), the string is refused
  // (1 refused), nothing new (0 added).
  EXPECT_EQ(summary->text(), QStringLiteral("0 added · 1 already here · 1 refused"));
  QLabel* refused = shownLabel(QStringLiteral("importRefused"));
  ASSERT_NE(refused, nullptr);
  // Each refused element is listed as a bullet with its error text.
  EXPECT_EQ(refused->text(), QStringLiteral("• not a record"));
  auto* ok = summary->window()->findChild<QPushButton*>(QStringLiteral("importOk"));
  ASSERT_NE(ok, nullptr);
  QTest::mouseClick(ok, Qt::LeftButton);
  // The OK button hides the summary window; polled because hiding may follow the click.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !summary->window()->isVisible(); }, 3000));
  EXPECT_EQ(page->tile(QStringLiteral("importTile"))->value(),
            QStringLiteral("Add the records from an export file"));
}

TEST_F(SettingsDataTest, FailuresAreShownNotOnlyLogged) {
  // An export to a folder that does not exist.
  savePath = QString::fromStdString(dir.file("missing/saved.json"));
  QTest::mouseClick(page->tile(QStringLiteral("exportTile")), Qt::LeftButton);
  // The failure appears in a message dialog whose label is named messageText: a fixed sentence
  // followed by the reason.
  QLabel* failure = shownLabel(QStringLiteral("messageText"));
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->text().startsWith(QStringLiteral("The export wasn't saved: ")))
      << failure->text().toStdString();
  // The dialog is deleted so the later searches for visible dialogs do not find it.
  delete failure->window();

  // A file that is not an export.
  openPath = QString::fromStdString(dir.file("notes.json"));
  QFile notes(openPath);
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  // Plain text that is not JSON, so the import stops before reading any record.
  notes.write("shopping: milk");
  notes.close();
  QTest::mouseClick(page->tile(QStringLiteral("importTile")), Qt::LeftButton);
  QLabel* summary = shownLabel(QStringLiteral("importSummary"));
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->text(), QStringLiteral("That file isn't a Vantory export. Nothing was changed."));
  // With no record read, the summary window has no refused list.
  EXPECT_EQ(summary->window()->findChild<QLabel*>(QStringLiteral("importRefused")), nullptr);

  // Cancelled choosers do nothing.
  delete summary->window();
  // Empty paths stand for cancelled pickers; neither tile may then open a dialog.
  savePath.clear();
  openPath.clear();
  QTest::mouseClick(page->tile(QStringLiteral("exportTile")), Qt::LeftButton);
  QTest::mouseClick(page->tile(QStringLiteral("importTile")), Qt::LeftButton);
  QApplication::processEvents();
  // The earlier dialogs were deleted, so any visible dialog left here would come from the
  // cancelled clicks.
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_NE(qobject_cast<QDialog*>(top) != nullptr && top->isVisible(), true);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
