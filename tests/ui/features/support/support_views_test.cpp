// The ticket screens and the bell as the program shows them: the whole window of a real VantoryApp
// on a device signed in to a real vantory-server on loopback (inside a private keyring session),
// driven by clicks and typing under the off-screen platform, with support answering through
// `vantory-server admin`.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "alerts/recording_platform.h"
#include "app/vantory_app.h"
#include "data/services/notifier.h"
#include "l10n/language.h"
#include "sync_fixture.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/count_badge.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/text_area.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/desktop/desktop_window.h"
#include "ui/desktop/router_view.h"
#include "ui/features/support/view_models/tickets_view_model.h"
#include "ui/features/support/views/report_bug_screen.h"
#include "ui/features/support/views/ticket_bell.h"
#include "ui/features/support/views/ticket_message_screen.h"
#include "ui/features/support/views/ticket_thread_screen.h"
#include "ui/features/support/views/tickets_screen.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

class SupportWindowTest : public DeviceSyncTest {
 protected:
  void SetUp() override {
    DeviceSyncTest::SetUp();
    Language::instance().setPreference(QStringLiteral("en"));
    d = signedUp("d", QStringLiteral("zoe"));
    d->prefs.set("welcomed", "true");
    auto platform = std::make_unique<RecordingPlatform>(&shown);
    desktop = platform.get();
    notifier = std::make_unique<LocalNotifier>(true, std::move(platform));
    notifier->init(nullptr);
    AppServices services{.database = *d->database,
                         .records = d->records,
                         .prefs = d->prefs,
                         .instruments = *d->device.instruments,
                         .clock = d->clock,
                         .session = &d->session,
                         .deviceIdentity = &d->identity,
                         .api = &d->api,
                         .sync = &d->sync,
                         .banGuard = &d->ban,
                         .push = &d->push,
                         .account = &d->account,
                         .notifier = notifier.get()};
    app = std::make_unique<VantoryApp>(services);
    root = app->rootView();
    root->resize(1440, 900);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    ASSERT_NE(app->tickets(), nullptr);
    get(app->tickets()->refresh());
  }
  void TearDown() override {
    app.reset();
    notifier.reset();
    d.reset();
    DeviceSyncTest::TearDown();
  }

  Router& router() { return *app->router(); }
  template <typename View>
  View* top() {
    const auto windows = root->routerView()->windows();
    if (windows.empty()) return nullptr;
    return qobject_cast<View*>(windows.back()->window()->view());
  }
  template <typename View>
  View* open(const QString& location) {
    router().push(location);
    QApplication::processEvents();
    return top<View>();
  }
  // The way back every window has: its close button.
  void closeTop() {
    const auto windows = root->routerView()->windows();
    ASSERT_FALSE(windows.empty());
    const auto before = router().pages().size();
    windows.back()->window()->closeButton()->click();
    EXPECT_EQ(router().pages().size(), before - 1);
    QApplication::processEvents();
  }
  TicketBell* bell() { return root->findChild<TicketBell*>(); }
  QString notice(const QString& name) {
    for (QLabel* label : root->findChildren<QLabel*>(name)) {
      if (label->isVisible()) return label->text();
    }
    return {};
  }
  PcSheet* waitForSheet(const QString& name) {
    PcSheet* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      for (QWidget* w : QApplication::allWidgets()) {
        auto* sheet = qobject_cast<PcSheet*>(w);
        if (sheet != nullptr && sheet->objectName() == name && sheet->isVisible()) found = sheet;
      }
      return found != nullptr;
    }));
    return found;
  }
  // Types a report into the open form and presses "Send"; the consent question is answered with
  // `answer` (the button's name), or dismissed when it is empty.
  void report(ReportBugScreen* form, const QString& text, const QString& answer) {
    QTest::keyClicks(form->field(), text);
    ASSERT_TRUE(form->sendButton()->isEnabled());
    QSignalSpy ended(form, &ReportBugScreen::sendEnded);
    form->sendButton()->click();
    PcSheet* question = waitForSheet(QStringLiteral("detailsQuestion"));
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(form->sendButton()->isEnabled());  // sending
    if (answer.isEmpty()) {
      question->reject();
    } else {
      question->findChild<PcButton*>(answer)->click();
    }
    ASSERT_TRUE(ended.wait(10000) || !ended.isEmpty());
  }
  std::string showTicket(const QString& displayId) {
    std::string output;
    EXPECT_EQ(server->admin({"show-ticket", displayId.toStdString()}, &output), 0);
    return output;
  }

  std::unique_ptr<Device> d;
  std::vector<PlatformNotification> shown;
  RecordingPlatform* desktop = nullptr;
  std::unique_ptr<LocalNotifier> notifier;
  std::unique_ptr<VantoryApp> app;
  RootView* root = nullptr;
};

