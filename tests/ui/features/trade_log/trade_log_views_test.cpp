// The trade-log windows inside the real program over a real database and a quote-standin: reached
// from a position card and from the rail's index, a trade edited through the trade sheet and one
// deleted (the positions follow), and a delete the store refuses shown in the window.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/vantory_app.h"
#include "l10n/language.h"
#include "tests/ui/features/app_window_fixture.h"
#include "ui/core/colors.h"
#include "ui/core/format.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/tone_pill.h"
#include "ui/core/router.h"
#include "ui/features/home/views/pc_positions_panel.h"
#include "ui/features/log_trade/views/log_trade_sheet.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"
#include "ui/features/trade_log/views/desktop_trade_log.h"
#include "ui/features/trade_log/views/trade_box.h"
#include "ui/features/trade_log/views/trade_log_screen.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::run;

// The currency used by every trade in these tests.
const QString kSek = QStringLiteral("SEK");

// Runs the whole application window. SetUp also finds the positions panel and makes sure a
// portfolio exists.
class TradeLogViewsTest : public testing::AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    // If the base setup failed fatally, the members used below may not exist.
    if (HasFatalFailure()) return;
    positions_ = root_->findChild<PcPositionsPanel*>();
    ASSERT_NE(positions_, nullptr);
    main_ = get(app_->portfolio()->ensurePortfolio());
  }
  void TearDown() override { AppWindowTest::TearDown(); }

  // The window on top, once the router has shown it.
  template <class View>
  View* top() {
    View* found = nullptr;
    // The wait's result is ignored. After 3000 ms this may return null or a hidden widget, so
    // callers assert on it.
    static_cast<void>(QTest::qWaitFor(
        [&] {
          const QList<View*> all = root_->findChildren<View*>();
          // The last child found is taken as the window on top.
          found = all.isEmpty() ? nullptr : all.back();
          return found != nullptr && found->isVisible();
        },
        3000));
    return found;
  }
  template <class W>
  W* waitForChild(const QString& name) {
    W* found = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] { return (found = root_->findChild<W*>(name)) != nullptr && found->isVisible(); }, 3000));
    return found;
  }
  bool live(const std::string& tradeId) const {
    const Trade* t = device_->records->state().trades().find(tradeId);
    // A deleted trade stays in the record state marked voided, so existence alone does not mean
    // live.
    return t != nullptr && !t->voided;
  }

  PcPositionsPanel* positions_ = nullptr;
  std::string main_;
};

