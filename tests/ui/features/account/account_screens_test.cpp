// The account screens and gates against a real vantory-server on loopback, inside a private keyring
// session (see tests/data/sync/with-keyring): the forms' view models over the real account stack,
// then the program's window driven by clicks and typing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <memory>

#include "app/vantory_app.h"
#include "data/repositories/prefs_repository.h"
#include "data/services/endpoints.h"
#include "l10n/language.h"
#include "tests/data/sync/sync_fixture.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/desktop/account_gate.h"
#include "ui/desktop/desktop_shell.h"
#include "ui/features/account/view_models/account_view_model.h"
#include "ui/features/account/views/account_screen.h"
#include "ui/features/account/views/gate_screens.h"
#include "ui/features/onboarding/views/welcome_screen.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

// Time allowed in the window tests for each round trip to the server.
constexpr int kServerWaitMs = 20000;

// The context holds pointers into the device, so it stays valid only while the device lives.
AccountContext contextOf(Device& d) {
  return AccountContext{&d.session, &d.sync, &d.account, &d.ban};
}

// Each test account's password is derived from its username, so logging in again needs no stored
// value.
QString password(const QString& username) {
  return QStringLiteral("password-") + username;
}

// The account stack of the sync tests, in English, with the forms' view models over it.
class AccountFormsTest : public DeviceSyncTest {
 protected:
  void SetUp() override {
    DeviceSyncTest::SetUp();
    // Forms and screens are compared against English texts.
    Language::instance().setPreference(QStringLiteral("en"));
  }

  SignInForm::Outcome submit(SignInForm& form, const QString& name, const QString& pass,
                             bool replace = false) {
    // Runs the submit task to completion with an empty QString as the third argument. replace
    // decides whether a switch of accounts is accepted.
    return get(form.submit(name, pass, QString(), replace));
  }
};

TEST_F(AccountFormsTest, SignUpThenLogInWithTheFailuresOnTheWay) {
  auto first = device("first");
  // A portfolio view model with no market source, so the form can select the account's first
  // portfolio.
  PortfolioViewModel portfolio(nullptr, first->prefs, first->records, first->clock);
  SignInForm create(contextOf(*first), &portfolio, SignInForm::Mode::create);
  // Surrounding spaces are trimmed from the username.
  EXPECT_EQ(submit(create, QStringLiteral("  anna  "), password(QStringLiteral("anna"))),
            SignInForm::Outcome::done);
  EXPECT_TRUE(first->session.signedIn());
  EXPECT_EQ(first->session.username(), QStringLiteral("anna"));
  EXPECT_TRUE(create.error().isEmpty());
  EXPECT_FALSE(create.working());
  // A new account starts with a portfolio to work in.
  ASSERT_TRUE(portfolio.selectedId().has_value());
  EXPECT_EQ(first->records.state().portfolios().size(), 1u);

  auto second = device("second");
  SignInForm other(contextOf(*second), nullptr, SignInForm::Mode::create);
  // The same name from another device is refused as taken.
  EXPECT_EQ(submit(other, QStringLiteral("anna"), QStringLiteral("another-password")),
            SignInForm::Outcome::refused);
  EXPECT_EQ(other.error(), QStringLiteral("That username is taken."));
  // Switching the mode clears the previous error.
  other.setMode(SignInForm::Mode::logIn);
  EXPECT_TRUE(other.error().isEmpty());
  EXPECT_EQ(submit(other, QStringLiteral("anna"), QStringLiteral("not-the-password")),
            SignInForm::Outcome::refused);
  EXPECT_EQ(other.error(), QStringLiteral("Wrong username or password."));
  EXPECT_FALSE(second->session.signedIn());
  // With the right password, and spaces trimmed again, the second device joins the same account.
  EXPECT_EQ(submit(other, QStringLiteral(" anna "), password(QStringLiteral("anna"))),
            SignInForm::Outcome::done);
  EXPECT_EQ(second->session.accountId(), first->session.accountId());
  EXPECT_TRUE(other.error().isEmpty());
  // The number shown is the server's own writing of it once the details are in, else ours.
  SignedInModel details(contextOf(*second));
  // Before load, accountNumber formats the session's own id. After load it shows the server's
  // display string.
  EXPECT_EQ(details.accountNumber(), formatAccountId(*first->session.accountId()));
  get(details.load());
  ASSERT_TRUE(details.details().has_value());
  EXPECT_FALSE(details.details()->accountIdDisplay.isEmpty());
  EXPECT_EQ(details.accountNumber(), details.details()->accountIdDisplay);
}

