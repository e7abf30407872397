// The trade sheet and the delete confirmation, opened over a window and driven with clicks and typing.

#include "ui/features/log_trade/views/log_trade_sheet.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCalendarWidget>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "l10n/language.h"
#include "tests/ui/features/log_trade/log_trade_env.h"
#include "tests/ui/features/log_trade/trade_fixture.h"
#include "ui/core/kit/segmented.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::run;
using testing::TradeLedger;

// Each test gets a fresh ledger over the shared standin, and a shown window of 1000 × 800 that
// sheets and dialogs open over.
class TradeSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The standin outlives single tests, so faults left by an earlier test are cleared first.
    testing::sharedStandin().clearFaults();
    ledger = std::make_unique<TradeLedger>(testing::sharedStandin());
    window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // The window and each sheet on it go before the ledger whose services were handed to those
    // sheets.
    window.reset();
    ledger.reset();
  }

  // The sheet lives inside a dialog frame; frame is a QPointer, so it reads null once that dialog
  // has been deleted.
  LogTradeSheet* open(std::optional<std::string> ticker, std::optional<std::string> editId) {
    frame = showLogTradeSheet(window.get(), ledger->services(), std::move(ticker), std::move(editId));
    return frame->findChild<LogTradeSheet*>();
  }
  // Polls the window's children for up to three seconds; on time-out it returns null, and callers
  // assert on that.
  template <class W>
  W* waitForChild(const QString& name) {
    W* found = nullptr;
    static_cast<void>(
        QTest::qWaitFor([&] { return (found = window->findChild<W*>(name)) != nullptr; }, 3000));
    return found;
  }
  bool closed() {
    // True once the frame is gone or hidden, waiting up to five seconds.
    return QTest::qWaitFor([this] { return frame.isNull() || !frame->isVisible(); }, 5000);
  }
  // The body of the record appended last.
  Json lastRecord() {
    // pos orders the records, so the first row is the newest; an empty table gives an empty Json.
    SQLite::Statement q(ledger->db->db(), "SELECT body FROM records ORDER BY pos DESC LIMIT 1");
    if (!q.executeStep()) return Json();
    return Json::parse(q.getColumn(0).getString());
  }
  // Clicks save and waits until the save has run.
  void clickSave(LogTradeSheet* sheet) {
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // The frame is checked first: a save that closes the frame may delete the sheet with it, and
    // sheet->busy() must not be read then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isNull() || !sheet->busy(); }, 5000));
  }

  std::unique_ptr<TradeLedger> ledger;
  std::unique_ptr<QWidget> window;
  // Set by open() and read by closed() and clickSave().
  QPointer<QDialog> frame;
};

