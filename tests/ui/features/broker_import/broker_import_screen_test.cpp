// The broker import page driven as a person would: the file picked through the page's action, the
// columns chosen by typing in each chooser, instruments picked and searched on their cards, and the
// entries in the settings and the trade log that open the page, all under the off-screen platform
// over a real database file and the quote-standin.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>
#include <string>

#include "data/repositories/record_repository.h"
#include "l10n/language.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/features/app_window_fixture.h"
#include "tests/ui/features/log_trade/log_trade_env.h"
#include "tests/ui/features/log_trade/trade_fixture.h"
#include "ui/core/kit/data_table.h"
#include "ui/core/kit/setting_tile.h"
#include "ui/core/kit/step_bar.h"
#include "ui/core/kit/text_block.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/features/broker_import/view_models/broker_import_view_model.h"
#include "ui/features/broker_import/views/broker_import_screen.h"
#include "ui/features/broker_import/views/column_mapping_view.h"
#include "ui/features/broker_import/views/import_summary_view.h"
#include "ui/features/broker_import/views/instrument_pick_list.h"
#include "ui/features/settings/views/more_screen.h"
#include "ui/features/trade_log/views/desktop_trade_log.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::sharedStandin;
using testing::TradeLedger;
using Step = BrokerImportStep;

// Each test gets a fresh ledger on the shared standin and builds its page through show(). TearDown
// drops the page before the ledger, because the page's view model was built from the ledger's
// records, prefs, market and clock.
class BrokerImportScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // English is set first, so the labels compared below ("Import 2 trades", "Not read", "Chosen",
    // "Left out") are the English texts.
    Language::instance().setPreference(QStringLiteral("en"));
    ledger_ = std::make_unique<TradeLedger>(sharedStandin());
  }
  void TearDown() override {
    screen_.reset();
    ledger_.reset();
  }

  // Writes the bytes to a new file in the test's temp directory and returns its path. QFile closes
  // the file when `out` goes out of scope, so the bytes are on disk before the page reads the
  // path. EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's ASSERT macros only work in
  // functions that return void.
  QString file(const std::string& name, const QByteArray& bytes) {
    const QString path = QString::fromStdString(dir_.file(name));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
  }

  // The page in a window of its own, reading `path` when asked for a file.
  BrokerImportScreen* show(const QString& path) {
    // pickFile ignores the parent widget and always returns `path`. Pressing the primary button on
    // the file step therefore reads the same file each time, which the back test relies on when it
    // opens the file a second time.
    BrokerImportActions actions;
    actions.pickFile = [path](QWidget*) { return path; };
    // Each request from the page to close adds one to closed_, so a test can check that exactly
    // one close happened.
    actions.close = [this] { ++closed_; };
    auto* model =
        new BrokerImportViewModel(*ledger_->records, *ledger_->prefs, ledger_->market, ledger_->clock);
    screen_ = std::make_unique<BrokerImportScreen>(model, std::move(actions));
    // The width comes from the page's own kWidth; only the height of 780 is chosen here.
    screen_->resize(BrokerImportScreen::kWidth, 780);
    screen_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    // Active, so that its shortcuts reach it.
    QApplication::setActiveWindow(screen_.get());
    // EXPECT rather than ASSERT, since this helper returns a pointer; without activation the
    // Ctrl+Enter and Alt+Left shortcuts below would not reach the page.
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    return screen_.get();
  }

  // Picks the entry `label` of a chooser from the keyboard: focus, then type the start of its text.
  static void typeInto(QComboBox* box, const QString& label) {
    // The chooser needs focus to take the typed text, and its keyboard search then selects the
    // entry whose text starts with what was typed.
    box->setFocus();
    QTest::keyClicks(box, label);
    // The chooser's search starts again after a pause; the next chooser types afresh.
    QTest::qWait(QApplication::keyboardInputInterval() + 20);
  }

  // A cell with no item reads as an empty string, so checks on unfilled preview cells compare
  // against empty instead of dereferencing null.
  static QString cell(DataTable* table, int row, int column) {
    QTableWidgetItem* item = table->item(row, column);
    return item != nullptr ? item->text() : QString();
  }

  // Sums shares by ticker over every trade entry in the record state. A sale counts against its
  // buy: 5 bought and 3 sold of one ticker give 2.
  std::map<std::string, double> sharesByTicker() const {
    std::map<std::string, double> out;
    for (const auto& entry : ledger_->records->state().trades())
      out[std::string(entry.value.ticker)] += entry.value.shares;
    return out;
  }

  testing::TempDir dir_;
  std::unique_ptr<TradeLedger> ledger_;
  std::unique_ptr<BrokerImportScreen> screen_;
  // Counts calls to the page's close action.
  int closed_ = 0;
};

