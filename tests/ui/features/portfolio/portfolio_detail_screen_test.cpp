// The portfolio detail window inside the real program window, over a real database and a
// quote-standin: the route's tab, renaming and deleting portfolios through their menu and dialogs,
// moving holdings with the sheet, and the fees tab's pool and tax editors.

#include "ui/features/portfolio/views/portfolio_detail_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include "app/vantory_app.h"
#include "tests/ui/features/app_window_fixture.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/choice_chip.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/desktop/desktop_window.h"
#include "ui/features/home/views/pc_portfolio_panel.h"
#include "ui/features/portfolio/views/fees_tab.h"
#include "ui/features/portfolio/views/overview_tab.h"
#include "ui/features/portfolio/views/portfolios_tab.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::run;

// Fixture over AppWindowTest, which supplies app_, root_ and device_; the helpers below poll the
// widget tree for up to 3000 ms instead of assuming a route change or click shows its widgets at
// once.
class PortfolioDetailScreenTest : public testing::AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    if (HasFatalFailure()) return;
  }
  void TearDown() override { AppWindowTest::TearDown(); }

  PortfolioDetailScreen* open(const QString& location) {
    // Going to /home first makes every open start from the same place, so the detail window is
    // always pushed on top of home, whatever the previous case left on screen.
    app_->router()->go(QStringLiteral("/home"));
    app_->router()->push(location);
    return shownScreen();
  }
  // The detail window on screen; windows closed before may still wait for their deletion.
  PortfolioDetailScreen* shownScreen() {
    // Starts null so that a timeout returns nullptr; the qWaitFor result is discarded because the
    // caller checks this pointer.
    PortfolioDetailScreen* screen = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          for (auto* candidate : root_->findChildren<PortfolioDetailScreen*>()) {
            // Every visible candidate overwrites the last one, so if several are visible the one
            // found last in the child list is returned.
            if (candidate->isVisible()) screen = candidate;
          }
          return screen != nullptr;
        },
        3000));
    return screen;
  }
  template <class W>
  W* waitForChild(const QString& name) {
    W* found = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          // Searches from the top-level window rather than root_, so dialogs, menus and sheets
          // parented there are found. On timeout the last match is returned even if it is hidden;
          // the result is null only when no child by that name exists.
          found = root_->window()->findChild<W*>(name);
          return found != nullptr && found->isVisible();
        },
        3000));
    return found;
  }
  // Clicks the menu entry whose text is `text`; false when it is not in the menu.
  static bool clickEntry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
      if (action->text() != text) continue;
      // Clicks the entry's default widget, as a user would, rather than triggering the action, so
      // a disabled entry follows the same path a real click takes. Each entry is cast to
      // QWidgetAction.
      QTest::mouseClick(static_cast<QWidgetAction*>(action)->defaultWidget(), Qt::LeftButton);
      return true;
    }
    return false;
  }
  // Tests read this before and after an action; an unchanged count means the action wrote no
  // record.
  std::int64_t appended() { return device_->records->pendingCount(); }
  QString noticeText() {
    // Empty string when no visible "notice" label appears within the wait.
    auto* notice = waitForChild<QLabel>(QStringLiteral("notice"));
    return notice != nullptr ? notice->text() : QString();
  }
};