TEST_F(TradeSheetTest, SellFromTheStockWindowAtTheMarketPrice) {
  // Ten shares held, a stored instrument with its name and display symbol, and a remembered broker
  // that the sheet is expected to fill in.
  const std::string main = ledger->makePortfolio();
  ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-03-01T09:00:00.000Z");
  Instrument volvo = LogTradeViewModel::substituteInstrument("VOLV-B.ST", "SEK");
  volvo.name = "AB Volvo (publ)";
  volvo.symbol = "VOLV B";
  ledger->instruments->put(volvo);
  ledger->prefs->set("last_broker", "Avanza");

  LogTradeSheet* sheet = open("VOLV-B.ST", std::nullopt);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->titleLine()->text(), QStringLiteral("Log a trade"));
  // The price field is filled from the quote, so nothing about it is checked before the quote
  // arrives.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->viewModel()->quote().has_value(); }, 5000));
  const double quoted = sheet->viewModel()->quote()->price;
  EXPECT_EQ(sheet->chosenLine()->text(), QStringLiteral("AB Volvo (publ) · VOLV B"));
  EXPECT_EQ(sheet->priceCaption()->text(), QStringLiteral("Price (SEK)"));
  EXPECT_EQ(sheet->brokerInput()->text(), QStringLiteral("Avanza"));
  EXPECT_TRUE(sheet->priceInput()->isReadOnly());
  EXPECT_EQ(sheet->priceInput()->text(), LogTradeSheet::priceText(quoted, QStringLiteral("en")));
  EXPECT_TRUE(sheet->marketChip()->isChecked());
  EXPECT_TRUE(sheet->marketChip()->isEnabled());

  // Segment 1 of the side switch is the sell side.
  QTest::mouseClick(sheet->sideSwitch()->segment(1), Qt::LeftButton);
  EXPECT_FALSE(sheet->viewModel()->buy());
  // Selling 12 of the 10 held is refused at save: the sheet stays open and shows the error line.
  QTest::keyClicks(sheet->sharesInput(), QStringLiteral("12"));
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->busy(); }, 5000));
  EXPECT_EQ(sheet->errorLine()->text(), QStringLiteral("You own 10. You can't sell more than that."));
  EXPECT_TRUE(sheet->errorLine()->isVisible());

  sheet->sharesInput()->clear();
  // The comma is taken as a decimal point even in English, so this sells 2.5, stored as a negative
  // share count.
  QTest::keyClicks(sheet->sharesInput(), QStringLiteral("2,5"));
  QSignalSpy saved(sheet, &LogTradeSheet::saved);
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(closed());
  EXPECT_EQ(saved.count(), 1);
  const Trade sold = ledger->lastTrade().second;
  EXPECT_DOUBLE_EQ(sold.shares, -2.5);
  // The quoted price becomes the trade's price, with source "market".
  EXPECT_DOUBLE_EQ(sold.priceNative, quoted);
  EXPECT_EQ(sold.priceSource, "market");
  EXPECT_EQ(sold.broker, "Avanza");
  // The notice is a child of the window, so it is still there after the sheet has closed.
  auto* notice = window->findChild<QLabel*>(QStringLiteral("tradeNotice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), QStringLiteral("Trade saved"));
}

TEST_F(TradeSheetTest, SearchPickAndChangeTheStock) {
  LogTradeSheet* sheet = open(std::nullopt, std::nullopt);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->searchInput()->isVisible());
  EXPECT_EQ(sheet->searchInput()->placeholderText(), QStringLiteral("Search by name or ticker"));
  // A string that matches nothing; the no-matches line is checked only after the search has
  // answered.
  QTest::keyClicks(sheet->searchInput(), QStringLiteral("zzzzq"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->viewModel()->searchPending(); }, 5000));
  EXPECT_TRUE(sheet->noMatchesLine()->isVisible());
  EXPECT_EQ(sheet->noMatchesLine()->text(), QStringLiteral("No matches"));

  sheet->searchInput()->clear();
  QTest::keyClicks(sheet->searchInput(), QStringLiteral("ericsson"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->resultButtons().empty(); }, 5000));
  QPushButton* first = sheet->resultButtons()[0];
  // A result button's text starts with the instrument's name and a line break.
  EXPECT_TRUE(first->text().startsWith(QStringLiteral("Telefonaktiebolaget LM Ericsson (publ)\n")));
  QTest::mouseClick(first, Qt::LeftButton);
  ASSERT_TRUE(sheet->viewModel()->instrument());
  EXPECT_EQ(sheet->viewModel()->instrument()->ticker, "ERIC-B.ST");
  EXPECT_FALSE(sheet->searchInput()->isVisible());
  EXPECT_TRUE(sheet->chosenLine()->isVisible());
  EXPECT_TRUE(sheet->changeButton()->isVisible());

  // The price typed by hand, then the stock changed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->viewModel()->quote().has_value(); }, 5000));
  // The typed chip drops the market price and makes the price field editable.
  QTest::mouseClick(sheet->typedChip(), Qt::LeftButton);
  EXPECT_FALSE(sheet->viewModel()->marketPrice());
  EXPECT_FALSE(sheet->priceInput()->isReadOnly());
  // Change clears the chosen stock and the search text, sending the sheet back to search.
  QTest::mouseClick(sheet->changeButton(), Qt::LeftButton);
  EXPECT_FALSE(sheet->viewModel()->instrument());
  EXPECT_TRUE(sheet->searchInput()->isVisible());
  EXPECT_TRUE(sheet->searchInput()->text().isEmpty());
}