TEST_F(TradeLogViewsTest, OpenedFromAPositionCardWithItsSummaryYearsAndCards) {
  // 2023 buys 10 at 100, 2024 buys 10 at 130 and sells 5 at 150. That leaves position 15, average
  // 115, and realised 5 × 35 = 175.
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2023-05-10T09:00:00Z");
  const std::string buy = device_->trade(main_, "VOLV-B.ST", 10, 130, "SEK", "2024-01-10T09:00:00Z");
  const std::string sell = device_->trade(main_, "VOLV-B.ST", -5, 150, "SEK", "2024-02-10T09:00:00Z");
  ASSERT_EQ(positions_->cardCount(), 1);

  // The card's button navigates by route, checked against the router's location.
  QTest::mouseClick(positions_->card(0)->tradeLogButton(), Qt::LeftButton);
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home/stock/VOLV-B.ST/trades"));
  auto* screen = top<TradeLogScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->titleLine()->text(), qs(displaySymbol("VOLV-B.ST")) + QStringLiteral(" trade log"));
  EXPECT_EQ(screen->summaryText(QStringLiteral("trades")), QStringLiteral("3"));
  EXPECT_EQ(screen->buysSellsText(), QStringLiteral("2 buys · 1 sell"));
  EXPECT_EQ(screen->summaryText(QStringLiteral("position")), QStringLiteral("15"));
  EXPECT_EQ(screen->summaryText(QStringLiteral("avgCost")), money(115, kSek));
  EXPECT_EQ(screen->summaryText(QStringLiteral("realized")),
            formatSignedMoney(175, kSek, QStringLiteral("en")));

  // The newest year is open, newest trade first; the older year stays closed until clicked.
  std::vector<TradeYearHeader*> headers = screen->yearHeaders();
  ASSERT_EQ(headers.size(), 2U);
  EXPECT_EQ(headers[0]->year(), 2024);
  EXPECT_EQ(headers[1]->year(), 2023);
  // Only the open 2024 year has boxes, newest first: the sell, then the buy.
  std::vector<TradeBox*> boxes = screen->boxes();
  ASSERT_EQ(boxes.size(), 2U);
  EXPECT_EQ(boxes[0]->tradeId(), sell);
  EXPECT_EQ(boxes[1]->tradeId(), buy);
  EXPECT_EQ(boxes[0]->sidePill()->text(), QStringLiteral("Sell"));
  // A sell's pill uses the loss tone, while its positive realised figure uses the gain colour.
  EXPECT_EQ(boxes[0]->sidePill()->tone(), vantoryColors().loss);
  EXPECT_EQ(boxes[0]->value(QStringLiteral("Realized")), formatSignedMoney(175, kSek, QStringLiteral("en")));
  EXPECT_EQ(boxes[0]->valueColor(QStringLiteral("Realized")), vantoryColors().gain);
  // Opening 2023 adds its single buy, making three boxes.
  QTest::mouseClick(headers[1], Qt::LeftButton);
  EXPECT_EQ(screen->boxes().size(), 3U);

  // A card opens and closes with a click.
  EXPECT_FALSE(boxes[1]->expanded());
  // The click lands at a fixed point near the card's top-left corner.
  QTest::mouseClick(boxes[1], Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_TRUE(boxes[1]->expanded());
  // After the 2024 buy, 20 shares × 115 = 2300.
  EXPECT_EQ(boxes[1]->value(QStringLiteral("Cost basis after")), money(2300, kSek, 0));
  QTest::mouseClick(boxes[1], Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_FALSE(boxes[1]->expanded());

  // "Sells" hides the years that hold only buys; the filter is kept while the window is open.
  QTest::mouseClick(screen->filterSwitch()->segment(2), Qt::LeftButton);
  // Segment 2 is "Sells" (segment 1 is the buys filter, per the language test). 2023 holds only a
  // buy, so only 2024 is left.
  headers = screen->yearHeaders();
  ASSERT_EQ(headers.size(), 1U);
  EXPECT_EQ(headers[0]->year(), 2024);
  ASSERT_EQ(screen->boxes().size(), 1U);
  EXPECT_EQ(screen->boxes()[0]->tradeId(), sell);

  // The window's close button returns to the main window.
  EXPECT_TRUE(app_->router()->pop());
  // Popping the log returns to the main window's route.
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home"));
}

TEST_F(TradeLogViewsTest, TheIndexListsTickersAndOpensTheirLogAboveItself) {
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK");
  device_->trade(main_, "AAPL", 3, 180, "USD");
  app_->router()->push(QStringLiteral("/home/trades"));
  auto* index = top<DesktopTradeLog>();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->titleLine()->text(), QStringLiteral("Trade log"));
  EXPECT_FALSE(index->emptyLine()->isVisible());
  ASSERT_EQ(index->entryButtons().size(), 2U);
  // AAPL sorts first, so entryButtons()[1] is VOLV-B.ST.
  EXPECT_EQ(index->entries()[0].ticker, "AAPL");

  QTest::mouseClick(index->entryButtons()[1], Qt::LeftButton);
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home/stock/VOLV-B.ST/trades"));
  ASSERT_NE(top<TradeLogScreen>(), nullptr);
  // Closing the ticker's log returns to the index beneath.
  EXPECT_TRUE(app_->router()->pop());
  // The log opened above the index, so popping it leaves the index showing.
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home/trades"));

  // A portfolio without trades says so.
  get(app_->portfolio()->select(get(app_->portfolio()->createPortfolio("Empty"))));
  // The open index follows the newly selected empty portfolio without being reopened.
  EXPECT_TRUE(index->entryButtons().empty());
  EXPECT_TRUE(index->emptyLine()->isVisible());
  EXPECT_EQ(
      index->emptyLine()->text(),
      QStringLiteral("Nothing here yet. Your pies, gains and positions appear after your first trade."));
}