// The header matches no preset, so every column is chosen by hand. The commission column is chosen
// last, so the preview can be checked before and after the fee is folded into the price.
TEST_F(BrokerImportScreenTest, TheColumnsAreChosenInTheTableAndThePreviewFollowsThroughToTheImport) {
  ledger_->makePortfolio("Main");
  BrokerImportScreen* page = show(file("own.csv",
                                       "When,Action,Ticker,Qty,Price,Ccy,Commission\n"
                                       "2024-01-10,Buy,VOLV-B.ST,5,240.00,SEK,5.00\n"
                                       "2024-01-12,Sell,VOLV-B.ST,3,250.00,SEK,0\n"
                                       "2024-01-15,Dividend,ERIC-B.ST,,,SEK,\n"));
  // On the file step the step bar is at index 0 and there is no step to go back to.
  EXPECT_EQ(page->stepBar()->current(), 0);
  EXPECT_FALSE(page->backButton()->isVisible());
  // The click runs pickFile and opens the returned file. QTRY_COMPARE polls until the step
  // changes, because the change may come only after events are processed.
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  QTRY_COMPARE(page->model()->step(), Step::columns);

  ColumnMappingView* columns = page->columns();
  EXPECT_EQ(page->stepBar()->current(), 1);
  ASSERT_TRUE(columns->mappingTable()->isVisible());
  // One mapping row per file column, seven here. Row 2 lists the Ticker column's values with each
  // distinct value shown once: VOLV-B.ST appears in two lines but is named once.
  ASSERT_EQ(columns->mappingTable()->rowCount(), 7);
  EXPECT_EQ(cell(columns->mappingTable(), 2, 0), QStringLiteral("Ticker"));
  EXPECT_EQ(cell(columns->mappingTable(), 2, 1), QStringLiteral("VOLV-B.ST, ERIC-B.ST"));
  // Nothing is chosen yet: the page says what is missing and will not go on.
  EXPECT_TRUE(columns->missingLine()->isVisible());
  EXPECT_FALSE(page->primaryButton()->isEnabled());
  // Three preview rows, one per data line, including the dividend. Column 3 stays empty while no
  // role is chosen.
  ASSERT_EQ(columns->previewTable()->rowCount(), 3);
  EXPECT_TRUE(cell(columns->previewTable(), 0, 3).isEmpty());

  // Pairs of file column index and the role label typed into that column's chooser. Column 6
  // (Commission) is left out here and chosen separately below.
  const std::pair<int, QString> choices[] = {
      {0, QStringLiteral("Date")},     {1, QStringLiteral("Buy or sell")}, {2, QStringLiteral("Symbol")},
      {3, QStringLiteral("Quantity")}, {4, QStringLiteral("Price")},       {5, QStringLiteral("Currency")},
  };
  for (const auto& [column, label] : choices) {
    SCOPED_TRACE(label.toStdString());
    typeInto(columns->chooser(column), label);
    // The chooser must show the exact label, not just a prefix match, or the next role would land
    // in the wrong place.
    EXPECT_EQ(columns->chooser(column)->currentText(), label);
  }
  // The preview reads the rows as they will be imported, the fee not yet among them.
  QTRY_COMPARE(cell(columns->previewTable(), 0, 2), QStringLiteral("Buy"));
  EXPECT_EQ(cell(columns->previewTable(), 0, 4), QStringLiteral("240"));
  EXPECT_EQ(cell(columns->previewTable(), 1, 2), QStringLiteral("Sell"));
  EXPECT_EQ(cell(columns->previewTable(), 0, 7), QStringLiteral("VOLV-B.ST"));
  EXPECT_TRUE(cell(columns->previewTable(), 2, 1).contains(QStringLiteral("Dividend")));
  typeInto(columns->chooser(6), QStringLiteral("Fee"));
  // With the fee column read, the buy's price becomes 240 + 5 fee ÷ 5 shares = 241, and column 5
  // shows the fee of 5.
  QTRY_COMPARE(cell(columns->previewTable(), 0, 4), QStringLiteral("241"));
  EXPECT_EQ(cell(columns->previewTable(), 0, 5), QStringLiteral("5"));
  EXPECT_FALSE(columns->missingLine()->isVisible());
  // All required roles are now set, so the missing line hides and the primary button enables.
  ASSERT_TRUE(page->primaryButton()->isEnabled());

  // A chooser set back to "Not read" takes its role away again.
  typeInto(columns->chooser(4), QStringLiteral("Not read"));
  QTRY_VERIFY(!page->primaryButton()->isEnabled());
  typeInto(columns->chooser(4), QStringLiteral("Price"));
  QTRY_VERIFY(page->primaryButton()->isEnabled());

  // Ctrl+Enter runs the step's main action, as the button does.
  columns->chooser(0)->setFocus();
  // The shortcut is sent to the focused chooser and still moves the page on, which works because
  // show() made the window active.
  QTest::keyClick(columns->chooser(0), Qt::Key_Return, Qt::ControlModifier);
  QTRY_COMPARE(page->model()->step(), Step::instruments);
  // Instrument lookup must finish before the cards are read. No card appears, because VOLV-B.ST
  // needs no picking.
  QTRY_VERIFY(!page->model()->resolving());
  EXPECT_TRUE(page->instruments()->cards().empty());
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  ASSERT_EQ(page->model()->step(), Step::portfolio);
  // The existing portfolio "Main" is preselected.
  EXPECT_EQ(page->portfolioChooser()->currentText(), QStringLiteral("Main"));
  // Two trades, the buy and the sale; the dividend line is not a trade.
  EXPECT_EQ(page->primaryButton()->text(), QStringLiteral("Import 2 trades"));
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  QTRY_COMPARE(page->model()->step(), Step::summary);

  EXPECT_EQ(page->summary()->headline()->text(), QStringLiteral("2 added · 0 already here"));
  EXPECT_EQ(page->summary()->sectionText(QStringLiteral("summarySkipped")), QStringLiteral("Dividend: 1"));
  // The summary offers no way back; its primary button closes the page instead.
  EXPECT_FALSE(page->backButton()->isVisible());
  const std::map<std::string, double> expected{{"VOLV-B.ST", 2}};
  EXPECT_EQ(sharesByTicker(), expected);
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  // One click on the summary's primary button calls the close action exactly once.
  EXPECT_EQ(closed_, 1);
}