TEST_F(TradeSheetTest, EditFillsTheStoredValuesAndSavesOnlyChanges) {
  const std::string main = ledger->makePortfolio();
  // Both trades are in EUR; the sell of 1234.5 is the one edited.
  ledger->addTrade(main, "NOKIA.HE", 1500, 3.5, "2024-03-01T09:00:00.000Z", "EUR");
  const std::string sellId =
      ledger->addTrade(main, "NOKIA.HE", -1234.5, 3.75, "2024-03-04T15:30:00.000Z", "EUR");
  // The broker comes from a later amend, so the sheet must read the trade's folded state, not its
  // first record.
  ledger->records->append(tradeAmend(sellId, {.broker = "Nordea"}));

  LogTradeSheet* sheet = open(std::nullopt, sellId);
  ASSERT_NE(sheet, nullptr);
  // The fields fill after the sheet opens, so the checks wait for the shares text.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->sharesInput()->text().isEmpty(); }, 3000));
  EXPECT_EQ(sheet->titleLine()->text(), QStringLiteral("Edit trade"));
  // isVisibleTo(sheet) looks at visibility within the sheet, whatever the frame's own state; in
  // edit mode neither the side nor the stock can be changed.
  EXPECT_FALSE(sheet->sideSwitch()->isVisibleTo(sheet));
  EXPECT_FALSE(sheet->changeButton()->isVisibleTo(sheet));
  EXPECT_TRUE(sheet->deleteButton()->isVisibleTo(sheet));
  EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("Save changes"));
  // Without grouping, which would make a lone comma of "1,234" and read back as 1.234.
  EXPECT_EQ(sheet->sharesInput()->text(), QStringLiteral("1234.5"));
  EXPECT_EQ(sheet->priceInput()->text(), QStringLiteral("3.75"));
  EXPECT_EQ(sheet->brokerInput()->text(), QStringLiteral("Nordea"));
  EXPECT_FALSE(sheet->priceInput()->isReadOnly());
  EXPECT_EQ(sheet->priceCaption()->text(), QStringLiteral("Price (EUR)"));

  sheet->sharesInput()->clear();
  // A space as group separator reads as 1400; the stored value is -1400, the edited trade being a
  // sell.
  QTest::keyClicks(sheet->sharesInput(), QStringLiteral("1 400"));
  const auto before = ledger->recordCount();
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(closed());
  // Exactly one record, an amend, is added, and the broker from the earlier amend is kept.
  EXPECT_EQ(ledger->recordCount(), before + 1);
  EXPECT_DOUBLE_EQ(ledger->records->state().trades().find(sellId)->shares, -1400);
  EXPECT_EQ(ledger->records->state().trades().find(sellId)->broker, "Nordea");
}

// The date opens the same calendar as the trade panel: every day a trade record accepts, up to today.
TEST_F(TradeSheetTest, DateOpensTheTradeCalendarAndTakesAPickedDay) {
  ledger->makePortfolio();
  LogTradeSheet* sheet = open(std::nullopt, std::nullopt);
  ASSERT_NE(sheet, nullptr);
  QTest::mouseClick(sheet->dateButton(), Qt::LeftButton);
  auto* picker = sheet->findChild<QDialog*>(QStringLiteral("sheetDatePicker"));
  ASSERT_NE(picker, nullptr);
  auto* calendar = picker->findChild<QCalendarWidget*>();
  ASSERT_NE(calendar, nullptr);
  // The earliest day is 1970-01-01 and the latest is today in this setup, 2024-03-12.
  EXPECT_EQ(calendar->minimumDate(), QDate(1970, 1, 1));
  EXPECT_EQ(calendar->maximumDate(), QDate(2024, 3, 12));
  // The signal is emitted directly rather than clicking a cell, so a day decades back needs no
  // paging through the calendar.
  Q_EMIT calendar->clicked(QDate(1985, 6, 3));
  // The picked day becomes the trade's date, and the button text shows it.
  EXPECT_EQ(sheet->viewModel()->tradeTime().date(), QDate(1985, 6, 3));
  EXPECT_TRUE(sheet->dateButton()->text().contains(QStringLiteral("1985")));
}

