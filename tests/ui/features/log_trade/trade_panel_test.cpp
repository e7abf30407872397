// The trade panel driven like a person would: typing into its inputs, choosing a suggestion, clicking
// "Add trade" and "Sell", with the positions panel beside it showing what was logged.

#include "ui/features/log_trade/views/pc_trade_panel.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/features/log_trade/log_trade_env.h"
#include "tests/ui/features/log_trade/trade_fixture.h"
#include "ui/core/format.h"
#include "ui/features/home/views/pc_positions_panel.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::TradeLedger;

// Each test gets a new TradeLedger over the shared quote standin. open() builds the window around
// it, and the helpers below drive the panel the way a user would, waiting up to 5000 ms for each
// asynchronous result.
class TradePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The standin is shared between tests, so faults an earlier test set on it are cleared before
    // a ledger is built over it.
    testing::sharedStandin().clearFaults();
    ledger = std::make_unique<TradeLedger>(testing::sharedStandin());
  }
  void TearDown() override {
    // The window goes first: its panels were built from ledger->services() and ledger->portfolio,
    // so destroying the ledger first would leave them pointing at freed services.
    window.reset();
    ledger.reset();
  }

  // The main window's bottom-left panel beside the positions panel, at a window width.
  void open(int width = 1440) {
    window = std::make_unique<QWidget>();
    // Qt gives the widgets added to this layout to the window as children, so window owns both
    // panels and deletes them. trade and positions are only non-owning pointers.
    auto* row = new QHBoxLayout(window.get());
    trade = new PcTradePanel(ledger->services());
    positions = new PcPositionsPanel(ledger->portfolio.get(), nullptr);
    // Stretch 11 against 10 splits the row's spare width 11:21 to 10:21. At the default 1440 px
    // that is roughly 754 px for the trade panel, before margins and spacing.
    row->addWidget(trade, 11);
    row->addWidget(positions, 10);
    window->resize(width, 560);
    window->show();
    // A failed ASSERT here leaves only open(); the test is still marked failed, but it keeps
    // running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // Types into the stock input and waits for the suggestions.
  TradeOptionsBox* suggest(const QString& text) {
    // Focus first, as a person clicking into the field would, before the characters are typed in.
    trade->stockInput()->setFocus();
    QTest::keyClicks(trade->stockInput(), text);
    // qWaitFor keeps processing events until the box appears or 5 s pass. On a timeout the helper
    // returns nullptr, which the callers check with ASSERT_NE.
    const bool shown = QTest::qWaitFor(
        [this] { return trade->optionsBox() != nullptr && trade->optionsBox()->isVisible(); }, 5000);
    return shown ? trade->optionsBox() : nullptr;
  }
  bool waitForQuote() {
    // The quote arrives asynchronously from the market service, so the check polls the view model
    // instead of looking once.
    return QTest::qWaitFor([this] { return trade->viewModel()->quote().has_value(); }, 5000);
  }
  bool clickAdd() {
    // The spy is attached before the click so that an emission during the click is counted. The
    // helper returns true only when adding has finished and exactly one tradeAdded came. A
    // rejected add ends without the signal, so tests expect false for it.
    QSignalSpy added(trade, &PcTradePanel::tradeAdded);
    QTest::mouseClick(trade->addButton(), Qt::LeftButton);
    return QTest::qWaitFor([&] { return !trade->adding(); }, 5000) && added.count() == 1;
  }

  std::unique_ptr<TradeLedger> ledger;
  std::unique_ptr<QWidget> window;
  PcTradePanel* trade = nullptr;
  PcPositionsPanel* positions = nullptr;
};