// ZZZQ is an unknown symbol, so the portfolio step has nothing to import. From there Alt+Left
// walks back three steps, and reopening the same header reuses the columns chosen before.
TEST_F(BrokerImportScreenTest, EveryStepHasAWayBackAndAWayOut) {
  BrokerImportScreen* page =
      show(file("own.csv", "When,Action,Ticker,Qty,Price\n2024-01-10,Buy,ZZZQ,5,240\n"));
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  QTRY_COMPARE(page->model()->step(), Step::columns);
  const std::pair<int, QString> choices[] = {{0, QStringLiteral("Date")},
                                             {1, QStringLiteral("Buy or sell")},
                                             {2, QStringLiteral("Symbol")},
                                             {3, QStringLiteral("Quantity")},
                                             {4, QStringLiteral("Price")}};
  // Only the five required roles are chosen; this header has no currency or fee column.
  for (const auto& [column, label] : choices) typeInto(page->columns()->chooser(column), label);
  QTRY_VERIFY(page->primaryButton()->isEnabled());
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  QTRY_VERIFY(page->model()->step() == Step::instruments && !page->model()->resolving());
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  ASSERT_EQ(page->model()->step(), Step::portfolio);
  // The only instrument is unknown and not confirmed: there is nothing to import.
  EXPECT_FALSE(page->primaryButton()->isEnabled());

  // The step expected after each Alt+Left, starting from the portfolio step.
  const Step expected[] = {Step::instruments, Step::columns, Step::file};
  for (Step step : expected) {
    ASSERT_TRUE(page->backButton()->isVisible());
    EXPECT_TRUE(page->closeButton()->isVisible());
    // Alt+Left goes back as the button does.
    page->closeButton()->setFocus();
    QTest::keyClick(page->closeButton(), Qt::Key_Left, Qt::AltModifier);
    // Checked right away without polling: the tested code requires going back to change the step
    // at once.
    EXPECT_EQ(page->model()->step(), step);
  }
  // Back on the file step there is no step behind it, so the back button hides.
  EXPECT_FALSE(page->backButton()->isVisible());
  // The columns chosen for this header are kept for the next time.
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  QTRY_COMPARE(page->model()->step(), Step::columns);
  // The mapping chosen for this header on the first pass is applied on the second pass without any
  // typing.
  EXPECT_TRUE(page->model()->rememberedMapUsed());
  EXPECT_EQ(page->columns()->chooser(2)->currentText(), QStringLiteral("Symbol"));
  // The close button works on a middle step too and calls the close action once.
  QTest::mouseClick(page->closeButton(), Qt::LeftButton);
  EXPECT_EQ(closed_, 1);
}