TEST_F(PortfolioDetailScreenTest, TheRouteChoosesTheTabAndTheWindowClosesBackHome) {
  device_->portfolio("Main");
  struct Case {
    QString location;
    DetailTab tab;
  };
  // Only the exact query "tab=portfolios" selects the portfolios tab; no query and "tab=fees" both
  // fall back to the overview.
  const std::vector<Case> cases = {
      {QStringLiteral("/home/portfolio?tab=portfolios"), DetailTab::portfolios},
      {QStringLiteral("/home/portfolio"), DetailTab::overview},
      {QStringLiteral("/home/portfolio?tab=fees"), DetailTab::overview},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location.toStdString());
    PortfolioDetailScreen* screen = open(c.location);
    ASSERT_NE(screen, nullptr);
    // Both the model's tab and the widgets are checked: the chip's checked state and which tab is
    // visible.
    EXPECT_EQ(screen->model()->tab(), c.tab);
    EXPECT_TRUE(screen->chip(c.tab)->isChecked());
    EXPECT_EQ(screen->portfoliosTab()->isVisible(), c.tab == DetailTab::portfolios);
    EXPECT_EQ(screen->overviewTab()->isVisible(), c.tab == DetailTab::overview);
  }

  // The chips switch tabs; a click on the open one keeps it open.
  PortfolioDetailScreen* screen = open(QStringLiteral("/home/portfolio"));
  ASSERT_NE(screen, nullptr);
  QTest::mouseClick(screen->chip(DetailTab::fees), Qt::LeftButton);
  EXPECT_TRUE(screen->feesTab()->isVisible());
  EXPECT_FALSE(screen->overviewTab()->isVisible());
  // A second click on the already open chip must not uncheck it; the chips behave as an exclusive
  // choice, not as toggles.
  QTest::mouseClick(screen->chip(DetailTab::fees), Qt::LeftButton);
  EXPECT_TRUE(screen->chip(DetailTab::fees)->isChecked());
  EXPECT_FALSE(screen->chip(DetailTab::overview)->isChecked());

  // The panel's settings button opens the portfolios tab; the window's close button leads back.
  app_->router()->go(QStringLiteral("/home"));
  // Found by type under root_, after routing back home so the panel is the one on screen.
  auto* panel = root_->findChild<PcPortfolioPanel*>();
  ASSERT_NE(panel, nullptr);
  QTest::mouseClick(panel->manageButton(), Qt::LeftButton);
  screen = shownScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->model()->tab(), DetailTab::portfolios);
  DesktopWindow* frame = nullptr;
  // Walks up the parent chain until it meets the DesktopWindow frame that hosts the screen; stays
  // null if none encloses it.
  for (QWidget* w = screen; w != nullptr && frame == nullptr; w = w->parentWidget())
    frame = qobject_cast<DesktopWindow*>(w);
  ASSERT_NE(frame, nullptr);
  // Closing the frame must leave the router at /home rather than at the detail route.
  QTest::mouseClick(frame->closeButton(), Qt::LeftButton);
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home"));
}

TEST_F(PortfolioDetailScreenTest, TheOverviewListsPositionsThatOpenTheirStock) {
  PortfolioDetailScreen* screen = open(QStringLiteral("/home/portfolio"));
  ASSERT_NE(screen, nullptr);
  // Opened before any portfolio or trade exists, so the empty state is checked first.
  EXPECT_TRUE(screen->overviewTab()->showsEmpty());
  const std::string id = device_->portfolio("Main");
  device_->trade(id, "VOLV-B.ST", 10, 250, "SEK");
  device_->trade(id, "AAPL", 2, 170, "USD");
  get(app_->portfolio()->refresh());
  OverviewTab* overview = screen->overviewTab();
  ASSERT_FALSE(overview->showsEmpty());
  EXPECT_EQ(overview->positionCount(), 2);
  EXPECT_EQ(overview->figureText(QStringLiteral("Currencies")), QStringLiteral("SEK · USD"));
  EXPECT_EQ(overview->figureText(QStringLiteral("Taxes")), QString()) << "no tax set";
  // The Taxes figure updates live from the shared view model, without reopening the screen.
  app_->portfolio()->setTaxPct(30);
  EXPECT_FALSE(overview->figureText(QStringLiteral("Taxes")).isEmpty());

  QWidget* first = overview->positionRow(0);
  ASSERT_NE(first, nullptr);
  // The expected ticker comes from the figures' first holding, so the test does not rely on a
  // holding order.
  const std::string ticker = app_->portfolio()->figures()->holdings[0].ticker;
  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_EQ(app_->router()->location(),
            QStringLiteral("/home/stock/") + Router::encodeComponent(QString::fromStdString(ticker)));
}