TEST_F(AccountFormsTest, AServerThatCannotBeReachedIsSaidSo) {
  auto d = device("d");
  // A loopback port where nothing listens.
  d->session.setServerUrl(QStringLiteral("http://127.0.0.1:9"));
  // An unreachable server gives a refused outcome with the connection text, and working is false
  // again afterwards.
  SignInForm form(contextOf(*d), nullptr, SignInForm::Mode::logIn);
  EXPECT_EQ(submit(form, QStringLiteral("anna"), QStringLiteral("password-anna")),
            SignInForm::Outcome::refused);
  EXPECT_EQ(form.error(),
            QStringLiteral("Can't reach the server. Check the connection or the server address."));
  EXPECT_FALSE(form.working());
}

TEST_F(AccountFormsTest, RateLimitedAttemptsAskTheUserToWait) {
  // Replaces the fixture's server with one that allows two failed logins per hour. It must start
  // before the account is created on it.
  server = std::make_unique<ServerProcess>(VANTORY_SERVER_PATH, Backend::sqlite,
                                           std::vector<std::string>{"--failed-logins-per-hour", "2"});
  server->start();
  signedUp("a", QStringLiteral("anna"));
  auto d = device("d");
  SignInForm form(contextOf(*d), nullptr, SignInForm::Mode::logIn);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(submit(form, QStringLiteral("anna"), QStringLiteral("wrong-password")),
              SignInForm::Outcome::refused);
    EXPECT_EQ(form.error(), QStringLiteral("Wrong username or password."));
  }
  // The third failure within the hour is refused with the waiting text instead of the
  // wrong-password text.
  EXPECT_EQ(submit(form, QStringLiteral("anna"), QStringLiteral("wrong-password")),
            SignInForm::Outcome::refused);
  EXPECT_EQ(form.error(), QStringLiteral("Too many attempts. Please wait a moment and try again."));
}

TEST_F(AccountFormsTest, SwitchingAccountsAsksAndReplacesBothWays) {
  // The device ends up signed out of its account, holding one portfolio synced under that account
  // and one made while signed out.
  signedUp("bob-device", QStringLiteral("bob"));
  auto d = signedUp("d", QStringLiteral("anna"));
  d->addPortfolio("Anna's");
  ASSERT_TRUE(d->syncNow());
  get(d->account.logOut());
  const std::string unsynced = d->addPortfolio("Made while signed out");

  SignInForm form(contextOf(*d), nullptr, SignInForm::Mode::logIn);
  // Logging in as a different account than the one whose data is here asks first. switchNeeded
  // names the previous user, nobody is signed in, and no error is shown.
  EXPECT_EQ(submit(form, QStringLiteral("bob"), password(QStringLiteral("bob"))),
            SignInForm::Outcome::switchNeeded);
  EXPECT_EQ(form.switchFrom(), QStringLiteral("anna"));
  EXPECT_FALSE(form.working());
  EXPECT_TRUE(form.error().isEmpty());
  EXPECT_FALSE(d->session.signedIn());
  // Confirming with replace set signs in as the new account.
  EXPECT_EQ(submit(form, QStringLiteral("bob"), password(QStringLiteral("bob")), true),
            SignInForm::Outcome::done);
  EXPECT_EQ(d->session.username(), QStringLiteral("bob"));
  // Anna's synced portfolio left this device; the one never synced went to Bob.
  for (const auto& entry : d->records.state().portfolios()) EXPECT_NE(entry.value.name, "Anna's");
  EXPECT_TRUE(d->records.state().portfolios().contains(unsynced));
  // No changes are left pending, so the unsynced portfolio was sent to the new account.
  EXPECT_EQ(d->records.pendingCount(), 0);

  // And back: now Bob's data is what would be replaced.
  get(d->account.logOut());
  // The way back asks again, this time naming the account just replaced. After replacing, the
  // first account's synced portfolio is restored from the server.
  EXPECT_EQ(submit(form, QStringLiteral("anna"), password(QStringLiteral("anna"))),
            SignInForm::Outcome::switchNeeded);
  EXPECT_EQ(form.switchFrom(), QStringLiteral("bob"));
  EXPECT_EQ(submit(form, QStringLiteral("anna"), password(QStringLiteral("anna")), true),
            SignInForm::Outcome::done);
  EXPECT_EQ(d->session.username(), QStringLiteral("anna"));
  bool annas = false;
  for (const auto& entry : d->records.state().portfolios()) annas = annas || entry.value.name == "Anna's";
  EXPECT_TRUE(annas);
}

