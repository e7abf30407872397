// The account screens' texts and local checks, without a server: the failure texts by class, the
// account number, the sign-in form's checks and the server address rule.

#include "ui/features/account/view_models/account_view_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "data/storage/clock.h"
#include "l10n/language.h"
#include "platform/secure_store.h"
#include "tests/support/run_task.h"
#include "tests/support/test_device.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

TEST(AccountErrorTest, EveryFailureClassHasItsText) {
  // English is set first because every expected text below is English; the preference is
  // process-wide, so the test also sets it back at the end to keep later tests from inheriting
  // Swedish.
  Language::instance().setPreference(QStringLiteral("en"));
  // Each row builds its exception through a factory, so the loop can rethrow it and hand
  // accountError only a const std::exception& whose dynamic class decides the text.
  struct Row {
    const char* name;
    std::function<std::exception_ptr()> make;
    QString text;
  };
  // of captures the error by value and returns a callable that wraps a fresh copy in an
  // exception_ptr each time it is called.
  const auto of = [](auto error) { return [error] { return std::make_exception_ptr(error); }; };
  // Invalid and Banned pass the server's own words through unchanged, while server error,
  // unauthenticated, upgrade required and a plain runtime_error all share the one generic
  // server-problem text.
  const Row rows[] = {
      {"unreachable", of(Unreachable("timeout")),
       QStringLiteral("Can't reach the server. Check the connection or the server address.")},
      {"rate limited", of(RateLimited(std::chrono::seconds(60))),
       QStringLiteral("Too many attempts. Please wait a moment and try again.")},
      {"username taken", of(UsernameTaken()), QStringLiteral("That username is taken.")},
      {"invalid: the server's words", of(Invalid("Email address is not valid")),
       QStringLiteral("Email address is not valid")},
      {"banned: the reason", of(Banned("Chargeback")), QStringLiteral("Chargeback")},
      {"wrong password", of(WrongPassword()), QStringLiteral("That password is not correct.")},
      {"invalid credentials", of(InvalidCredentials()), QStringLiteral("Wrong username or password.")},
      {"server error", of(ServerError(500)),
       QStringLiteral("The server had a problem. Please try again later.")},
      {"unauthenticated", of(Unauthenticated()),
       QStringLiteral("The server had a problem. Please try again later.")},
      {"upgrade required", of(UpgradeRequired()),
       QStringLiteral("The server had a problem. Please try again later.")},
      {"not an API error", of(std::runtime_error("boom")),
       QStringLiteral("The server had a problem. Please try again later.")},
      {"no keyring", of(SecureStoreUnavailable("no Secret Service")),
       QStringLiteral("Can't keep the sign-in on this computer: the system keyring did not answer.")},
  };
  for (const Row& row : rows) {
    try {
      // Rethrowing and catching by std::exception& drops the static type, so the mapping is
      // exercised through the base reference only.
      std::rethrow_exception(row.make());
    } catch (const std::exception& e) {
      // Streaming the row name into the failure message tells which failure class broke.
      EXPECT_EQ(accountError(e), row.text) << row.name;
    }
  }
  // In Swedish a fixed text is translated, while a server-supplied Invalid message stays exactly
  // as given.
  Language::instance().setPreference(QStringLiteral("sv"));
  EXPECT_EQ(accountError(WrongPassword()), QStringLiteral("Lösenordet stämmer inte."));
  EXPECT_EQ(accountError(Invalid("Ogiltig")), QStringLiteral("Ogiltig"));
  // Restores the default so the process-wide language does not leak into other tests.
  Language::instance().setPreference(QStringLiteral("en"));
}