// Three instruments, each handled a different way on its card. AstraZeneca is found by ISIN with
// two listings and one is picked from its chooser; Nokia is not found by its name but is found by
// a search; Mystery Holdings is left out.
TEST_F(BrokerImportScreenTest, InstrumentsArePickedSearchedAndLeftOutOnTheirCards) {
  BrokerImportScreen* page = show(file("picks.csv",
                                       "Date,Type,ISIN,Name,Quantity,Price,Currency\n"
                                       "2024-01-10,Buy,GB0009895292,AstraZeneca,2,1400,SEK\n"
                                       "2024-01-11,Buy,,Nokia Corporation,100,3.5,EUR\n"
                                       "2024-01-12,Buy,,Mystery Holdings,1,1,SEK\n"));
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  QTRY_COMPARE(page->model()->step(), Step::columns);
  const std::pair<int, QString> choices[] = {
      {0, QStringLiteral("Date")},     {1, QStringLiteral("Transaction type")}, {2, QStringLiteral("ISIN")},
      {3, QStringLiteral("Name")},     {4, QStringLiteral("Quantity")},         {5, QStringLiteral("Price")},
      {6, QStringLiteral("Currency")},
  };
  for (const auto& [column, label] : choices) typeInto(page->columns()->chooser(column), label);
  QTRY_VERIFY(page->primaryButton()->isEnabled());
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  QTRY_VERIFY(page->model()->step() == Step::instruments && !page->model()->resolving());
  const std::vector<InstrumentPickCard*> cards = page->instruments()->cards();
  ASSERT_EQ(cards.size(), 3U);

  // AstraZeneca: two listings; the keyboard picks one from the chooser.
  QComboBox* azn = cards[0]->candidates();
  // Three entries for two listings. Stockholm must sit past index 0, so that Down presses from the
  // current entry can reach it.
  ASSERT_EQ(azn->count(), 3);
  const int stockholm = azn->findText(QStringLiteral("Stockholm"), Qt::MatchContains);
  ASSERT_GT(stockholm, 0);
  azn->setFocus();
  // Down is pressed once for each entry between the current one and Stockholm, which selects it
  // from the keyboard.
  for (int i = azn->currentIndex(); i < stockholm; ++i) QTest::keyClick(azn, Qt::Key_Down);
  QTRY_VERIFY(page->model()->picks()[0].chosen.has_value());
  EXPECT_TRUE(cards[0]->stateLine()->text().startsWith(QStringLiteral("Chosen")));

  // Nokia by its own name is not found; a search on the card finds it.
  EXPECT_FALSE(cards[1]->candidates()->isEnabled());
  // The field is cleared first so that the typed text replaces whatever the field holds.
  cards[1]->searchField()->clear();
  QTest::keyClicks(cards[1]->searchField(), QStringLiteral("Nokia"));
  QTest::keyClick(cards[1]->searchField(), Qt::Key_Return);
  QTRY_VERIFY(cards[1]->candidates()->isEnabled());
  // The first listing found is at index 1, so one Down press from index 0 selects it.
  EXPECT_TRUE(cards[1]->candidates()->itemText(1).startsWith(QStringLiteral("NOKIA")));
  cards[1]->candidates()->setFocus();
  QTest::keyClick(cards[1]->candidates(), Qt::Key_Down);
  QTRY_VERIFY(page->model()->picks()[1].chosen.has_value());
  EXPECT_EQ(page->model()->picks()[1].chosen->ticker, "NOKIA.HE");

  QTest::mouseClick(cards[2]->leaveOutButton(), Qt::LeftButton);
  EXPECT_TRUE(page->model()->picks()[2].leftOut);
  EXPECT_TRUE(cards[2]->stateLine()->text().startsWith(QStringLiteral("Left out")));
  // Once the instrument is left out, the button disables, so it cannot be left out twice.
  EXPECT_FALSE(cards[2]->leaveOutButton()->isEnabled());
  // The cards stay the same widgets while the choices change, so the focus stays where it was.
  EXPECT_EQ(page->instruments()->cards(), cards);

  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  ASSERT_EQ(page->model()->step(), Step::portfolio);
  // The two confirmed instruments give two trades; Mystery's line is left out and named in the
  // unresolved section.
  EXPECT_EQ(page->primaryButton()->text(), QStringLiteral("Import 2 trades"));
  QTest::mouseClick(page->primaryButton(), Qt::LeftButton);
  QTRY_COMPARE(page->model()->step(), Step::summary);
  EXPECT_TRUE(
      page->summary()->sectionText(QStringLiteral("summaryUnresolved")).contains(QStringLiteral("Mystery")));
  const std::map<std::string, double> expected{{"AZN.ST", 2}, {"NOKIA.HE", 100}};
  EXPECT_EQ(sharesByTicker(), expected);
}