TEST_F(TradeLogViewsTest, EditThroughTheSheetKeepsTheCardOpenAndDeleteMovesThePosition) {
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2024-01-10T09:00:00Z");
  const std::string second = device_->trade(main_, "VOLV-B.ST", 10, 130, "SEK", "2024-02-10T09:00:00Z");
  ASSERT_EQ(positions_->cardCount(), 1);
  // (10×100 + 10×130) ÷ 20 = 115.
  EXPECT_EQ(positions_->card(0)->text(QStringLiteral("avgBuy")), money(115, kSek));
  QTest::mouseClick(positions_->card(0)->tradeLogButton(), Qt::LeftButton);
  auto* screen = top<TradeLogScreen>();
  ASSERT_NE(screen, nullptr);

  TradeBox* box = screen->box(second);
  ASSERT_NE(box, nullptr);
  // The card is opened directly, not by a click, before its edit button is pressed.
  box->setExpanded(true, false);
  QTest::mouseClick(box->editButton(), Qt::LeftButton);
  auto* sheet = top<LogTradeSheet>();
  ASSERT_NE(sheet, nullptr);
  // The sheet fills the shares field after it appears, so the test waits for the stored 10.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->sharesInput()->text().isEmpty(); }, 3000));
  EXPECT_EQ(sheet->sharesInput()->text(), QStringLiteral("10"));
  // Cleared first, because typing into the filled field would append to "10".
  sheet->sharesInput()->clear();
  QTest::keyClicks(sheet->sharesInput(), QStringLiteral("30"));
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  // Waits until the store holds the new share count before checking the views.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return device_->records->state().trades().find(second)->shares == 30; }, 3000));

  // The same card, still open, with the new figures; the summary and the position card follow.
  EXPECT_EQ(screen->box(second), box);
  EXPECT_TRUE(box->expanded());
  EXPECT_EQ(box->value(QStringLiteral("Shares")), QStringLiteral("30"));
  // 10 + 30 = 40 shares after this trade.
  EXPECT_EQ(box->value(QStringLiteral("Position after")), QStringLiteral("40"));
  EXPECT_EQ(screen->summaryText(QStringLiteral("position")), QStringLiteral("40"));
  // (10×100 + 30×130) ÷ 40 = 4900 ÷ 40 = 122.5.
  EXPECT_EQ(positions_->card(0)->text(QStringLiteral("avgBuy")), money(122.5, kSek));

  QTest::mouseClick(box->deleteButton(), Qt::LeftButton);
  auto* dialog = waitForChild<QDialog>(QStringLiteral("tradeDeleteDialog"));
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("tradeDeleteConfirm")), Qt::LeftButton);
  // The trade is voided, not erased, so the wait checks that it is no longer live.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !live(second); }, 3000));
  EXPECT_EQ(screen->box(second), nullptr);
  EXPECT_EQ(screen->boxes().size(), 1U);
  EXPECT_EQ(screen->summaryText(QStringLiteral("position")), QStringLiteral("10"));
  // Only the first buy is left, so the average falls back to 100.
  EXPECT_EQ(positions_->card(0)->text(QStringLiteral("avgBuy")), money(100, kSek));
  EXPECT_FALSE(screen->errorLine()->isVisible());
}