// Worked example: 42 is zero-padded to ten digits, 0000000042, then split 4-3-3 into 0000-000-042.
TEST(AccountErrorTest, AccountNumbersAreTenDigitsSplitFourThreeThree) {
  EXPECT_EQ(formatAccountId(42), QStringLiteral("0000-000-042"));
  EXPECT_EQ(formatAccountId(0), QStringLiteral("0000-000-000"));
  // A number that already has ten digits only gets its two dashes.
  EXPECT_EQ(formatAccountId(1234567890), QStringLiteral("1234-567-890"));
  // 9876543 has seven digits and gets three leading zeros before the split.
  EXPECT_EQ(formatAccountId(9876543), QStringLiteral("0009-876-543"));
  // More than ten digits: none is lost.
  EXPECT_EQ(formatAccountId(123456789012), QStringLiteral("123456-789-012"));
}

// The switch question names the previous account twice, and a missing name (nullopt) is shown as a
// question mark.
TEST(AccountTextsTest, QuestionsInBothLanguages) {
  Language::instance().setPreference(QStringLiteral("en"));
  EXPECT_EQ(
      AccountTexts::switchQuestion(QStringLiteral("anna")),
      QStringLiteral("This computer holds data from anna. Logging in to another account replaces it with "
                     "that account's data. anna's data stays safe on the server. Changes never synced stay "
                     "here and go to the new account."));
  // Only the start of the nameless text is checked.
  EXPECT_TRUE(AccountTexts::switchQuestion(std::nullopt)
                  .startsWith(QStringLiteral("This computer holds data from ?.")));
  // unsentLoss picks the singular sentence for 1 and the plural one otherwise, as 3 shows.
  EXPECT_EQ(AccountTexts::unsentLoss(1),
            QStringLiteral("1 change hasn't reached the server and will be lost."));
  EXPECT_EQ(AccountTexts::unsentLoss(3),
            QStringLiteral("3 changes haven't reached the server and will be lost."));
  // deleteConfirmed trims surrounding spaces and wants the current language's confirmation word in
  // upper case: lower-case "delete" is refused, "  DELETE " passes.
  EXPECT_FALSE(SignedInModel::deleteConfirmed(QStringLiteral("delete")));
  EXPECT_TRUE(SignedInModel::deleteConfirmed(QStringLiteral("  DELETE ")));
  Language::instance().setPreference(QStringLiteral("sv"));
  // Swedish inflects the final word too, between singular and plural.
  EXPECT_EQ(AccountTexts::unsentLoss(1), QStringLiteral("1 ändring har inte nått servern och går förlorad."));
  EXPECT_EQ(AccountTexts::unsentLoss(2),
            QStringLiteral("2 ändringar har inte nått servern och går förlorade."));
  // Under Swedish the confirmation word changes, and the English word no longer counts.
  EXPECT_TRUE(SignedInModel::deleteConfirmed(QStringLiteral("RADERA")));
  EXPECT_FALSE(SignedInModel::deleteConfirmed(QStringLiteral("DELETE")));
  Language::instance().setPreference(QStringLiteral("en"));
}

// One form is reused for all rows; setMode switches the rules before each check, which returns the
// text of the rule broken, or an empty string when the local checks pass, with no server involved.
TEST(SignInFormTest, LocalChecksDependOnTheMode) {
  Language::instance().setPreference(QStringLiteral("en"));
  SignInForm form(AccountContext{}, nullptr, SignInForm::Mode::create);
  // In create mode a username is 3-24 characters from letters, digits, underscore, dot and hyphen.
  const QString nameRule = QStringLiteral("Username: 3-24 characters, letters, digits, _ . -");
  const QString passwordRule = QStringLiteral("Password: at least 8 characters.");
  struct Row {
    SignInForm::Mode mode;
    const char* name;
    const char* password;
    QString expected;
  };
  // In create mode "ab" is too short, "an na" has a space, the 25-letter name is one over the
  // limit, surrounding spaces are trimmed before counting, and "1234567" is one character short of
  // the password minimum; log-in mode keeps only the password rule.
  const Row rows[] = {
      {SignInForm::Mode::create, "ab", "password1", nameRule},
      {SignInForm::Mode::create, "an na", "password1", nameRule},
      {SignInForm::Mode::create, "abcdefghijklmnopqrstuvwxy", "password1", nameRule},  // 25
      {SignInForm::Mode::create, "  anna.b_c-d  ", "password1", QString()},            // trimmed
      {SignInForm::Mode::create, "anna", "1234567", passwordRule},
      {SignInForm::Mode::create, "anna", "12345678", QString()},
      // Logging in takes any name: it may be an account number.
      {SignInForm::Mode::logIn, "ab", "password1", QString()},
      {SignInForm::Mode::logIn, "0000-000-042", "password1", QString()},
      {SignInForm::Mode::logIn, "an na", "1234567", passwordRule},
  };
  for (const Row& row : rows) {
    form.setMode(row.mode);
    // Inputs come in as UTF-8 C strings, and the failure message names the row.
    EXPECT_EQ(form.check(QString::fromUtf8(row.name), QString::fromUtf8(row.password)), row.expected)
        << row.name << " / " << row.password;
  }
}