TEST_F(SupportWindowTest, ReportReadTheAnswerReplyAndLeaveEveryPage) {
  ASSERT_NE(bell(), nullptr);
  EXPECT_FALSE(bell()->isVisible());  // nothing unread

  // A report through the form, without the details.
  auto* form = open<ReportBugScreen>(QStringLiteral("/more/report-bug"));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->showsForm());
  EXPECT_FALSE(form->sendButton()->isEnabled());
  QTest::keyClicks(form->field(), QStringLiteral("   "));
  EXPECT_FALSE(form->sendButton()->isEnabled());  // spaces only: nothing to send
  form->field()->clear();
  QSignalSpy sent(form, &ReportBugScreen::sent);
  report(form, QStringLiteral("The chart stays empty after a restart."), QStringLiteral("detailsWithout"));
  ASSERT_EQ(sent.size(), 1);
  const QString displayId = sent[0][0].toString();
  EXPECT_EQ(notice(QStringLiteral("reportBugNotice")), QStringLiteral("Sent: ticket ") + displayId);
  QApplication::processEvents();
  EXPECT_EQ(router().location(), QStringLiteral("/home"));  // the form closed
  EXPECT_EQ(showTicket(displayId).find("device:"), std::string::npos);

  // It is in the list, open, not yet answered.
  auto* list = open<TicketsScreen>(QStringLiteral("/more/tickets"));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->cards().size() == 1; }));
  QPushButton* card = list->cards()[0];
  EXPECT_EQ(card->findChild<TextLine*>(QStringLiteral("ticketReference"))->text(), displayId);
  EXPECT_EQ(card->findChild<TextLine*>(QStringLiteral("ticketStatus"))->text(), QStringLiteral("Open"));
  EXPECT_EQ(card->findChild<CountBadge*>(QStringLiteral("ticketUnread")), nullptr);
  closeTop();

  // Support answers: the bell lights up with the count once the list is fetched again.
  ASSERT_EQ(server->admin({"answer-ticket", displayId.toStdString(), "--body", "Fixed in 0.9.12, thanks!"}),
            0);
  ASSERT_EQ(server->admin({"answer-ticket", displayId.toStdString(), "--body", "Update when it arrives."}),
            0);
  get(app->tickets()->refresh());
  ASSERT_TRUE(bell()->isVisible());
  EXPECT_EQ(bell()->badge()->text(), QStringLiteral("2"));
  EXPECT_EQ(bell()->button()->toolTip(), QStringLiteral("Messages"));

  // The bell's panel lists the ticket; its entry opens the answer.
  QSignalSpy pressed(bell(), &TicketBell::pressHandled);
  bell()->button()->click();
  ASSERT_TRUE(pressed.wait(10000) || !pressed.isEmpty());
  ASSERT_NE(bell()->panel(), nullptr);
  auto entries = bell()->panel()->findChildren<QPushButton*>(QStringLiteral("ticketCard"));
  ASSERT_EQ(entries.size(), 1);
  entries[0]->click();
  QApplication::processEvents();
  auto* answer = top<TicketMessageScreen>();
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(router().location().startsWith(QStringLiteral("/home/ticket/")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer->thread().has_value(); }));
  EXPECT_EQ(answer->titleLine()->text(), QStringLiteral("Ticket ") + displayId);
  EXPECT_EQ(answer->bodyText()->text(), QStringLiteral("Update when it arrives."));
  EXPECT_TRUE(answer->headLine()->text().startsWith(QStringLiteral("Developer · ")));
  EXPECT_TRUE(answer->markReadButton()->isEnabled());
  answer->markReadButton()->click();
  // Read: the window closes and the bell goes out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return router().pages().size() == 1; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bell()->isVisible(); }));
  EXPECT_EQ(app->tickets()->unreadCount(), 0);

  // The conversation: both answers on support's side, the report on the user's; a reply is added.
  list = open<TicketsScreen>(QStringLiteral("/more/tickets"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->cards().size() == 1; }));
  EXPECT_EQ(list->cards()[0]->findChild<TextLine*>(QStringLiteral("ticketStatus"))->text(),
            QStringLiteral("Answered"));
  list->cards()[0]->click();
  QApplication::processEvents();
  auto* thread = top<TicketThreadScreen>();
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return thread->bubbles().size() == 3; }));
  for (int i = 0; i < 3; ++i) QApplication::processEvents();  // laid out
  EXPECT_EQ(thread->titleLine()->text(), displayId + QStringLiteral(" · Answered"));
  EXPECT_EQ(thread->bubbles()[0]->objectName(), QStringLiteral("userBubble"));
  EXPECT_EQ(thread->bubbles()[1]->objectName(), QStringLiteral("supportBubble"));
  EXPECT_LE(thread->bubbles()[1]->width(), TicketThreadScreen::kBubbleWidth);
  // The user's bubble lies right of support's.
  EXPECT_GT(thread->bubbles()[0]->geometry().right(), thread->bubbles()[1]->geometry().right());
  EXPECT_FALSE(thread->sendButton()->isEnabled());
  QTest::keyClicks(thread->replyField(), QStringLiteral("Great, thank you."));
  QSignalSpy replied(thread, &TicketThreadScreen::replyEnded);
  thread->sendButton()->click();
  ASSERT_TRUE(replied.wait(10000) || !replied.isEmpty());
  EXPECT_EQ(thread->bubbles().size(), 4U);
  EXPECT_TRUE(thread->replyField()->text().isEmpty());
  EXPECT_EQ(thread->titleLine()->text(), displayId + QStringLiteral(" · Open"));

  // Every page has a way back: thread, list, and the main window remains.
  closeTop();
  EXPECT_NE(top<TicketsScreen>(), nullptr);
  closeTop();
  EXPECT_EQ(router().pages().size(), 1U);
}