TEST_F(TradeSheetTest, PriceTextHasTwoToFourDecimalsInTheLocale) {
  // At least two decimals: 2 gives "2.00", and 3.5 gives "3,50" in Swedish.
  EXPECT_EQ(LogTradeSheet::priceText(2, QStringLiteral("en")), QStringLiteral("2.00"));
  EXPECT_EQ(LogTradeSheet::priceText(3.5, QStringLiteral("sv")), QStringLiteral("3,50"));
  // At most four decimals, rounded, with no grouping: 1234.56789 gives "1234.5679", while 0.125
  // keeps its three.
  EXPECT_EQ(LogTradeSheet::priceText(1234.56789, QStringLiteral("en")), QStringLiteral("1234.5679"));
  EXPECT_EQ(LogTradeSheet::priceText(0.125, QStringLiteral("sv")), QStringLiteral("0,125"));
}

TEST_F(TradeSheetTest, DeletingTheOnlyBuyBeforeASellIsRefused) {
  const std::string main = ledger->makePortfolio();
  // The sell takes all 10 shares of the only buy, so deleting the buy would leave the sell short.
  const std::string buyId = ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-03-04T09:00:00.000Z");
  const std::string sellId = ledger->addTrade(main, "VOLV-B.ST", -10, 110, "2024-03-08T09:00:00.000Z");
  const auto before = ledger->recordCount();

  // The task is run only after the dialog has been answered; its result says whether the trade was
  // deleted.
  auto refused = confirmDeleteTrade(window.get(), ledger->services(), buyId);
  auto* dialog = waitForChild<QDialog>(QStringLiteral("tradeCantDeleteDialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("tradeDeleteTitle"))->text(),
            QStringLiteral("Can't delete this trade"));
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("tradeDeleteText"))->text(),
            QStringLiteral("A later sell needs its shares. Delete or change that sell first."));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("tradeDeleteOk")), Qt::LeftButton);
  // The refusal writes nothing and answers false.
  EXPECT_FALSE(run(std::move(refused)).get());
  EXPECT_EQ(ledger->recordCount(), before);
  QTest::qWait(1);

  // The sell itself may go; "Cancel" keeps it.
  auto cancelled = confirmDeleteTrade(window.get(), ledger->services(), sellId);
  dialog = waitForChild<QDialog>(QStringLiteral("tradeDeleteDialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("tradeDeleteTitle"))->text(),
            QStringLiteral("Delete this trade?"));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("tradeDeleteCancel")), Qt::LeftButton);
  // Cancel writes nothing and answers false.
  EXPECT_FALSE(run(std::move(cancelled)).get());
  EXPECT_EQ(ledger->recordCount(), before);
  QTest::qWait(1);  // the closed dialog goes

  auto confirmed = confirmDeleteTrade(window.get(), ledger->services(), sellId);
  dialog = waitForChild<QDialog>(QStringLiteral("tradeDeleteDialog"));
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("tradeDeleteConfirm")), Qt::LeftButton);
  // Confirming appends one record that marks the sell voided; the trade stays in the ledger.
  EXPECT_TRUE(run(std::move(confirmed)).get());
  EXPECT_EQ(ledger->recordCount(), before + 1);
  EXPECT_TRUE(ledger->records->state().trades().find(sellId)->voided);
  auto* notice = window->findChild<QLabel*>(QStringLiteral("tradeNotice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), QStringLiteral("Trade deleted"));
}

TEST_F(TradeSheetTest, DeleteFromTheEditSheetClosesIt) {
  const std::string main = ledger->makePortfolio();
  const std::string buyId = ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-03-04T09:00:00.000Z");
  LogTradeSheet* sheet = open(std::nullopt, buyId);
  ASSERT_NE(sheet, nullptr);
  // The spy is set up before the click so the signal is counted.
  QSignalSpy deleted(sheet, &LogTradeSheet::deleted);
  QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
  auto* dialog = waitForChild<QDialog>(QStringLiteral("tradeDeleteDialog"));
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("tradeDeleteConfirm")), Qt::LeftButton);
  // The confirmed delete closes the edit sheet and emits deleted once.
  ASSERT_TRUE(closed());
  EXPECT_EQ(deleted.count(), 1);
  EXPECT_TRUE(ledger->records->state().trades().find(buyId)->voided);
}