TEST_F(AccountFormsTest, ForcedPasswordChangeClearsTheFlag) {
  auto d = signedUp("d", QStringLiteral("anna"));
  // An admin command flags the account, and exit code 0 means it ran.
  ASSERT_EQ(server->admin({"force-password-change", "anna"}), 0);
  get(d->account.logOut());
  // Logging in again picks up the flag.
  logIn(*d, QStringLiteral("anna"));
  ASSERT_TRUE(d->session.mustChangePassword());

  PasswordChangeForm form(contextOf(*d));
  // A new password that is too short is refused with the length rule.
  EXPECT_FALSE(get(form.submit(password(QStringLiteral("anna")), QStringLiteral("short"))));
  EXPECT_EQ(form.error(), QStringLiteral("Password: at least 8 characters."));
  // A wrong current password is refused, and the flag stays set.
  EXPECT_FALSE(get(form.submit(QStringLiteral("not-the-password"), QStringLiteral("a-new-password"))));
  EXPECT_EQ(form.error(), QStringLiteral("That password is not correct."));
  EXPECT_TRUE(d->session.mustChangePassword());
  // Success clears the flag and keeps the session signed in.
  EXPECT_TRUE(get(form.submit(password(QStringLiteral("anna")), QStringLiteral("a-new-password"))));
  EXPECT_TRUE(form.error().isEmpty());
  EXPECT_FALSE(d->session.mustChangePassword());
  EXPECT_TRUE(d->session.signedIn());
  get(d->account.logOut());
  // Only the new password is expected to work now.
  EXPECT_NO_THROW(get(d->account.logIn(QStringLiteral("anna"), QStringLiteral("a-new-password"), false)));
}