TEST_F(TradePanelTest, LoggedBuyAppearsInThePositionsPanel) {
  ledger->makePortfolio();
  open();
  // Before any trade the positions panel is empty and the trade panel hides its holdings section.
  EXPECT_TRUE(positions->showsEmpty());
  EXPECT_FALSE(trade->holdingsSection()->isVisible());
  TradeOptionsBox* options = suggest(QStringLiteral("volvo"));
  ASSERT_NE(options, nullptr);
  ASSERT_FALSE(options->options().empty());
  EXPECT_EQ(options->options()[0].ticker, "VOLV-B.ST");
  // The suggestion box stays within its size caps.
  EXPECT_LE(options->width(), TradeOptionsBox::kMaxWidth);
  EXPECT_LE(options->height(), TradeOptionsBox::kMaxHeight);
  QTest::mouseClick(options->optionWidget(0), Qt::LeftButton);
  EXPECT_FALSE(options->isVisible());
  EXPECT_TRUE(trade->stockInput()->text().endsWith(QStringLiteral(" · AB Volvo (publ)")));
  ASSERT_TRUE(waitForQuote());
  EXPECT_EQ(trade->currencyLine()->text(), QStringLiteral("SEK"));

  // The shares are typed with a comma as the decimal mark and are logged as 12.5 below.
  QTest::keyClicks(trade->sharesInput(), QStringLiteral("12,5"));
  QTest::keyClicks(trade->priceInput(), QStringLiteral("101.5"));
  ASSERT_TRUE(clickAdd());

  const Trade logged = ledger->lastTrade().second;
  EXPECT_EQ(logged.ticker, "VOLV-B.ST");
  EXPECT_DOUBLE_EQ(logged.shares, 12.5);
  EXPECT_DOUBLE_EQ(logged.priceNative, 101.5);
  // A price was typed, so the trade records "typed" as its price source.
  EXPECT_EQ(logged.priceSource, "typed");
  // No date was picked, so the trade time is the fixture's fixed clock, stored with milliseconds.
  EXPECT_EQ(logged.tradeTime, "2024-03-12T10:00:00.000Z");

  // The positions panel shows the holding at once, formatted in its currency.
  ASSERT_FALSE(positions->showsEmpty());
  PositionCard* card = positions->cardFor("VOLV-B.ST");
  ASSERT_NE(card, nullptr);
  // The amount is shown in kronor with a non-breaking space and two decimals.
  EXPECT_EQ(card->text(QStringLiteral("avgBuy")), QStringLiteral("kr\u00A0101.50"));
  EXPECT_EQ(card->text(QStringLiteral("latestBuy")), QStringLiteral("kr\u00A0101.50"));

  // The panel starts over for the next trade and lists the holding.
  EXPECT_TRUE(trade->stockInput()->text().isEmpty());
  EXPECT_TRUE(trade->sharesInput()->text().isEmpty());
  EXPECT_TRUE(trade->priceInput()->text().isEmpty());
  EXPECT_FALSE(trade->viewModel()->instrument());
  EXPECT_TRUE(trade->holdingsSection()->isVisible());
  EXPECT_EQ(trade->shownHoldings(), std::vector<std::string>{"VOLV-B.ST"});
}

TEST_F(TradePanelTest, BlankPriceWithAQuoteLogsAtTheMarketPrice) {
  // No makePortfolio() here; the checks at the end show that the add creates the portfolio itself.
  open();
  TradeOptionsBox* options = suggest(QStringLiteral("Ericsson"));
  ASSERT_NE(options, nullptr);
  // Chosen from the keyboard.
  QTest::keyClick(trade->stockInput(), Qt::Key_Down);
  QTest::keyClick(trade->stockInput(), Qt::Key_Return);
  ASSERT_TRUE(trade->viewModel()->instrument());
  EXPECT_EQ(trade->viewModel()->instrument()->ticker, "ERIC-B.ST");
  ASSERT_TRUE(waitForQuote());
  const double quoted = trade->viewModel()->quote()->price;
  // The price field's placeholder is the quote formatted for "en" with 2 decimals, which hints at
  // the price used when the field is left blank.
  EXPECT_EQ(trade->priceInput()->placeholderText(), formatNumber(QStringLiteral("en"), quoted, 2));
  QTest::keyClicks(trade->sharesInput(), QStringLiteral("3"));
  // Spaces alone count as a blank price, so the trade is logged at the quoted price with source
  // "market".
  QTest::keyClicks(trade->priceInput(), QStringLiteral("   "));
  ASSERT_TRUE(clickAdd());
  const Trade logged = ledger->lastTrade().second;
  EXPECT_EQ(logged.priceSource, "market");
  EXPECT_DOUBLE_EQ(logged.priceNative, quoted);
  // No portfolio existed: the trade made "Main".
  ASSERT_EQ(ledger->portfolio->portfolios().size(), 1u);
  EXPECT_EQ(ledger->portfolio->portfolios()[0].name, "Main");
}