TEST_F(PortfolioDetailScreenTest, RenameAndDeleteThroughTheMenuAndItsDialogs) {
  const std::string main = device_->portfolio("Main");
  PortfolioDetailScreen* screen = open(QStringLiteral("/home/portfolio?tab=portfolios"));
  ASSERT_NE(screen, nullptr);
  PortfoliosTab* tab = screen->portfoliosTab();
  ASSERT_EQ(tab->rowCount(), 1);
  EXPECT_EQ(tab->rowText(0), QStringLiteral("Main · 0 holdings"));

  // One portfolio: its delete entry is disabled and says why.
  QTest::mouseClick(tab->actionsButton(0), Qt::LeftButton);
  QMenu* menu = tab->menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  // The second of the two entries is the delete entry; the test relies on that order.
  ASSERT_EQ(menu->actions().size(), 2);
  QAction* remove = menu->actions()[1];
  EXPECT_EQ(remove->text(), QStringLiteral("Delete portfolio"));
  EXPECT_FALSE(remove->isEnabled());
  // The explanation is a TextLine named "entryNote" inside the entry's own widget, not a tooltip.
  auto* note =
      static_cast<QWidgetAction*>(remove)->defaultWidget()->findChild<TextLine*>(QStringLiteral("entryNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), QStringLiteral("You need at least one portfolio."));
  std::int64_t before = appended();
  // The return value is ignored: the point is that clicking a disabled entry opens no dialog and
  // appends no record.
  clickEntry(menu, QStringLiteral("Delete portfolio"));
  EXPECT_EQ(waitForChild<QDialog>(QStringLiteral("portfolioDeleteDialog")), nullptr);
  EXPECT_EQ(appended(), before);
  // Closed explicitly so the open menu does not take the next clicks.
  menu->close();

  // A second portfolio, made with the name dialog: Enter saves.
  QTest::mouseClick(tab->newButton(), Qt::LeftButton);
  auto* dialog = waitForChild<QDialog>(QStringLiteral("portfolioNameDialog"));
  ASSERT_NE(dialog, nullptr);
  auto* field = dialog->findChild<PcTextField*>(QStringLiteral("portfolioNameField"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), QString()) << "a new portfolio starts without a name";
  EXPECT_EQ(field->maxLength(), 64);
  // The leading and trailing spaces are dropped: the new row below shows "Trading".
  QTest::keyClicks(field, QStringLiteral("  Trading "));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab->rowCount() == 2; }, 3000));
  EXPECT_EQ(tab->rowText(1), QStringLiteral("Trading · 0 holdings"));
  // Row 0 stays selected after creating the second portfolio.
  EXPECT_TRUE(tab->rowSelected(0)) << "creating does not select";

  // Rename: only spaces cannot be saved; the same name appends nothing; a new one is stored.
  QTest::mouseClick(tab->actionsButton(1), Qt::LeftButton);
  ASSERT_TRUE(clickEntry(tab->menu(), QStringLiteral("Rename")));
  dialog = waitForChild<QDialog>(QStringLiteral("portfolioNameDialog"));
  ASSERT_NE(dialog, nullptr);
  field = dialog->findChild<PcTextField*>(QStringLiteral("portfolioNameField"));
  EXPECT_EQ(field->text(), QStringLiteral("Trading"));
  auto* save = dialog->findChild<QPushButton*>(QStringLiteral("portfolioNameSave"));
  // A name of only spaces counts as blank, so the dialog stays open.
  field->setText(QStringLiteral("   "));
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_TRUE(dialog->isVisible()) << "a blank name is not saved";
  before = appended();
  field->setText(QStringLiteral("Trading"));
  QTest::mouseClick(save, Qt::LeftButton);
  // Lets any queued save run before the count is compared, so "no record" is not just "not yet".
  QApplication::processEvents();
  EXPECT_EQ(appended(), before) << "the same name";

  // The menu is opened again for each step because choosing an entry closes it.
  QTest::mouseClick(tab->actionsButton(1), Qt::LeftButton);
  ASSERT_TRUE(clickEntry(tab->menu(), QStringLiteral("Rename")));
  dialog = waitForChild<QDialog>(QStringLiteral("portfolioNameDialog"));
  ASSERT_NE(dialog, nullptr);
  field = dialog->findChild<PcTextField*>(QStringLiteral("portfolioNameField"));
  field->setText(QStringLiteral("Day trading"));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("portfolioNameSave")), Qt::LeftButton);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return tab->rowText(1) == QStringLiteral("Day trading · 0 holdings"); }, 3000));

  // A name the record check refuses (a control character) is reported to the user, and nothing is stored.
  QTest::mouseClick(tab->actionsButton(1), Qt::LeftButton);
  ASSERT_TRUE(clickEntry(tab->menu(), QStringLiteral("Rename")));
  dialog = waitForChild<QDialog>(QStringLiteral("portfolioNameDialog"));
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<PcTextField*>(QStringLiteral("portfolioNameField"))
      ->setText(QStringLiteral("Bad\u0007name"));
  before = appended();
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("portfolioNameSave")), Qt::LeftButton);
  // The refusal appears in the notice label with this prefix; the count and the row text below
  // stay unchanged.
  EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Couldn't save: ")));
  EXPECT_EQ(appended(), before);
  EXPECT_EQ(tab->rowText(1), QStringLiteral("Day trading · 0 holdings"));

  // Select the second by its row, then delete the first: the menu's entry is enabled now.
  QTest::mouseClick(tab->row(1), Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_TRUE(tab->rowSelected(1));
  // With the selection moved away, deleting Main below deletes a portfolio that is not selected.
  EXPECT_NE(app_->portfolio()->selectedId(), main);
  QTest::mouseClick(tab->actionsButton(0), Qt::LeftButton);
  // Two portfolios exist now, so the second entry is enabled.
  ASSERT_TRUE(tab->menu()->actions()[1]->isEnabled());
  ASSERT_TRUE(clickEntry(tab->menu(), QStringLiteral("Delete portfolio")));
  dialog = waitForChild<QDialog>(QStringLiteral("portfolioDeleteDialog"));
  ASSERT_NE(dialog, nullptr);
  // The confirmation dialog names the portfolio in its title.
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
            QStringLiteral("Delete Main?"));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("portfolioDeleteConfirm")),
                    Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab->rowCount() == 1; }, 3000));
  // The deleted portfolio is still in the records' state, flagged as deleted, rather than removed.
  EXPECT_TRUE(device_->records->state().portfolios().find(main)->deleted);
  EXPECT_EQ(tab->rowText(0), QStringLiteral("Day trading · 0 holdings"));
}