TEST_F(AccountFormsTest, DevicesAreListedAndRevokedAndTheAccountDeleted) {
  // Two devices on one account, with data synced from the first.
  auto a = signedUp("a", QStringLiteral("anna"));
  auto b = device("b");
  logIn(*b, QStringLiteral("anna"));
  a->addPortfolio("Kept here");
  ASSERT_TRUE(a->syncNow());

  SignedInModel model(contextOf(*a));
  get(model.load());
  ASSERT_TRUE(model.details().has_value());
  EXPECT_EQ(model.username(), QStringLiteral("anna"));
  ASSERT_EQ(model.details()->devices.size(), 2u);
  QString other;
  int these = 0;
  // Exactly one entry is this device. The other entry's id is kept for revoking, and its last-seen
  // text is checked.
  for (const AccountDevice& dev : model.details()->devices) {
    if (dev.thisDevice) {
      ++these;
    } else {
      other = dev.deviceId;
      EXPECT_TRUE(AccountTexts::lastSeen(dev.lastSeenAt, QStringLiteral("en"))
                      .startsWith(QStringLiteral("Last seen ")));
    }
  }
  EXPECT_EQ(these, 1);
  ASSERT_FALSE(other.isEmpty());

  // nullopt means the action succeeded; a failure comes back as its error text.
  EXPECT_EQ(get(model.revokeDevice(other)), std::nullopt);
  ASSERT_TRUE(model.details().has_value());
  EXPECT_EQ(model.details()->devices.size(), 1u);  // reloaded after the action
  // The revoked device's session no longer authenticates.
  EXPECT_THROW(get(b->account.me()), Unauthenticated);

  // A profile change reaches the session; a wrong confirmation is refused with its text.
  EXPECT_EQ(get(model.updateProfile(QStringLiteral("wrong-password"), QString(), QStringLiteral("anna2"))),
            QStringLiteral("That password is not correct."));
  EXPECT_EQ(get(model.updateProfile(password(QStringLiteral("anna")), QStringLiteral("anna@example.org"),
                                    QStringLiteral("anna2"))),
            std::nullopt);
  // The new username reaches the session, and the new email reaches the model.
  EXPECT_EQ(a->session.username(), QStringLiteral("anna2"));
  EXPECT_EQ(model.email(), QStringLiteral("anna@example.org"));

  EXPECT_EQ(get(model.deleteAccount(QStringLiteral("wrong-password"))),
            QStringLiteral("That password is not correct."));
  EXPECT_TRUE(a->session.signedIn());
  // With the right password, deletion signs out and forgets the last account id.
  EXPECT_EQ(get(model.deleteAccount(password(QStringLiteral("anna")))), std::nullopt);
  EXPECT_FALSE(a->session.signedIn());
  EXPECT_FALSE(a->session.lastAccountId().has_value());
  EXPECT_EQ(a->records.state().portfolios().size(), 1u);  // the data stays, local only
  // Local data stays, but nothing counts as synced any more.
  EXPECT_EQ(a->records.syncedCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// The program's window over a device with the account stack.

class AccountWindowTest : public AccountFormsTest {
 protected:
  void open(Device& d) {
    // Required services are passed by position. The optional account services are then set as
    // pointers into the device.
    AppServices services{*d.database, d.records, d.prefs, *d.device.instruments, d.clock, false, nullptr};
    services.session = &d.session;
    services.deviceIdentity = &d.identity;
    services.api = &d.api;
    services.sync = &d.sync;
    services.banGuard = &d.ban;
    services.push = &d.push;
    services.account = &d.account;
    app_ = std::make_unique<VantoryApp>(services);
    // The root view belongs to app_ and is shown at a size where the desktop grid is wide.
    root_ = app_->rootView();
    root_->resize(1440, 900);
    root_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root_));
  }
  // The devices the window was opened over live until the window is gone.
  Device* keep(std::unique_ptr<Device> d) {
    // Stored devices live until TearDown, which destroys them after the app that points into them.
    kept_.push_back(std::move(d));
    return kept_.back().get();
  }
  void TearDown() override {
    // The app goes first, then the devices it pointed into, then the fixture's own tear-down.
    app_.reset();
    kept_.clear();
    AccountFormsTest::TearDown();
  }
  [[nodiscard]] QString location() const { return app_->router()->location(); }
  // The account view on screen (one replaced by the router may linger until deleted).
  [[nodiscard]] AccountScreen* screen() const {
    // Only a visible screen counts, because a replaced one can remain a child until it is deleted.
    for (AccountScreen* s : root_->findChildren<AccountScreen*>()) {
      if (s->isVisible()) return s;
    }
    return nullptr;
  }
  template <typename T>
  T* find(const QString& name = {}) const {
    return root_->findChild<T*>(name);
  }
  // A question open over the window, by name.
  static QDialog* dialog(const QString& name) {
    // Dialogs are their own top-level windows rather than children of the root, so they are
    // searched among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QDialog*>(w); d != nullptr && d->objectName() == name && d->isVisible())
        return d;
    }
    return nullptr;
  }
  static void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    // Clicks at the widget's centre.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  static void type(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    // Focuses and clears the field, then sends real key events, so the field reacts as it would to
    // typing.
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
  }

  std::vector<std::unique_ptr<Device>> kept_;
  std::unique_ptr<VantoryApp> app_;
  RootView* root_ = nullptr;
};

TEST_F(AccountWindowTest, TheWelcomeViewsLogInEndsSignedInOnHome) {
  // The account exists on another device. This device starts fresh, so the first run opens on the
  // welcome view.
  signedUp("other", QStringLiteral("anna"));
  Device* d = keep(device("d"));
  open(*d);
  ASSERT_EQ(location(), QStringLiteral("/welcome"));
  click(find<WelcomeScreen>()->logInButton());
  QTRY_VERIFY(screen() != nullptr);
  EXPECT_EQ(location(), QStringLiteral("/account"));
  SignedOutForm* form = screen()->signedOut();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->submitButton()->text(), QStringLiteral("Log in"));
  // In log-in mode, the email field's row is hidden.
  EXPECT_TRUE(form->emailField()->parentWidget()->isHidden());

  // Too short a password is refused here, and nothing is sent.
  type(form->nameField(), QStringLiteral("anna"));
  // Seven characters is one under the minimum of eight.
  type(form->passwordField(), QStringLiteral("1234567"));
  click(form->submitButton());
  EXPECT_EQ(form->errorText(), QStringLiteral("Password: at least 8 characters."));

  type(form->passwordField(), password(QStringLiteral("anna")));
  click(form->submitButton());
  QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/home"), kServerWaitMs);
  EXPECT_TRUE(d->session.signedIn());
  // A successful log-in marks the first run done and leaves a portfolio to work in.
  EXPECT_EQ(d->prefs.get("welcomed"), "true");
  EXPECT_FALSE(d->records.state().portfolios().empty());
  // The main shell appears once home is reached.
  QTRY_VERIFY(find<DesktopShell>() != nullptr);
}