// Opening a trade for editing and saving it untouched writes nothing, in either language and
// whatever the decimals; changing one field writes exactly that field.
TEST_F(TradeSheetTest, EditRoundTripWritesNothingUnchangedAndExactlyTheChange) {
  // Each case holds the stored shares, the language, the text the input must show, and the text
  // typed instead.
  struct Case {
    double shares;
    const char* language;
    const char* shown;    // the shares as the input holds them
    const char* changed;  // typed instead
    double changedTo;
  };
  // Swedish shows a decimal comma and takes a space as group separator; English takes a comma as
  // group separator, so "1,234.75" reads as 1234.75. Neither language groups what it shows.
  const Case cases[] = {
      {1234, "en", "1234", "1235", 1235},
      {1234, "sv", "1234", "1 235", 1235},
      {1234.5, "en", "1234.5", "1,234.75", 1234.75},
      {1234.5, "sv", "1234,5", "1234,75", 1234.75},
      {0.123456, "en", "0.123456", "0.2", 0.2},
      {0.123456, "sv", "0,123456", "0,2", 0.2},
  };
  const std::string main = ledger->makePortfolio();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.shown);
    // Set before the sheet opens, since the inputs are written in that language.
    Language::instance().setPreference(QString::fromLatin1(c.language));
    // A new trade per case, so cases do not see each other's amends.
    const std::string id =
        ledger->addTrade(main, "VOLV-B.ST", c.shares, 3.14159265, "2024-03-04T09:00:00.000Z");
    ledger->records->append(tradeAmend(id, {.broker = "Avanza"}));

    LogTradeSheet* sheet = open(std::nullopt, id);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->sharesInput()->text().isEmpty(); }, 3000));
    EXPECT_EQ(sheet->sharesInput()->text(), QString::fromUtf8(c.shown));
    // The edit sheet shows all eight decimals of the stored price, beyond the four of priceText;
    // saving it back untouched must not count as a change.
    EXPECT_EQ(sheet->priceInput()->text(), QString::fromLatin1(c.language) == QStringLiteral("sv")
                                               ? QStringLiteral("3,14159265")
                                               : QStringLiteral("3.14159265"));
    const auto before = ledger->recordCount();
    clickSave(sheet);
    ASSERT_TRUE(closed());
    // Saving untouched adds no record.
    EXPECT_EQ(ledger->recordCount(), before);

    sheet = open(std::nullopt, id);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->sharesInput()->text().isEmpty(); }, 3000));
    sheet->sharesInput()->clear();
    QTest::keyClicks(sheet->sharesInput(), QString::fromUtf8(c.changed));
    clickSave(sheet);
    ASSERT_TRUE(closed());
    EXPECT_EQ(ledger->recordCount(), before + 1);
    EXPECT_EQ(lastRecord()["kind"], "trade.amend");
    // The amend carries only the shares; the price and broker checked below are as before.
    EXPECT_EQ(lastRecord()["payload"], Json({{"shares", c.changedTo}}));
    const Trade& trade = *ledger->records->state().trades().find(id);
    EXPECT_DOUBLE_EQ(trade.priceNative, 3.14159265);
    EXPECT_EQ(trade.broker, "Avanza");
  }
  // Back to English for the tests that follow.
  Language::instance().setPreference(QStringLiteral("en"));
}