TEST_F(PortfolioDetailScreenTest, TheMoveSheetMovesTheChosenHoldings) {
  const std::string from = device_->portfolio("Main");
  const std::string to = device_->portfolio("Pension");
  // Main ends with two holdings: VOLV-B.ST at 10 + 5 − 2 = 13 shares from three trades, and AAPL
  // from one.
  device_->trade(from, "VOLV-B.ST", 10, 250, "SEK", "2024-03-01T09:30:00Z");
  device_->trade(from, "VOLV-B.ST", 5, 260, "SEK", "2024-03-04T09:30:00Z");
  device_->trade(from, "VOLV-B.ST", -2, 270, "SEK", "2024-03-05T09:30:00Z");
  device_->trade(from, "AAPL", 2, 170, "USD");
  PortfolioDetailScreen* screen = open(QStringLiteral("/home/portfolio?tab=portfolios"));
  ASSERT_NE(screen, nullptr);
  PortfoliosTab* tab = screen->portfoliosTab();
  EXPECT_EQ(tab->rowText(0), QStringLiteral("Main · 2 holdings"));
  ASSERT_TRUE(tab->moveButton()->isVisible());

  QTest::mouseClick(tab->moveButton(), Qt::LeftButton);
  auto* sheet = waitForChild<MoveSheet>(QStringLiteral("moveSheet"));
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->holdingBoxes().size(), 2u);
  // The open portfolio is not offered as a target, so Pension is the only choice.
  ASSERT_EQ(sheet->targetButtons().size(), 1u);
  EXPECT_EQ(sheet->targetButtons()[0]->text(), QStringLiteral("Pension"));
  PcButton* move = sheet->moveButton();
  EXPECT_EQ(move->text(), QStringLiteral("Move holdings"));
  EXPECT_FALSE(move->isEnabled());
  QCheckBox* volvo = nullptr;
  for (QCheckBox* box : sheet->holdingBoxes()) {
    // Holding boxes are found by the object name "moveHolding:" followed by the ticker.
    if (box->objectName() == QStringLiteral("moveHolding:VOLV-B.ST")) volvo = box;
  }
  ASSERT_NE(volvo, nullptr);
  volvo->setChecked(true);
  // With one holding ticked the label counts it; the button stays disabled until a target is
  // chosen as well.
  EXPECT_EQ(move->text(), QStringLiteral("Move 1"));
  EXPECT_FALSE(move->isEnabled()) << "no target chosen yet";
  sheet->targetButtons()[0]->setChecked(true);
  EXPECT_TRUE(move->isEnabled());

  const std::int64_t before = appended();
  QTest::mouseClick(move, Qt::LeftButton);
  EXPECT_EQ(noticeText(), QStringLiteral("Moved 1 to Pension"));
  // Each of the three VOLV-B.ST trades becomes a void plus a copy in Pension; AAPL's trade is
  // untouched.
  EXPECT_EQ(appended(), before + 6) << "three voids and three copies";
  EXPECT_FALSE(app_->portfolio()->holding("VOLV-B.ST"));
  // The Pension row updates later than the notice, so the test waits for it.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return tab->rowText(1) == QStringLiteral("Pension · 1 holding"); }, 3000));
  EXPECT_EQ(tab->rowText(0), QStringLiteral("Main · 1 holding"));
}