TEST_F(AccountWindowTest, CreatingAnAccountFromTheWelcomeView) {
  Device* d = keep(device("d"));
  open(*d);
  click(find<WelcomeScreen>()->createAccountButton());
  QTRY_VERIFY(screen() != nullptr);
  SignedOutForm* form = screen()->signedOut();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->submitButton()->text(), QStringLiteral("Create account"));
  type(form->nameField(), QStringLiteral("an"));
  type(form->passwordField(), QStringLiteral("long-enough"));
  click(form->submitButton());
  // Two characters is below the three-character minimum.
  EXPECT_EQ(form->errorText(), QStringLiteral("Username: 3-24 characters, letters, digits, _ . -"));
  type(form->nameField(), QStringLiteral("new.user"));
  // The email field is available when creating an account.
  type(form->emailField(), QStringLiteral("new@example.org"));
  click(form->submitButton());
  QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/home"), kServerWaitMs);
  EXPECT_EQ(d->session.username(), QStringLiteral("new.user"));
}

TEST_F(AccountWindowTest, TheAccountPageCanBeLeft) {
  Device* d = keep(device("d"));
  open(*d);
  app_->router()->go(QStringLiteral("/account"));
  QTRY_VERIFY(screen() != nullptr);
  ASSERT_NE(screen()->backButton(), nullptr);
  // During the first run, the back button leads to the welcome view.
  click(screen()->backButton());
  QTRY_COMPARE(location(), QStringLiteral("/welcome"));

  // Past the first run the way back leads to the main window; the window form closes with its frame.
  d->prefs.set("welcomed", "true");
  app_->router()->go(QStringLiteral("/account?create=1"));
  QTRY_VERIFY(screen() != nullptr);
  EXPECT_EQ(screen()->signedOut()->submitButton()->text(), QStringLiteral("Create account"));
  click(screen()->backButton());
  QTRY_COMPARE(location(), QStringLiteral("/home"));
  // Pushed as a window over home, the account screen has no back button, and popping closes it.
  app_->router()->push(QStringLiteral("/more/account"));
  QTRY_VERIFY(screen() != nullptr);
  EXPECT_EQ(screen()->backButton(), nullptr);
  EXPECT_TRUE(app_->router()->pop());
  EXPECT_EQ(location(), QStringLiteral("/home"));
}