TEST_F(TradePanelTest, ErrorsShowUnderTheFormAndClearOnANewChoice) {
  ledger->makePortfolio();
  open();
  // The hint is shown while there is no error.
  const QString hint = QStringLiteral("If we're not already tracking this stock, we'll start automatically.");
  EXPECT_EQ(trade->messageLine()->text(), hint);
  // The record count is taken before the failed attempts; it is compared at the end to show that
  // none of them wrote.
  const auto before = ledger->recordCount();
  QTest::keyClicks(trade->sharesInput(), QStringLiteral("5"));
  EXPECT_FALSE(clickAdd());
  EXPECT_EQ(trade->messageLine()->text(), QStringLiteral("Pick a stock first."));
  // Errors are drawn in the theme's loss colour.
  EXPECT_EQ(trade->messageLine()->color(), vantoryColors().loss);

  TradeOptionsBox* options = suggest(QStringLiteral("volvo"));
  ASSERT_NE(options, nullptr);
  QTest::mouseClick(options->optionWidget(0), Qt::LeftButton);
  // Choosing a stock replaces the error with the hint again.
  EXPECT_EQ(trade->messageLine()->text(), hint);
  ASSERT_TRUE(waitForQuote());

  // Typing into the stock input forgets the chosen stock.
  QTest::keyClick(trade->stockInput(), Qt::Key_Backspace);
  EXPECT_FALSE(trade->viewModel()->instrument());
  EXPECT_FALSE(clickAdd());
  EXPECT_EQ(trade->messageLine()->text(), QStringLiteral("Pick a stock first."));

  // The field is cleared so the new search is "volvo" alone and not appended to the leftover text.
  trade->stockInput()->clear();
  options = suggest(QStringLiteral("volvo"));
  ASSERT_NE(options, nullptr);
  QTest::mouseClick(options->optionWidget(0), Qt::LeftButton);
  ASSERT_TRUE(waitForQuote());
  trade->sharesInput()->clear();
  // "abc" does not parse as a number, so the add stops at the shares check.
  QTest::keyClicks(trade->sharesInput(), QStringLiteral("abc"));
  EXPECT_FALSE(clickAdd());
  EXPECT_EQ(trade->messageLine()->text(), QStringLiteral("Enter a number of shares above 0."));
  // A failed add keeps every typed value.
  EXPECT_EQ(trade->sharesInput()->text(), QStringLiteral("abc"));
  EXPECT_TRUE(trade->viewModel()->instrument());
  EXPECT_EQ(ledger->recordCount(), before);
}