TEST_F(TradeSheetTest, SearchSaysSearchingUntilTheFirstAnswer) {
  struct Case {
    const char* language;
    const char* searching;
    const char* none;
  };
  const Case cases[] = {{"en", "Searching…", "No matches"}, {"sv", "Söker…", "Inga träffar"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Language::instance().setPreference(QString::fromLatin1(c.language));
    // Every search answer is late, so that nothing can have arrived when the list is first shown.
    testing::sharedStandin().fault({{"path", "/v1/finance/search"}, {"delay_ms", 800}, {"times", -1}});
    LogTradeSheet* sheet = open(std::nullopt, std::nullopt);
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->searchInput(), QStringLiteral("zzzzq"));
    // Checked right after typing: the line is shown and says the search is running.
    EXPECT_TRUE(sheet->noMatchesLine()->isVisible());
    EXPECT_EQ(sheet->noMatchesLine()->text(), QString::fromUtf8(c.searching));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->viewModel()->searchPending(); }, 5000));
    // Once the answer is in, the same line says there were no matches; the service did answer, so
    // the unreachable line stays hidden.
    EXPECT_EQ(sheet->noMatchesLine()->text(), QString::fromUtf8(c.none));
    EXPECT_TRUE(sheet->noMatchesLine()->isVisible());
    EXPECT_FALSE(sheet->unreachableLine()->isVisible());
    // The standin is shared, so the delay is cleared and the sheet closed before the next
    // language.
    testing::sharedStandin().clearFaults();
    frame->close();
    ASSERT_TRUE(closed());
  }
  Language::instance().setPreference(QStringLiteral("en"));
}

TEST_F(TradeSheetTest, SaveThatCannotBeWrittenSaysWhyAndKeepsTheSheet) {
  const std::string main = ledger->makePortfolio();
  ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-03-01T09:00:00.000Z");
  ledger->instruments->put(LogTradeViewModel::substituteInstrument("VOLV-B.ST", "SEK"));
  LogTradeSheet* sheet = open("VOLV-B.ST", std::nullopt);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->viewModel()->quote().has_value(); }, 5000));
  QTest::mouseClick(sheet->typedChip(), Qt::LeftButton);
  QTest::keyClicks(sheet->sharesInput(), QStringLiteral("5"));
  sheet->priceInput()->clear();
  // Typed as "101,5" and saved as 101.5.
  QTest::keyClicks(sheet->priceInput(), QStringLiteral("101,5"));
  const auto before = ledger->recordCount();
  // Writes are refused only around this one click; clickSave waits for the attempt to finish
  // before writes are allowed again.
  ledger->refuseWrites();
  clickSave(sheet);
  ledger->refuseWrites(false);
  // The failed save keeps the sheet open, writes no record and leaves the save button usable.
  ASSERT_FALSE(frame.isNull());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(ledger->recordCount(), before);
  EXPECT_TRUE(sheet->errorLine()->isVisible());
  EXPECT_EQ(sheet->errorLine()->text(),
            QStringLiteral("The trade wasn't saved: the database file is read-only."));
  EXPECT_TRUE(sheet->saveButton()->isEnabled());
  // Everything typed is still there; once the file takes writes again the same click saves.
  EXPECT_EQ(sheet->sharesInput()->text(), QStringLiteral("5"));
  // Same sheet, same inputs: this click saves.
  clickSave(sheet);
  ASSERT_TRUE(closed());
  EXPECT_EQ(ledger->recordCount(), before + 1);
  EXPECT_DOUBLE_EQ(ledger->lastTrade().second.priceNative, 101.5);
}