TEST_F(SupportWindowTest, ConsentDecidesWhatIsSent) {
  auto* form = open<ReportBugScreen>(QStringLiteral("/more/report-bug"));
  ASSERT_NE(form, nullptr);
  // Dismissed: nothing sent, "Send" back, the text kept.
  report(form, QStringLiteral("First try"), QString());
  EXPECT_FALSE(form->sending());
  EXPECT_TRUE(form->sendButton()->isEnabled());
  EXPECT_EQ(form->field()->text(), QStringLiteral("First try"));
  EXPECT_TRUE(get(app->tickets()->service().list()).tickets.empty());

  // With details: the list the question showed is what the server keeps.
  QSignalSpy sent(form, &ReportBugScreen::sent);
  form->field()->clear();
  QTest::keyClicks(form->field(), QStringLiteral("Second try"));
  QSignalSpy ended(form, &ReportBugScreen::sendEnded);
  form->sendButton()->click();
  PcSheet* question = waitForSheet(QStringLiteral("detailsQuestion"));
  ASSERT_NE(question, nullptr);
  auto* version = question->findChild<QLabel*>(QStringLiteral("detail_app_version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), QStringLiteral("0.9.11"));
  auto* notifications = question->findChild<QLabel*>(QStringLiteral("detail_notifications"));
  ASSERT_NE(notifications, nullptr);
  ASSERT_TRUE(notifier->permitted());
  EXPECT_EQ(notifications->text(), QStringLiteral("Yes"));
  auto* screen = question->findChild<QLabel*>(QStringLiteral("detail_screen"));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->text(), QStringLiteral("1440x900"));
  question->findChild<PcButton*>(QStringLiteral("detailsWith"))->click();
  ASSERT_TRUE(ended.wait(10000) || !ended.isEmpty());
  ASSERT_EQ(sent.size(), 1);
  const std::string kept = showTicket(sent[0][0].toString());
  for (const char* detail :
       {R"("app_version":"0.9.11")", R"("screen":"1440x900")", R"("notifications":true)"}) {
    EXPECT_NE(kept.find(detail), std::string::npos) << detail << " in " << kept;
  }
  EXPECT_NE(kept.find("device: {"), std::string::npos) << kept;
}

// A tapped "tickets" notification opens the list, fetched afresh: support's answer shows at once.
TEST_F(SupportWindowTest, TicketsNotificationOpensTheFreshList) {
  const QString displayId =
      get(app->tickets()->service().create(QStringLiteral("Sync stalls"), std::nullopt));
  get(app->tickets()->refresh());
  ASSERT_EQ(server->admin({"answer-ticket", displayId.toStdString(), "--body", "Try again now, please."}), 0);
  EXPECT_FALSE(bell()->isVisible());  // nobody asked yet
  desktop->tap(QStringLiteral("tickets"));
  QApplication::processEvents();
  EXPECT_EQ(router().location(), QStringLiteral("/more/tickets"));
  auto* list = top<TicketsScreen>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return list->cards().size() == 1 &&
           list->cards()[0]->findChild<TextLine*>(QStringLiteral("ticketStatus"))->text() ==
               QStringLiteral("Answered");
  }));
  EXPECT_NE(list->cards()[0]->findChild<CountBadge*>(QStringLiteral("ticketUnread")), nullptr);
  EXPECT_TRUE(bell()->isVisible());
  closeTop();
}