// A long list of holdings makes the rows in view and a little below; the others are made as they
// are scrolled to. The list is as tall from the start as with every row in it, and each row lands
// under the one before, in the order of the holdings.
TEST_F(TradePanelTest, LongHoldingsListMakesRowsAsTheyAreScrolledTo) {
  const std::string main = ledger->makePortfolio();
  constexpr int kHoldings = 40;
  std::vector<RecordDraft> buys;
  for (int i = 0; i < kHoldings; ++i) {
    // Ticker i is "T<i>.ST" with 1 + i shares at 10 SEK, so the holdings are T0.ST through T39.ST.
    buys.push_back(testing::typedTrade(newId(ledger->clock.instant()), main, "T" + std::to_string(i) + ".ST",
                                       1 + i, 10, "SEK", "2024-03-01T09:00:00.000Z"));
  }
  // All 40 buys are written before open(), so the panel starts with the whole list.
  ledger->records->appendAll(buys);
  open();
  const std::vector<std::string> shown = trade->shownHoldings();
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kHoldings));
  // Only some rows are placed at first: more than none, fewer than all 40.
  EXPECT_GT(trade->placedHoldingRows(), 0);
  EXPECT_LT(trade->placedHoldingRows(), kHoldings);
  QScrollBar* bar = trade->holdingsScroll()->verticalScrollBar();
  // The scroll range is taken before any scrolling; it must stay the same once every row exists.
  const int range = bar->maximum();
  ASSERT_GT(range, 0);
  // The list is scrolled one page at a time, processing events so that rows are placed for each
  // new view. With a maximum of 1500 and a page step of 400, the values are 400, 800, 1200 and
  // then 1500, clamped by std::min.
  while (bar->value() < bar->maximum()) {
    bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(trade->placedHoldingRows(), kHoldings);
  EXPECT_EQ(bar->maximum(), range);
  // The tops must rise strictly in the order of shownHoldings(); starting from -1 lets a first row
  // at top 0 pass.
  int previousTop = -1;
  for (const std::string& ticker : shown) {
    QPushButton* sell = trade->sellButton(ticker);
    ASSERT_NE(sell, nullptr) << ticker;
    EXPECT_TRUE(sell->isVisible()) << ticker;
    const int top = sell->parentWidget()->geometry().top();
    EXPECT_GT(top, previousTop) << ticker;
    previousTop = top;
  }
}

TEST_F(TradePanelTest, SellFromAHoldingsRow) {
  const std::string main = ledger->makePortfolio();
  ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-03-01T09:00:00.000Z");
  ledger->addTrade(main, "ERIC-B.ST", 50, 60, "2024-03-01T09:00:00.000Z");
  open();
  ASSERT_TRUE(trade->holdingsSection()->isVisible());
  ASSERT_EQ(trade->shownHoldings().size(), 2u);
  // Each holdings row has its own quantity field and Sell button, looked up by ticker.
  PcTextField* qty = trade->quantityInput("VOLV-B.ST");
  QPushButton* sell = trade->sellButton("VOLV-B.ST");
  ASSERT_NE(qty, nullptr);
  ASSERT_NE(sell, nullptr);
  EXPECT_EQ(qty->placeholderText(), QStringLiteral("qty"));
  QSignalSpy finished(trade, &PcTradePanel::sellFinished);
  // The helper retypes the quantity, clicks Sell, waits until sellFinished has fired once more
  // than before, and returns the signal's first argument as the sale's success.
  const auto sellWith = [&](const QString& text) {
    qty->clear();
    QTest::keyClicks(qty, text);
    const int count = static_cast<int>(finished.count());
    QTest::mouseClick(sell, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() > count; }, 5000));
    return finished.last().at(0).toBool();
  };
  const auto before = ledger->recordCount();
  // Zero is refused with the same message as the add form uses.
  EXPECT_FALSE(sellWith(QStringLiteral("0")));
  EXPECT_EQ(trade->sellErrorLine()->text(), QStringLiteral("Enter a number of shares above 0."));
  // 10.5 is more than the 10 owned.
  EXPECT_FALSE(sellWith(QStringLiteral("10.5")));
  EXPECT_EQ(trade->sellErrorLine()->text(), QStringLiteral("You own 10. You can't sell more than that."));
  EXPECT_TRUE(trade->sellErrorLine()->isVisible());
  EXPECT_EQ(ledger->recordCount(), before);

  // Selling 4 of 10 logs -4 shares at the market price, since the row has no price field, and
  // leaves 6.
  EXPECT_TRUE(sellWith(QStringLiteral("4")));
  EXPECT_TRUE(qty->text().isEmpty());
  EXPECT_FALSE(trade->sellErrorLine()->isVisible());
  const Trade sold = ledger->lastTrade().second;
  EXPECT_EQ(sold.ticker, "VOLV-B.ST");
  EXPECT_DOUBLE_EQ(sold.shares, -4);
  EXPECT_EQ(sold.priceSource, "market");
  ASSERT_TRUE(ledger->portfolio->holding("VOLV-B.ST"));
  EXPECT_DOUBLE_EQ(ledger->portfolio->holding("VOLV-B.ST")->shares(), 6);

  // Selling out removes the row; its quantity box is kept for later.
  EXPECT_TRUE(sellWith(QStringLiteral("6")));
  EXPECT_EQ(trade->shownHoldings(), std::vector<std::string>{"ERIC-B.ST"});
  EXPECT_EQ(trade->quantityInput("VOLV-B.ST"), qty);
}