TEST_F(TradeLogViewsTest, ADeleteTheStoreRefusesIsShownAndTheTradeStays) {
  const std::string id = device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2024-01-10T09:00:00Z");
  app_->router()->push(QStringLiteral("/home/stock/VOLV-B.ST/trades"));
  auto* screen = top<TradeLogScreen>();
  ASSERT_NE(screen, nullptr);
  // Every write to the log fails from here on, as on a full disk.
  device_->db->db().exec(
      "CREATE TEMP TRIGGER refuse_writes BEFORE INSERT ON main.records "
      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");

  // The delete's task is held until the dialog has been answered, then awaited below.
  auto deleting = screen->deleteTrade(id);
  auto* dialog = waitForChild<QDialog>(QStringLiteral("tradeDeleteDialog"));
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("tradeDeleteConfirm")), Qt::LeftButton);
  // The question stays open with the reason, to try again or cancel.
  auto* failure = dialog->findChild<QLabel*>(QStringLiteral("tradeDeleteError"));
  // The error label lives inside the dialog, so the dialog stays open after the failed confirm.
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->isVisible());
  // Only the prefix is fixed; the rest is the store's reason.
  EXPECT_TRUE(failure->text().startsWith(QStringLiteral("The trade wasn't deleted: ")))
      << qPrintable(failure->text());
  EXPECT_TRUE(live(id));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("tradeDeleteCancel")), Qt::LeftButton);
  // Cancelling ends the task with false: nothing was deleted.
  EXPECT_FALSE(run(std::move(deleting)).get());
  EXPECT_TRUE(live(id));
  // The box and the summary are unchanged, matching the single live trade.
  ASSERT_NE(screen->box(id), nullptr);
  EXPECT_EQ(screen->summaryText(QStringLiteral("position")), QStringLiteral("10"));
}

TEST_F(TradeLogViewsTest, ALanguageChangeRewritesTheOpenWindows) {
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2024-01-10T09:00:00Z");
  app_->router()->push(QStringLiteral("/home/trades"));
  auto* index = top<DesktopTradeLog>();
  ASSERT_NE(index, nullptr);
  app_->router()->push(QStringLiteral("/home/stock/VOLV-B.ST/trades"));
  auto* screen = top<TradeLogScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->boxes().size(), 1U);
  TradeBox* box = screen->boxes()[0];

  Language::instance().setPreference(QStringLiteral("sv"));
  // Lets the open windows handle the language change before their texts are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(index->titleLine()->text(), QStringLiteral("Affärslogg"));
  EXPECT_EQ(screen->titleLine()->text(), QStringLiteral("Affärslogg ") + qs(displaySymbol("VOLV-B.ST")));
  EXPECT_EQ(screen->buysSellsText(), QStringLiteral("1 köp · 0 sälj"));
  // Segment 1 is the buys filter.
  EXPECT_EQ(screen->filterSwitch()->segment(1)->text(), QStringLiteral("Köp"));
  EXPECT_EQ(screen->yearHeaders()[0]->text(), QStringLiteral("1 affär · köpt 1\u00A0000\u00A0kr"));
  EXPECT_EQ(box->sidePill()->text(), QStringLiteral("Köp"));
  EXPECT_EQ(box->value(QStringLiteral("Betalt pris")), QStringLiteral("100,00\u00A0kr"));
  EXPECT_EQ(box->editButton()->text(), QStringLiteral("Redigera"));
  ASSERT_EQ(positions_->cardCount(), 1);
  // The main window's position card is rewritten as well, not only the log windows.
  EXPECT_EQ(positions_->card(0)->tradeLogButton()->toolTip(), QStringLiteral("Affärslogg"));
  Language::instance().setPreference(QStringLiteral("en"));
  QCoreApplication::processEvents();
  // Switching back to English restores the English keys on the same box.
  EXPECT_EQ(box->value(QStringLiteral("Price paid")), money(100, kSek));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