TEST_F(PortfolioDetailScreenTest, TheFeesTabEditsPoolsAndChecksTheTax) {
  const std::string id = device_->portfolio("Main");
  device_->trade(id, "VOLV-B.ST", 10, 250, "SEK");
  device_->trade(id, "AAPL", 2, 170, "USD");
  PortfolioDetailScreen* screen = open(QStringLiteral("/home/portfolio"));
  ASSERT_NE(screen, nullptr);
  QTest::mouseClick(screen->chip(DetailTab::fees), Qt::LeftButton);
  FeesTab* fees = screen->feesTab();
  // Pools are shown because Main has holdings.
  ASSERT_TRUE(fees->showsPools());
  EXPECT_EQ(fees->holdingChips().size(), 2u);

  // A percent typed into the "before" pool of the chosen holding, added, then the field is empty.
  PoolEditor* before = fees->poolEditor(false);
  // Dereferenced without a check: with nothing chosen the model falls back to the first holding,
  // so a ticker is present.
  const std::string chosen = *screen->model()->chosenTicker();
  // A comma decimal is accepted as 2.5; the summary below shows it with a period.
  QTest::keyClicks(before->percentField(), QStringLiteral("2,5"));
  QTest::mouseClick(before->addButton(true), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(app_->portfolio()->pool(chosen, "before").pct, 2.5);
  // A successful add empties the field for the next entry.
  EXPECT_EQ(before->percentField()->text(), QString());
  EXPECT_EQ(before->summary(), QStringLiteral("2.5 %"));
  const std::int64_t afterPool = appended();
  QTest::keyClicks(before->fixedField(), QStringLiteral("abc"));
  // "abc" is not a number, so no record is written and the typed text is left in place for the
  // user to correct.
  QTest::mouseClick(before->removeButton(false), Qt::LeftButton);
  EXPECT_EQ(appended(), afterPool) << "not a number: nothing happens";
  EXPECT_EQ(before->fixedField()->text(), QStringLiteral("abc"));

  // Whole-portfolio mode: no chips, one set for the portfolio.
  QTest::mouseClick(fees->modeSwitch()->segment(1), Qt::LeftButton);
  EXPECT_TRUE(app_->portfolio()->globalDeductions());
  EXPECT_TRUE(fees->holdingChips().empty());
  EXPECT_EQ(fees->poolTitle(), QStringLiteral("One set for the whole portfolio"));

  // The tax: 120 is refused under the field and stores nothing; "25 %" with Enter is stored.
  PcTextField* tax = fees->taxField();
  const std::int64_t beforeTax = appended();
  // 120 is out of the 0 to 100 range: the error is shown under the field, no record is stored and
  // the tax stays 0.
  QTest::keyClicks(tax, QStringLiteral("120"));
  QTest::mouseClick(fees->taxSave(), Qt::LeftButton);
  EXPECT_EQ(fees->taxError(), QStringLiteral("Enter a percent from 0 to 100"));
  EXPECT_TRUE(tax->error());
  EXPECT_EQ(appended(), beforeTax);
  EXPECT_DOUBLE_EQ(app_->portfolio()->taxPct(), 0);

  // The field still holds "120" after the refusal, so it is cleared first.
  tax->clear();
  QTest::keyClicks(tax, QStringLiteral("25 %"));
  QTest::keyClick(tax, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(app_->portfolio()->taxPct(), 25);
  EXPECT_EQ(fees->taxError(), QString());
  EXPECT_FALSE(tax->error());
  // "25 %" is stored as 25 and the field shows the number without the sign.
  EXPECT_EQ(tax->text(), QStringLiteral("25"));
  EXPECT_EQ(noticeText(), QStringLiteral("Tax set to 25 %"));
  EXPECT_TRUE(fees->taxLine().startsWith(QStringLiteral("Tax on today's gain: ")));

  // A change from elsewhere shows in the field when it is not being typed in.
  app_->portfolio()->setTaxPct(30);
  EXPECT_EQ(tax->text(), QStringLiteral("30"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
