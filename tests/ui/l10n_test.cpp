/*
 * Checks the language layer without a program window. It covers how a stored choice and the system
 * locale pick between Swedish and English, the localized strings with their plural forms, and the
 * Language singleton that follows the system until a preference is set. It also checks that a
 * switch re-texts widgets already on screen together with Qt's own translations. The Language
 * tests share one process-wide singleton, so each sets English at its start and leaves English set
 * at its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "l10n/language.h"
#include "ui/core/kit/status_pill.h"
#include "ui/core/router.h"
#include "ui/desktop/desktop_rail.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Each case is a stored preference, a system locale and the app language expected from them. A
// non-empty stored value decides on its own, in any letter case or with a region ("SV", "sv-FI");
// only an empty one lets the system locale choose. Anything unsupported ends in English.
TEST(AppLocaleTest, CanonicalCodesAndChoice) {
  struct Case {
    const char* stored;
    const char* system;
    const char* expected;
  };
  // The last case shows the stored value winning even when it loses: "iw" is turned into a
  // language the app lacks and gives English, although the system is Swedish.
  const Case cases[] = {
      {"", "sv_SE", "sv"},   {"", "en_US", "en"},   {"", "de_DE", "en"},
      {"sv", "en_US", "sv"}, {"en", "sv_SE", "en"}, {"SV", "de", "sv"},
      {"sv-FI", "en", "sv"}, {"", "", "en"},        {"iw", "sv", "en"},
  };
  for (const Case& c : cases) {
    // The streamed pair names the failing case, since the loop gives every expectation the same
    // source line.
    EXPECT_EQ(appLocale(QString::fromLatin1(c.stored), QString::fromLatin1(c.system)),
              QString::fromLatin1(c.expected))
        << c.stored << " / " << c.system;
  }
  // Legacy codes are mapped to their current form, and a region suffix is dropped, as "sv_SE"
  // becomes "sv".
  EXPECT_EQ(canonicalLanguage(QStringLiteral("iw")), QStringLiteral("he"));
  EXPECT_EQ(canonicalLanguage(QStringLiteral("in")), QStringLiteral("id"));
  EXPECT_EQ(canonicalLanguage(QStringLiteral("mo")), QStringLiteral("ro"));
  EXPECT_EQ(canonicalLanguage(QStringLiteral("sv_SE")), QStringLiteral("sv"));
}

// Swedish keeps one word for any count ("köp", "sälj"), while English adds an s to every count but
// exactly one, zero included: 0 buys, 1 buy.
TEST(AppLocalizationsTest, PluralFormsForZeroOneAndTwo) {
  const AppLocalizations sv = lookupAppLocalizations(QStringLiteral("sv"));
  EXPECT_TRUE(sv.isSwedish());
  EXPECT_EQ(sv.buysSells(0, 1), QStringLiteral("0 köp · 1 sälj"));
  EXPECT_EQ(sv.buysSells(1, 2), QStringLiteral("1 köp · 2 sälj"));
  EXPECT_EQ(sv.buysSells(2, 0), QStringLiteral("2 köp · 0 sälj"));
  EXPECT_EQ(sv.notifReminder(), QStringLiteral("Påminnelse"));
  const AppLocalizations en = lookupAppLocalizations(QStringLiteral("en"));
  EXPECT_EQ(en.buysSells(0, 1), QStringLiteral("0 buys · 1 sell"));
  EXPECT_EQ(en.buysSells(1, 2), QStringLiteral("1 buy · 2 sells"));
  EXPECT_EQ(en.notifReminder(), QStringLiteral("Reminder"));
  // The inner catch checks the message text and then rethrows, so EXPECT_THROW still sees
  // UnsupportedLocale. German is refused here even though appLocale quietly falls back to English
  // for a German system.
  EXPECT_THROW(
      {
        try {
          (void)lookupAppLocalizations(QStringLiteral("de"));
        } catch (const UnsupportedLocale& e) {
          EXPECT_STREQ(e.what(), "AppLocalizations.delegate failed to load unsupported locale de");
          throw;
        }
      },
      UnsupportedLocale);
}

// The system locale is read through a lambda over a local string. Changing that string and calling
// systemLocaleChanged stands in for the desktop switching its language.
TEST(LanguageTest, FollowsTheSystemUnlessAPreferenceIsSet) {
  Language& language = Language::instance();
  QString system = QStringLiteral("de_DE");
  language.setSystemLocaleSource([&system] { return system; });
  // An empty preference means "follow the system", and a German system gives English.
  language.setPreference(QString());
  EXPECT_EQ(Language::currentName(), QStringLiteral("en"));
  system = QStringLiteral("sv_SE");
  language.systemLocaleChanged();
  EXPECT_EQ(Language::currentName(), QStringLiteral("sv"));
  // A stored choice wins over the system.
  language.setPreference(QStringLiteral("en"));
  system = QStringLiteral("sv_SE");
  language.systemLocaleChanged();
  EXPECT_EQ(Language::currentName(), QStringLiteral("en"));
  // The lambda above captures the local `system` by reference, so a fixed source is put back
  // before that local goes out of scope and later tests run.
  language.setSystemLocaleSource([] { return QStringLiteral("en_US"); });
  language.setPreference(QStringLiteral("en"));
}

// Switching the language rewrites the texts of views already on screen, without a restart.
TEST(LanguageTest, SwitchRebuildsTextsOfLiveViews) {
  // A Router with no routes is enough for the rail and the pill to be built and shown on their
  // own.
  Language::instance().setPreference(QStringLiteral("en"));
  Router router({}, {});
  DesktopRail rail(&router);
  StatusPill pill(StatusPill::State::daily, std::nullopt, std::nullopt);
  rail.show();
  pill.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
  EXPECT_EQ(rail.buttons()[0]->toolTip(), QStringLiteral("Settings"));
  EXPECT_EQ(pill.accessibleName(), QStringLiteral("Priced daily"));

  // processEvents lets the change reach the views already shown before their texts are read.
  Language::instance().setPreference(QStringLiteral("sv"));
  QApplication::processEvents();
  const QStringList swedish{QStringLiteral("Inställningar"), QStringLiteral("Bläddra bland aktielistor"),
                            QStringLiteral("Affärslogg"), QStringLiteral("Larm"), QStringLiteral("Konto")};
  // The five tooltips are checked in the rail's button order, the first being Settings.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rail.buttons()[static_cast<size_t>(i)]->toolTip(), swedish[i]);
  EXPECT_EQ(pill.accessibleName(), QStringLiteral("Prissätts dagligen"));

  Language::instance().setPreference(QStringLiteral("en"));
  QApplication::processEvents();
  EXPECT_EQ(rail.buttons()[0]->toolTip(), QStringLiteral("Settings"));
}

// Qt's own texts (the file dialogs' buttons) follow the language, and go again with English.
TEST(LanguageTest, QtsOwnTextsFollowTheLanguage) {
  Language::instance().setPreference(QStringLiteral("en"));
  // English installs no Qt translator, so Qt's own strings come back untranslated.
  EXPECT_FALSE(Language::instance().qtTextsInstalled());
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Open"));
  // Switching to Swedish installs Qt's translations, and switching back removes them again.
  Language::instance().setPreference(QStringLiteral("sv"));
  EXPECT_TRUE(Language::instance().qtTextsInstalled());
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Öppna"));
  Language::instance().setPreference(QStringLiteral("en"));
  EXPECT_FALSE(Language::instance().qtTextsInstalled());
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Open"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