TEST_F(SupportWindowTest, SignedOutScreensSayWhyAndLeadToTheAccount) {
  auto* form = open<ReportBugScreen>(QStringLiteral("/more/report-bug"));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->showsForm());
  (void)get(d->account.logOut());
  // At once, while the form is open.
  EXPECT_FALSE(form->showsForm());
  EXPECT_TRUE(form->logInButton()->isVisible());
  closeTop();

  auto* list = open<TicketsScreen>(QStringLiteral("/more/tickets"));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->emptyLine()->isVisible());
  EXPECT_EQ(list->emptyLine()->text(), QStringLiteral("Log in to see your tickets and our answers."));
  EXPECT_TRUE(list->cards().empty());
  list->actionButton()->click();
  QApplication::processEvents();
  EXPECT_EQ(router().location(), QStringLiteral("/more/account"));

  auto* thread = open<TicketThreadScreen>(QStringLiteral("/more/tickets/1"));
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return thread->troubleLine()->isVisible(); }));
  EXPECT_EQ(thread->troubleLine()->text(), QStringLiteral("Log in to see your tickets and our answers."));
}

TEST_F(SupportWindowTest, UnreachableServerIsShownAndNothingTypedIsLost) {
  const QString displayId =
      get(app->tickets()->service().create(QStringLiteral("Earlier report"), std::nullopt));
  get(app->tickets()->refresh());
  server->stop();

  auto* list = open<TicketsScreen>(QStringLiteral("/more/tickets"));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->troubleLine()->isVisible(); }));
  EXPECT_EQ(list->troubleLine()->text(),
            QStringLiteral("Couldn't reach the server. Check your connection and try again."));
  ASSERT_EQ(list->cards().size(), 1U);  // the last list stays
  list->cards()[0]->click();
  QApplication::processEvents();
  auto* thread = top<TicketThreadScreen>();
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return thread->troubleLine()->isVisible(); }));
  EXPECT_EQ(thread->titleLine()->text(), QStringLiteral("Tickets"));
  QTest::keyClicks(thread->replyField(), QStringLiteral("Anyone there?"));
  QSignalSpy replied(thread, &TicketThreadScreen::replyEnded);
  thread->sendButton()->click();
  ASSERT_TRUE(replied.wait(10000) || !replied.isEmpty());
  EXPECT_EQ(notice(QStringLiteral("ticketReplyNotice")),
            QStringLiteral("Couldn't send. Check your connection and try again."));
  EXPECT_EQ(thread->replyField()->text(), QStringLiteral("Anyone there?"));
  EXPECT_TRUE(thread->sendButton()->isEnabled());
  closeTop();
  closeTop();

  auto* form = open<ReportBugScreen>(QStringLiteral("/more/report-bug"));
  report(form, QStringLiteral("Offline report"), QStringLiteral("detailsWithout"));
  EXPECT_EQ(notice(QStringLiteral("reportBugNotice")),
            QStringLiteral("Couldn't send. Check your connection and try again."));
  EXPECT_EQ(form->field()->text(), QStringLiteral("Offline report"));
  EXPECT_TRUE(form->sendButton()->isEnabled());
  EXPECT_EQ(top<ReportBugScreen>(), form);  // still open
  (void)displayId;
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