TEST_F(AccountWindowTest, AnotherAccountIsAskedAboutAndReplaced) {
  // Another account exists. This device syncs its own account's data, then logs out before the
  // window opens.
  signedUp("bob-device", QStringLiteral("bob"));
  Device* d = keep(signedUp("d", QStringLiteral("anna")));
  ASSERT_TRUE(d->syncNow());
  get(d->account.logOut());
  open(*d);
  app_->router()->push(QStringLiteral("/more/account"));
  QTRY_VERIFY(screen() != nullptr);
  SignedOutForm* form = screen()->signedOut();
  ASSERT_NE(form, nullptr);
  type(form->nameField(), QStringLiteral("bob"));
  type(form->passwordField(), password(QStringLiteral("bob")));
  click(form->submitButton());
  // Submitting the other account's login opens the switch question once the server has answered.
  QTRY_VERIFY_WITH_TIMEOUT(dialog(QStringLiteral("accountSwitchDialog")) != nullptr, kServerWaitMs);
  QDialog* question = dialog(QStringLiteral("accountSwitchDialog"));
  EXPECT_TRUE(question->findChild<QLabel*>(QStringLiteral("accountSwitchText"))
                  ->text()
                  .startsWith(QStringLiteral("This computer holds data from anna.")));
  // Confirming replaces this device's data and signs in.
  click(question->findChild<QPushButton*>(QStringLiteral("accountSwitchConfirm")));
  QTRY_VERIFY_WITH_TIMEOUT(d->session.signedIn(), kServerWaitMs);
  EXPECT_EQ(d->session.username(), QStringLiteral("bob"));
  // The window now shows the account.
  QTRY_VERIFY_WITH_TIMEOUT(screen()->signedIn() != nullptr, kServerWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(screen()->signedIn()->model()->details().has_value(), kServerWaitMs);
  // The signed-in panel shows the new username once its details are loaded.
  QTRY_COMPARE(find<TextLine>(QStringLiteral("signedInAs"))->text(), QStringLiteral("Signed in as bob"));
}

TEST_F(AccountWindowTest, TheForcedPasswordGateLetsTheUserChangeItOrLogOut) {
  Device* d = keep(signedUp("d", QStringLiteral("anna")));
  d->prefs.set("welcomed", "true");
  ASSERT_EQ(server->admin({"force-password-change", "anna"}), 0);
  get(d->account.logOut());
  logIn(*d, QStringLiteral("anna"));
  open(*d);
  // With the flag set when the window opens, the gate shows the change-password screen.
  auto* gate = find<AccountGate>();
  ASSERT_NE(gate, nullptr);
  ASSERT_EQ(gate->kind(), AccountGate::Kind::mustChangePassword);
  auto* screen = qobject_cast<ChangePasswordScreen*>(gate->screen());
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->isVisible());
  type(screen->currentField(), password(QStringLiteral("anna")));
  type(screen->newField(), QStringLiteral("short"));
  click(screen->changeButton());
  EXPECT_EQ(screen->errorText(), QStringLiteral("Password: at least 8 characters."));
  type(screen->newField(), QStringLiteral("a-new-password"));
  click(screen->changeButton());
  // A valid change hides the gate.
  QTRY_VERIFY_WITH_TIMEOUT(!gate->isVisible(), kServerWaitMs);
  EXPECT_FALSE(d->session.mustChangePassword());
  EXPECT_TRUE(d->session.signedIn());

  // Forced again: this time the way out is to log out.
  ASSERT_EQ(server->admin({"force-password-change", "anna"}), 0);
  get(d->account.logOut());
  get(d->account.logIn(QStringLiteral("anna"), QStringLiteral("a-new-password"), false));
  // The gate follows the session: a new forced change shows it again without reopening the window.
  QTRY_VERIFY(gate->isVisible());
  // The screen is fetched again, because the gate may have replaced it.
  screen = qobject_cast<ChangePasswordScreen*>(gate->screen());
  ASSERT_NE(screen, nullptr);
  click(screen->logOutButton());
  QTRY_VERIFY_WITH_TIMEOUT(!d->session.signedIn(), kServerWaitMs);
  EXPECT_FALSE(gate->isVisible());
  // Once logged out, the gate hides, and a device past its first run stays on home.
  EXPECT_EQ(location(), QStringLiteral("/home"));
}

TEST_F(AccountWindowTest, ABanShowsOnlyTheLockWhateverTheRoute) {
  Device* d = keep(signedUp("d", QStringLiteral("anna")));
  d->prefs.set("welcomed", "true");
  open(*d);
  app_->router()->push(QStringLiteral("/more/account"));
  // The admin tool bans this device, giving a reason that the lock screen then shows.
  ASSERT_EQ(server->admin({"ban-device", d->identity.banId().toStdString(), "--reason", "Chargeback"}), 0);
  // Any guarded action meets the ban and locks at once.
  QTRY_VERIFY(screen() != nullptr);
  EXPECT_THROW(get(d->account.me()), Banned);
  auto* gate = find<AccountGate>();
  ASSERT_TRUE(gate->isVisible());
  auto* lock = qobject_cast<LockScreen*>(gate->screen());
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->heading(), QStringLiteral("Access blocked"));
  EXPECT_EQ(lock->reason(), QStringLiteral("Chargeback"));
  // The lock screen offers no buttons at all.
  EXPECT_TRUE(lock->findChildren<QAbstractButton*>().isEmpty());
  // What lies under the window's middle is the lock.
  QWidget* under = root_->childAt(root_->rect().center());
  EXPECT_TRUE(under == gate || gate->isAncestorOf(under));
  // A route change leaves the lock covering everything.
  app_->router()->go(QStringLiteral("/home/trades"));
  EXPECT_TRUE(gate->isVisible());
  QWidget* underAfter = root_->childAt(root_->rect().center());
  EXPECT_TRUE(underAfter == gate || gate->isAncestorOf(underAfter));
}