TEST_F(TradePanelTest, FormIsOneLineOnlyInAWideWindow) {
  open(1440);
  EXPECT_TRUE(trade->wideLayout());
  // Maps a widget's bottom edge into the panel's coordinates, so widgets in different parents can
  // be compared.
  const auto bottom = [this](QWidget* w) { return w->mapTo(trade, QPoint(0, w->height())).y(); };
  // Equal bottoms put the fields and the button on one line, with the button to the right of the
  // date box.
  EXPECT_EQ(bottom(trade->addButton()), bottom(trade->stockInput()));
  EXPECT_EQ(bottom(trade->dateBox()), bottom(trade->stockInput()));
  EXPECT_GT(trade->addButton()->mapTo(trade, QPoint(0, 0)).x(),
            trade->dateBox()->mapTo(trade, QPoint(0, 0)).x());

  // At 1200 px the panel gets roughly 628 px of the row, and the test waits for it to switch to
  // the narrow form.
  window->resize(1200, 560);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !trade->wideLayout(); }, 3000));
  // The narrow form is laid out by posted layout requests, nested ones included; a busy machine
  // must not see the widgets half-way.
  for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // In the narrow form the button sits below the date box and the price field below the stock
  // field.
  EXPECT_GT(bottom(trade->addButton()), bottom(trade->dateBox()));
  EXPECT_GT(bottom(trade->priceInput()), bottom(trade->stockInput()));
  // The button runs the whole width of the form below the fields.
  EXPECT_GE(trade->addButton()->width(), trade->stockInput()->width() * 2);
}

TEST_F(TradePanelTest, DateBoxShowsTheTradeDateAndTakesAPickedDay) {
  ledger->makePortfolio();
  open();
  // The fixture's clock is 10:00 UTC, which is the same day in Stockholm, so the date shown is the
  // 12th.
  EXPECT_EQ(trade->dateLine()->text(), QStringLiteral("2024-03-12"));
  QTest::mouseClick(trade->dateBox(), Qt::LeftButton);
  QDialog* picker = trade->findChild<QDialog*>(QStringLiteral("tradeDatePicker"));
  ASSERT_NE(picker, nullptr);
  auto* calendar = picker->findChild<QCalendarWidget*>();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->minimumDate(), QDate(1970, 1, 1));
  // The picker allows no day after the clock's today.
  EXPECT_EQ(calendar->maximumDate(), QDate(2024, 3, 12));
  // The calendar's clicked signal is emitted directly, standing in for a click on that day's cell.
  Q_EMIT calendar->clicked(QDate(2024, 3, 5));
  EXPECT_EQ(trade->dateLine()->text(), QStringLiteral("2024-03-05"));
  EXPECT_EQ(trade->viewModel()->tradeTime().date(), QDate(2024, 3, 5));
}