using BrokerImportEntryTest = testing::AppWindowTest;

// Opens the import page from the settings tile and from the trade log's button in the full app
// window. Each case routes to its page, clicks the entry, checks the route to /home/import, and
// closes the page back to the starting route.
TEST_F(BrokerImportEntryTest, TheSettingsAndTheTradeLogOpenTheSamePage) {
  struct Case {
    QString from;
    std::function<QWidget*(QWidget* root)> entry;
  };
  const Case cases[] = {
      {QStringLiteral("/home/settings"),
       [](QWidget* root) -> QWidget* {
         auto* settings = root->findChild<MoreScreen*>();
         // The entry lookup returns null while the routed page is not built yet, so the wait below
         // keeps retrying.
         return settings != nullptr ? settings->tile(QStringLiteral("brokerImportTile")) : nullptr;
       }},
      {QStringLiteral("/home/trades"),
       [](QWidget* root) -> QWidget* {
         auto* log = root->findChild<DesktopTradeLog*>();
         return log != nullptr ? log->importButton() : nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.toStdString());
    app_->router()->go(c.from);
    QWidget* entry = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (entry = c.entry(root_)) != nullptr && entry->isVisible(); }, 3000));
    QTest::mouseClick(entry, Qt::LeftButton);
    QTRY_COMPARE(app_->router()->location(), QStringLiteral("/home/import"));
    BrokerImportScreen* page = nullptr;
    // Waits up to 3000 ms for the import page to appear under the root view after the route
    // change.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (page = root_->findChild<BrokerImportScreen*>()) != nullptr; }, 3000));
    // The page's own close button leads back to where it was opened.
    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    // The close button returns to the route the page was opened from, which differs between the
    // two cases.
    QTRY_COMPARE(app_->router()->location(), c.from);
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