// Submitting a name that fails the local rule resolves to refused, leaves that rule as the form's
// error, does not leave the form working, and still emits changed.
TEST(SignInFormTest, ARefusedFormSendsNothingAndSwitchingClearsTheError) {
  Language::instance().setPreference(QStringLiteral("en"));
  SignInForm form(AccountContext{}, nullptr, SignInForm::Mode::create);
  int changes = 0;
  // Counting changed emissions checks that the refusal is announced through the signal.
  QObject::connect(&form, &SignInForm::changed, &form, [&changes] { ++changes; });
  EXPECT_EQ(testing::get(form.submit(QStringLiteral("x"), QStringLiteral("password1"), {}, false)),
            SignInForm::Outcome::refused);
  EXPECT_EQ(form.error(), QStringLiteral("Username: 3-24 characters, letters, digits, _ . -"));
  EXPECT_FALSE(form.working());
  EXPECT_GT(changes, 0);
  // Switching modes clears the error left by the previous mode.
  form.setMode(SignInForm::Mode::logIn);
  EXPECT_TRUE(form.error().isEmpty());
}

// saveServerAddress returns an error text, or an empty string once the address is stored: https is
// required, except that a loopback host may use plain http.
TEST(ServerAddressTest, HttpsOrALoopbackServer) {
  Language::instance().setPreference(QStringLiteral("en"));
  // The fixed clock and test device give the repository a database and preferences without real
  // time.
  FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(12, 0))};
  testing::TestDevice device(clock);
  struct NoSecrets : SecureStore {
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
  } secrets;
  // The last argument is the starting server URL, which serverUrl reports until an address is
  // saved.
  SessionRepository session(*device.db, *device.prefs, secrets, QStringLiteral("https://sync.example.org"));
  const QString https = QStringLiteral("The address must start with https://");
  // Plain http, another scheme and a bare host all get the same https message.
  EXPECT_EQ(saveServerAddress(session, QStringLiteral("http://sync.example.org")), https);
  EXPECT_EQ(saveServerAddress(session, QStringLiteral("ftp://sync.example.org")), https);
  EXPECT_EQ(saveServerAddress(session, QStringLiteral("sync.example.org")), https);
  EXPECT_EQ(session.serverUrl(), QStringLiteral("https://sync.example.org"));  // nothing stored
  // An https URL with a query part is refused with a different text.
  EXPECT_EQ(saveServerAddress(session, QStringLiteral("https://sync.example.org/?x=1")),
            QStringLiteral("That is not a server address."));
  // Accepted input is trimmed and its trailing slashes are dropped: "  .../base//  " is stored as
  // ".../base", both in the session and under the server_url preference.
  EXPECT_EQ(saveServerAddress(session, QStringLiteral("  https://own.example.net/base//  ")), QString());
  EXPECT_EQ(session.serverUrl(), QStringLiteral("https://own.example.net/base"));
  EXPECT_EQ(device.prefs->get("server_url"), "https://own.example.net/base");
  // A server on this computer may speak plain http.
  EXPECT_EQ(saveServerAddress(session, QStringLiteral("http://127.0.0.1:8080/")), QString());
  EXPECT_EQ(session.serverUrl(), QStringLiteral("http://127.0.0.1:8080"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