// A database that takes no writes: the add and the holdings' sell both say why, keep what was typed,
// and work again once the file takes writes.
TEST_F(TradePanelTest, AddAndSellThatCannotBeWrittenSayWhy) {
  const std::string main = ledger->makePortfolio();
  ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-03-01T09:00:00.000Z");
  open();
  TradeOptionsBox* options = suggest(QStringLiteral("volvo"));
  ASSERT_NE(options, nullptr);
  QTest::mouseClick(options->optionWidget(0), Qt::LeftButton);
  ASSERT_TRUE(waitForQuote());
  QTest::keyClicks(trade->sharesInput(), QStringLiteral("3"));
  QTest::keyClicks(trade->priceInput(), QStringLiteral("101"));
  PcTextField* qty = trade->quantityInput("VOLV-B.ST");
  ASSERT_NE(qty, nullptr);
  // The sell quantity is typed before writes stop, so the sell below uses 2.
  QTest::keyClicks(qty, QStringLiteral("2"));
  const QString readOnly = QStringLiteral("The trade wasn't saved: the database file is read-only.");
  const auto before = ledger->recordCount();

  // From here on SQLite refuses every write, through query_only.
  ledger->refuseWrites();
  EXPECT_FALSE(clickAdd());
  EXPECT_EQ(trade->messageLine()->text(), readOnly);
  EXPECT_EQ(trade->messageLine()->color(), vantoryColors().loss);
  EXPECT_EQ(trade->sharesInput()->text(), QStringLiteral("3"));
  EXPECT_TRUE(trade->viewModel()->instrument());
  // After the failure the button is enabled again, so the same add can be retried.
  EXPECT_TRUE(trade->addButton()->isEnabled());

  QSignalSpy finished(trade, &PcTradePanel::sellFinished);
  QTest::mouseClick(trade->sellButton("VOLV-B.ST"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
  EXPECT_FALSE(finished.last().at(0).toBool());
  EXPECT_TRUE(trade->sellErrorLine()->isVisible());
  EXPECT_EQ(trade->sellErrorLine()->text(), readOnly);
  EXPECT_EQ(qty->text(), QStringLiteral("2"));
  // Writes are allowed again; the count confirms that neither refused attempt left a record.
  ledger->refuseWrites(false);
  EXPECT_EQ(ledger->recordCount(), before);

  // The retry reuses the kept values: a buy of 3 at 101, then a sell of the kept 2.
  ASSERT_TRUE(clickAdd());
  QTest::mouseClick(trade->sellButton("VOLV-B.ST"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 5000));
  EXPECT_TRUE(finished.last().at(0).toBool());
  EXPECT_FALSE(trade->sellErrorLine()->isVisible());
  // One buy and one sell, so two new records, and 10 + 3 - 2 = 11 shares.
  EXPECT_EQ(ledger->recordCount(), before + 2);
  EXPECT_DOUBLE_EQ(ledger->portfolio->holding("VOLV-B.ST")->shares(), 11);
}

// With the quote service out of reach the panel says so, still suggests the stocks it knows, and
// logs a ticker typed in full at a typed price.
TEST_F(TradePanelTest, OfflineAnExactTickerIsLoggedAtATypedPrice) {
  // The ledger from SetUp is replaced by one whose quote service sits on a closed port. The old
  // ledger's destructor waits for its refresh before it goes.
  ledger = std::make_unique<TradeLedger>(testing::closedPort());
  open();
  TradeOptionsBox* options = suggest(QStringLiteral("volvo"));
  ASSERT_NE(options, nullptr);
  // Suggestions for known stocks still come even though the service cannot be reached.
  EXPECT_EQ(options->options()[0].ticker, "VOLV-B.ST");
  EXPECT_EQ(trade->messageLine()->text(), LogTradeViewModel::unreachableText());

  trade->stockInput()->clear();
  // A ticker typed in full, with no suggestion chosen.
  QTest::keyClicks(trade->stockInput(), QStringLiteral("HTRO.ST"));
  // The search settles as unreachable and not as pending before the form is filled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !trade->viewModel()->searchPending(); }, 5000));
  EXPECT_TRUE(trade->viewModel()->searchUnreachable());
  EXPECT_EQ(trade->messageLine()->text(), LogTradeViewModel::unreachableText());
  EXPECT_EQ(trade->currencyLine()->text(), QStringLiteral("SEK"));
  QTest::keyClicks(trade->sharesInput(), QStringLiteral("40"));
  // A comma decimal again; it is stored as 212.4 with source "typed".
  QTest::keyClicks(trade->priceInput(), QStringLiteral("212,4"));
  ASSERT_TRUE(clickAdd());
  const Trade logged = ledger->lastTrade().second;
  EXPECT_EQ(logged.ticker, "HTRO.ST");
  EXPECT_EQ(logged.nativeCurrency, "SEK");
  EXPECT_DOUBLE_EQ(logged.shares, 40);
  EXPECT_DOUBLE_EQ(logged.priceNative, 212.4);
  EXPECT_EQ(logged.priceSource, "typed");
  ASSERT_TRUE(ledger->portfolio->holding("HTRO.ST"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