TEST_F(TradeSheetTest, DeleteThatCannotBeWrittenSaysWhyAndLetsTheUserTryAgain) {
  const std::string main = ledger->makePortfolio();
  const std::string buyId = ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-03-04T09:00:00.000Z");
  const auto before = ledger->recordCount();
  auto asked = confirmDeleteTrade(window.get(), ledger->services(), buyId);
  auto* dialog = waitForChild<QDialog>(QStringLiteral("tradeDeleteDialog"));
  ASSERT_NE(dialog, nullptr);
  auto* failure = dialog->findChild<QLabel*>(QStringLiteral("tradeDeleteError"));
  ASSERT_NE(failure, nullptr);
  // The error label exists but stays hidden until a delete fails.
  EXPECT_FALSE(failure->isVisible());
  ledger->refuseWrites();
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("tradeDeleteConfirm")), Qt::LeftButton);
  ledger->refuseWrites(false);
  // After the failed write the dialog stays open and says why, and the trade stays unvoided.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(failure->isVisible());
  EXPECT_EQ(failure->text(), QStringLiteral("The trade wasn't deleted: the database file is read-only."));
  EXPECT_EQ(ledger->recordCount(), before);
  EXPECT_FALSE(ledger->records->state().trades().find(buyId)->voided);

  // A second confirm in the same dialog succeeds, and the task from confirmDeleteTrade answers
  // true.
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("tradeDeleteConfirm")), Qt::LeftButton);
  EXPECT_TRUE(run(std::move(asked)).get());
  EXPECT_EQ(ledger->recordCount(), before + 1);
  EXPECT_TRUE(ledger->records->state().trades().find(buyId)->voided);
}

// With the quote service out of reach: the sheet says so, lists what is known, and logs a ticker
// typed in full at a typed price.
TEST(TradeSheetOfflineTest, LogsAnExactTickerAtATypedPrice) {
  // closedPort gives the ledger a quote service that cannot be reached.
  TradeLedger ledger(testing::closedPort());
  QWidget window;
  window.resize(1000, 800);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QPointer<QDialog> frame = showLogTradeSheet(&window, ledger.services(), std::nullopt, std::nullopt);
  LogTradeSheet* sheet = frame->findChild<LogTradeSheet*>();
  ASSERT_NE(sheet, nullptr);
  // Hidden until a request has failed.
  EXPECT_FALSE(sheet->unreachableLine()->isVisible());

  QTest::keyClicks(sheet->searchInput(), QStringLiteral("volvo"));
  // The search fails, yet results are still listed from what is already known.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->unreachableLine()->isVisible(); }, 5000));
  EXPECT_EQ(sheet->unreachableLine()->text(), LogTradeViewModel::unreachableText());
  ASSERT_FALSE(sheet->resultButtons().empty());
  EXPECT_TRUE(sheet->resultButtons()[0]->text().contains(QStringLiteral("Volvo")));

  sheet->searchInput()->clear();
  // A full ticker, typed in lower case.
  QTest::keyClicks(sheet->searchInput(), QStringLiteral("sinch.st"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->viewModel()->searchPending(); }, 5000));
  EXPECT_TRUE(sheet->unreachableLine()->isVisible());
  // With no quote the price is typed: the field is editable, the typed chip is on, and the caption
  // names SEK.
  EXPECT_EQ(sheet->priceCaption()->text(), QStringLiteral("Price (SEK)"));
  EXPECT_FALSE(sheet->priceInput()->isReadOnly());
  EXPECT_TRUE(sheet->typedChip()->isChecked());
  QTest::keyClicks(sheet->sharesInput(), QStringLiteral("7"));
  QTest::keyClicks(sheet->priceInput(), QStringLiteral("250,5"));
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isNull() || !frame->isVisible(); }, 5000));
  const Trade trade = ledger.lastTrade().second;
  // The ticker is stored upper-cased, with SEK as its currency and "typed" as the price source.
  EXPECT_EQ(trade.ticker, "SINCH.ST");
  EXPECT_EQ(trade.nativeCurrency, "SEK");
  EXPECT_DOUBLE_EQ(trade.shares, 7);
  EXPECT_DOUBLE_EQ(trade.priceNative, 250.5);
  EXPECT_EQ(trade.priceSource, "typed");
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