TEST_F(AccountWindowTest, SignedInPanelRevokesAndRefusesALowerCaseDelete) {
  Device* d = keep(signedUp("d", QStringLiteral("anna")));
  auto other = device("other");
  logIn(*other, QStringLiteral("anna"));
  d->prefs.set("welcomed", "true");
  open(*d);
  app_->router()->push(QStringLiteral("/more/account"));
  QTRY_VERIFY(screen() != nullptr);
  SignedInPanel* panel = screen()->signedIn();
  ASSERT_NE(panel, nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(panel->model()->details().has_value(), kServerWaitMs);
  // One revoke button, for the other device; this device's entry has none.
  QTRY_COMPARE(panel->findChildren<PcButton*>(QStringLiteral("deviceRevoke")).size(), 1);
  click(panel->findChildren<PcButton*>(QStringLiteral("deviceRevoke")).front());
  QTRY_COMPARE_WITH_TIMEOUT(panel->findChildren<PcButton*>(QStringLiteral("deviceRevoke")).size(), 0,
                            kServerWaitMs);
  QTRY_COMPARE(panel->model()->details()->devices.size(), 1u);

  // The account number is copied for support.
  click(panel->findChild<PcIconButton*>(QStringLiteral("accountNumberCopy")));
  // The copy button puts the model's account number on the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), panel->model()->accountNumber());

  click(panel->findChild<PcButton*>(QStringLiteral("accountDelete")));
  QTRY_VERIFY(dialog(QStringLiteral("deleteDialog")) != nullptr);
  QDialog* question = dialog(QStringLiteral("deleteDialog"));
  // The confirmation word typed in lower case does not count, even with the right password.
  type(question->findChild<PcTextField*>(QStringLiteral("deleteWordField")), QStringLiteral("delete"));
  type(question->findChild<PcTextField*>(QStringLiteral("confirmPasswordField")),
       password(QStringLiteral("anna")));
  click(question->findChild<QPushButton*>(QStringLiteral("askPasswordConfirm")));
  QTRY_VERIFY(dialog(QStringLiteral("deleteDialog")) == nullptr);
  // A short pause lets any request that was started finish before the account is checked.
  QTest::qWait(200);
  EXPECT_TRUE(d->session.signedIn());
  EXPECT_NO_THROW(get(d->account.me()));
}

TEST_F(AccountWindowTest, RemovingDataAsksAboutUnsentChangesAndStartsOver) {
  Device* d = keep(signedUp("d", QStringLiteral("anna")));
  d->prefs.set("welcomed", "true");
  // One portfolio reaches the server before the window opens.
  d->addPortfolio("Synced");
  ASSERT_TRUE(d->syncNow());
  open(*d);
  // The server goes away: a new change cannot be sent.
  server->stop();
  // This portfolio stays pending, and it is the one change counted in the question below.
  d->addPortfolio("Never sent");
  app_->router()->push(QStringLiteral("/more/account"));
  QTRY_VERIFY(screen() != nullptr);
  SignedInPanel* panel = screen()->signedIn();
  ASSERT_NE(panel, nullptr);
  click(panel->findChild<PcButton*>(QStringLiteral("accountLogOut")));
  QTRY_VERIFY(dialog(QStringLiteral("logOutDialog")) != nullptr);
  // Choosing to remove the data leads to a question about the change that was not sent.
  click(dialog(QStringLiteral("logOutDialog"))->findChild<QPushButton*>(QStringLiteral("logOutRemove")));
  QTRY_VERIFY_WITH_TIMEOUT(dialog(QStringLiteral("unsentDialog")) != nullptr, kServerWaitMs);
  QDialog* unsent = dialog(QStringLiteral("unsentDialog"));
  EXPECT_EQ(unsent->findChild<QLabel*>(QStringLiteral("unsentText"))->text(),
            QStringLiteral("1 change hasn't reached the server and will be lost."));
  click(unsent->findChild<QPushButton*>(QStringLiteral("unsentConfirm")));
  QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/welcome"), kServerWaitMs);
  EXPECT_FALSE(d->session.signedIn());
  // Confirming signs out, deletes the local portfolios and clears welcomed, so the first run
  // starts over.
  EXPECT_TRUE(d->records.state().portfolios().empty());
  EXPECT_FALSE(d->prefs.get("welcomed").has_value());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  // Sets a fixed time zone before QApplication, so times such as the last-seen texts format the
  // same on every machine.
  setenv("TZ", "Europe/Stockholm", 1);
  // Uses the offscreen platform unless one is already set.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
