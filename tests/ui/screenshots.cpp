// Renders the desktop frame, the main window over a generated ledger, the welcome view, the trade log,
// the trade sheet and its delete question, and the shared views in both themes and both languages to PNG
// files, for people to look at (nothing is compared). Usage: ui_screenshots OUTPUT_DIR

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/main_window.h"
#include "app/vantory_app.h"
#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "l10n/language.h"
#include "ledger_generator.h"
#include "platform/desktop_services.h"
#include "tests/ui/features/home/fake_market.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/badge.h"
#include "ui/core/kit/chevron.h"
#include "ui/core/kit/dashed_border.h"
#include "ui/core/kit/date_picker.h"
#include "ui/core/kit/donut.h"
#include "ui/core/kit/dot.h"
#include "ui/core/kit/field.h"
#include "ui/core/kit/figures.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/status_pill.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/kit/value_box.h"
#include "ui/core/theme.h"
#include "ui/desktop/close_question.h"
#include "ui/desktop/desktop_routes.h"
#include "ui/desktop/desktop_shell.h"
#include "ui/desktop/desktop_tray_settings.h"
#include "ui/features/log_trade/views/log_trade_sheet.h"
#include "ui/features/portfolio/views/portfolio_detail_screen.h"
#include "ui/features/portfolio/views/portfolios_tab.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"
#include "ui/features/stock/views/stock_screen.h"
#include "ui/features/trade_log/views/trade_box.h"
#include "ui/features/trade_log/views/trade_log_screen.h"
#include "ui/features/watchlist/views/add_stock_sheet.h"
#include "ui/features/watchlist/views/pc_tracked_panel.h"
// settings
#include "ui/features/settings/view_models/settings_view_model.h"
#include "ui/features/settings/views/more_screen.h"
// Alerts and reminders
#include "data/services/notifier.h"
#include "domain/record_builders.h"
#include "tests/data/alerts/recording_platform.h"
#include "ui/features/alerts/views/alert_sheets.h"
#include "ui/features/alerts/views/alerts_tab.h"
// The account screens and gates.
#include "data/stack/account_stack.h"
#include "platform/secure_store.h"
#include "server_process.h"
#include "ui/desktop/account_gate.h"
#include "ui/features/account/views/account_screen.h"
// Trades from a broker's export file.
#include "ui/features/broker_import/view_models/broker_import_view_model.h"
#include "ui/features/broker_import/views/broker_import_screen.h"
#include "ui/features/broker_import/views/column_mapping_view.h"

using namespace vantory;

namespace {

// A fixed time for the gallery's pills and the date picker, so these pictures come out the same on
// every run.
const FixedClock kClock(QDateTime(QDate(2024, 3, 5), QTime(14, 20)));

// Returns a parentless widget with its children stacked top to bottom, with no margins and a
// trailing stretch that keeps them at the top. Adding it to a layout or giving it a parent hands
// over ownership.
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 14) {
  auto* w = new QWidget();
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* child : widgets) layout->addWidget(child);
  layout->addStretch(1);
  return w;
}

// The horizontal twin of column(). Each child is centred vertically, and the trailing stretch
// keeps the row to the left.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12) {
  auto* w = new QWidget();
  auto* layout = new QHBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* child : widgets) layout->addWidget(child, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return w;
}

// Every shared view and every part of the panel kit on one page.
QWidget* gallery() {
  // The hand-written labels below are plain literals that do not go through the localizations, so
  // they choose their Swedish or English text from the current language name.
  const bool sv = Language::currentName() == QStringLiteral("sv");
  auto* page = new QWidget();
  page->setObjectName(QStringLiteral("gallery"));
  page->setAutoFillBackground(true);
  // Two columns whose widths stretch 5:6. The fifth row holds nothing and takes any height left
  // over, so the panels stay at the top.
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(16);

  // Ring charts: a selection, fees and tax, and the empty ring.
  auto* donuts = new PcPanel(QStringLiteral("Donut"));
  {
    // Eight values with eight labels. The centre widget is a small column built with the same
    // helper as the page.
    auto* chart = new Donut();
    chart->setDiameter(190);
    chart->setThickness(24);
    chart->setValues(
        {42000, 31000, 18000, 9000, 6500, 4000, 2500, 1200},
        {QStringLiteral("VOLV-B"), QStringLiteral("INVE-B"), QStringLiteral("AAPL"), QStringLiteral("NOVO-B"),
         QStringLiteral("ERIC-B"), QStringLiteral("SAND"), QStringLiteral("MSFT"), QStringLiteral("^OMX")});
    chart->setFeeShare(0.18);
    chart->setCentre(
        column({new Fig(QStringLiteral("114 200"), 17, QFont::Medium), new SignedPct(3.42, 12)}, 2));
    auto* selected = new Donut();
    selected->setDiameter(150);
    selected->setThickness(20);
    selected->setValues({50, 30, 20},
                        {QStringLiteral("Tech"), QStringLiteral("Banks"), QStringLiteral("Cash")});
    // The index picks the second value, the one labelled "Banks", for the selected look.
    selected->setSelected(1);
    auto* empty = new Donut();
    empty->setDiameter(120);
    empty->setThickness(16);
    // Every value is zero, which gives the empty ring that the panel's comment names.
    empty->setValues({0, 0}, {QStringLiteral("A"), QStringLiteral("B")});
    // The chart's accessibleLabel() text is printed under the rings so it can be read in the
    // picture.
    auto* label = new TextLine(chart->accessibleLabel(), Fonts::body(11), &VantoryColors::faint);
    donuts->setBody(column({row({chart, selected, empty}, 20), label}));
  }
  // The ring panel spans rows 0 and 1 of the first column, beside the figures and controls panels.
  grid->addWidget(donuts, 0, 0, 2, 1);

  // Figures.
  auto* figures = new PcPanel(QStringLiteral("Fig · Signed · SignedPct · KeyValue"));
  figures->setBadge(new PcBadge(QStringLiteral("12")));
  {
    auto* value = new KeyValue(sv ? QStringLiteral("Marknadsvärde") : QStringLiteral("Market value"),
                               new Fig(QStringLiteral("1 284 310,55 kr"), 22, QFont::Medium));
    auto* gain = new KeyValue(sv ? QStringLiteral("Idag") : QStringLiteral("Today"),
                              new Signed(12840.5, QStringLiteral("SEK"), 2, 16, QFont::Medium));
    auto* loss = new KeyValue(sv ? QStringLiteral("Avgifter") : QStringLiteral("Fees"),
                              new Signed(-1234.5, QStringLiteral("SEK"), 2, 16));
    auto* usd = new KeyValue(QStringLiteral("USD"), new Signed(0.0, QStringLiteral("USD"), 2, 16));
    auto* pct =
        new KeyValue(QStringLiteral("%"),
                     row({new SignedPct(12.5, 15), new SignedPct(-3.456, 15), new SignedPct(0, 15)}, 14));
    figures->setBody(
        column({row({value, gain, loss, usd}, 28), pct, new SectionTitle(QStringLiteral("SectionTitle"))}));
  }
  grid->addWidget(figures, 0, 1);

  // Segmented switch, pills, dashed outline.
  auto* controls = new PcPanel(QStringLiteral("Segmented · StatusPill · DashedBorder"));
  {
    // The first five strings and the second five are parallel lists, and "1m" is an entry of the
    // first list.
    auto* segmented = new Segmented({QStringLiteral("1d"), QStringLiteral("1w"), QStringLiteral("1m"),
                                     QStringLiteral("1y"), QStringLiteral("max")},
                                    {QStringLiteral("1D"), QStringLiteral("1W"), QStringLiteral("1M"),
                                     QStringLiteral("1Y"), QStringLiteral("Max")},
                                    QStringLiteral("1m"));
    // Both times are built from the fixed clock's date, at 17:30 the same day and at 09:00 the
    // next day.
    const QDateTime today(kClock.now().date(), QTime(17, 30));
    const QDateTime tomorrow(kClock.now().date().addDays(1), QTime(9, 0));
    // The open pills get a time in the first optional slot and the closed ones in the second. The
    // trailing true gives the compact variants.
    auto* open = new StatusPill(StatusPill::State::open, today, std::nullopt);
    auto* closed = new StatusPill(StatusPill::State::closed, std::nullopt, tomorrow);
    auto* daily = new StatusPill(StatusPill::State::daily, std::nullopt, std::nullopt);
    auto* compactOpen = new StatusPill(StatusPill::State::open, today, std::nullopt, true);
    auto* compactClosed = new StatusPill(StatusPill::State::closed, std::nullopt, tomorrow, true);
    // Each pill is handed the same fixed clock that its times were built from.
    for (StatusPill* pill : {open, closed, daily, compactOpen, compactClosed}) pill->setClock(&kClock);
    auto* empty = new TextLine(sv ? QStringLiteral("Inga innehav ännu") : QStringLiteral("No holdings yet"),
                               Fonts::body(13), &VantoryColors::muted);
    empty->setAlignment(Qt::AlignCenter);
    // The centred label is wrapped in a dashed outline in the theme's border colour, at a fixed 64
    // px height.
    auto* dashed = new DashedBorder(empty, vantoryColors().border);
    dashed->setFixedHeight(64);
    controls->setBody(
        column({segmented, row({open, closed, daily}), row({compactOpen, compactClosed}), dashed}));
  }
  grid->addWidget(controls, 1, 1);

  // Panel kit: fields, inputs, value boxes, mini buttons, dots, buttons.
  auto* kit = new PcPanel(sv ? QStringLiteral("Logga en affär") : QStringLiteral("Log a trade"));
  {
    auto* mini = new QWidget();
    auto* miniRow = new QHBoxLayout(mini);
    miniRow->setContentsMargins(0, 0, 0, 0);
    miniRow->setSpacing(6);
    // Two mini icon buttons sit in the panel's trailing slot, with one set active so both states
    // appear side by side.
    auto* search = PcIconButton::mini(IconName::search, QStringLiteral("Search"));
    auto* add = PcIconButton::mini(IconName::plus, QStringLiteral("Add"));
    add->setActive(true);
    miniRow->addWidget(search);
    miniRow->addWidget(add);
    kit->setTrailing(mini);
    auto* stock = new PcField(
        sv ? QStringLiteral("Aktie") : QStringLiteral("Stock"),
        new PcTextField(sv ? QStringLiteral("Ticker eller namn") : QStringLiteral("Ticker or name")));
    auto* sharesField = new PcTextField(QStringLiteral("0"), true, true);
    sharesField->setText(QStringLiteral("25"));
    auto* shares = new PcField(sv ? QStringLiteral("Antal") : QStringLiteral("Shares"), sharesField);
    auto* priceField = new PcTextField(QStringLiteral("0,00"), true, true);
    // A malformed number is typed and the field is marked as an error, to picture the error look.
    priceField->setText(QStringLiteral("12,3,4"));
    priceField->setError(true);
    auto* price = new PcField(sv ? QStringLiteral("Kurs") : QStringLiteral("Price"), priceField);
    auto* date = new PcField(sv ? QStringLiteral("Datum") : QStringLiteral("Date"),
                             new PcValueBox(new Fig(QStringLiteral("2024-03-05"), 13)));
    auto* buy = new QPushButton(sv ? QStringLiteral("Köp") : QStringLiteral("Buy"));
    buy->setProperty("variant", QStringLiteral("filled"));
    auto* cancel = new QPushButton(sv ? QStringLiteral("Avbryt") : QStringLiteral("Cancel"));
    auto* more = new QPushButton(sv ? QStringLiteral("Mer") : QStringLiteral("More"));
    more->setProperty("variant", QStringLiteral("text"));
    auto* dots = row({new PcDot(&VantoryColors::gain, 8), new PcDot(&VantoryColors::loss, 8),
                      new PcDot(&VantoryColors::accent, 8), new PcDot(&VantoryColors::faint, 8)},
                     8);
    auto* fields = new QWidget();
    auto* fieldRow = new QHBoxLayout(fields);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(10);
    // The four fields share the row with stretch 3:1:1:2, so the stock field takes the widest
    // part.
    fieldRow->addWidget(stock, 3);
    fieldRow->addWidget(shares, 1);
    fieldRow->addWidget(price, 1);
    fieldRow->addWidget(date, 2);
    auto* hint = new TextLine(sv ? QStringLiteral("Kursen anges i aktiens valuta.")
                                 : QStringLiteral("The price is in the stock's own currency."),
                              PcText::hint(vantoryColors().muted).font, &VantoryColors::muted);
    kit->setBody(column({fields, hint, row({buy, cancel, more, dots}, 10)}));
  }
  // The trade kit spans both columns in row 2, under the ring and control panels.
  grid->addWidget(kit, 2, 0, 1, 2);

  // A card without a header that reacts to clicks.
  auto* card = new PcPanel();
  card->setPadding(16);
  card->setBody(column(
      {new TextLine(QStringLiteral("Panel"), Fonts::title(15), &VantoryColors::text),
       new TextLine(sv ? QStringLiteral("Klicka för portföljer") : QStringLiteral("Click for portfolios"),
                    Fonts::body(13), &VantoryColors::muted)},
      4));
  // An empty tap action makes the card react as clickable without doing anything.
  card->setTapAction([] {}, QStringLiteral("Panel"));
  card->setFixedHeight(84);
  grid->addWidget(card, 3, 0, 1, 2);
  grid->setColumnStretch(0, 5);
  grid->setColumnStretch(1, 6);
  grid->setRowStretch(4, 1);
  return page;
}

// Shows the widget and runs five event passes, so layouts and deferred paints settle before the
// grab. It prints "wrote" or "FAILED" with the path and returns false on a failed save, which
// callers fold into the program's exit code.
bool save(QWidget* window, const QString& path) {
  window->show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const bool ok = window->grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

// The in-process market with what the watchlist shows besides: the market tiles' futures, a few
// headlines, two built-in lists, and a switch that makes every price fetch come back empty, as
// when the quote service cannot be reached.
class WatchMarket : public testing::FakeMarket {
 public:
  // The first list carries a display name for ^OMX, and the second carries none.
  WatchMarket(const AccountState& state, const Clock& clock) : FakeMarket(state, clock), clock_(clock) {
    lists_.push_back({"Indices", {"^OMX", "^GSPC", "^STOXX50E"}, {{"^OMX", "OMX Stockholm 30"}}});
    lists_.push_back({"Commodities", {"CL=F", "BZ=F", "GC=F", "SI=F", "HG=F"}, {}});
  }
  // Public and read on each fetch, so setting it between pictures changes what the next quote or
  // quote list returns.
  bool offline = false;

  QCoro::Task<std::map<std::string, Quote>> quotes(std::vector<std::string> symbols) override {
    // While offline, the list of quotes comes back empty instead of failing.
    if (offline) co_return std::map<std::string, Quote>{};
    std::map<std::string, Quote> out = co_await FakeMarket::quotes(symbols);
    // Two futures quotes are added on top of the base market's, with a 52-week low of 80% and a
    // high of 105% of the price: 5234.5 gives 4187.6 and 5496.225. emplace keeps any quote the
    // base already returned for the same symbol.
    for (const auto& [symbol, price, previous] :
         {std::tuple{"ES=F", 5234.5, 5210.0}, std::tuple{"GC=F", 2171.4, 2180.9}}) {
      Quote q;
      q.symbol = symbol;
      q.currency = "USD";
      q.price = price;
      q.previousClose = previous;
      q.low52 = price * 0.8;
      q.high52 = price * 1.05;
      q.fetchedAt = clock_.now();
      out.emplace(symbol, q);
    }
    co_return out;
  }
  // A single quote is absent while offline, just like the list of quotes.
  QCoro::Task<std::optional<Quote>> quote(std::string symbol) override {
    if (offline) co_return std::nullopt;
    co_return co_await FakeMarket::quote(std::move(symbol));
  }
  // Headlines ignore the offline switch. They are dated 35 minutes, five hours and two days before
  // the fixed clock, and the last has no link.
  QCoro::Task<std::vector<Headline>> marketNews() override {
    const QDateTime now = clock_.now().toUTC();
    co_return std::vector<Headline>{
        {"", "Riksbank holds its policy rate and signals cuts later in the year", "Reuters",
         now.addSecs(-35 * 60), "https://example.com/a"},
        {"", "Oil steadies as traders weigh supply cuts against slower demand", "Bloomberg",
         now.addSecs(-5 * 3600), "https://example.com/b"},
        {"", "European stocks edge higher led by industrials", "Dagens industri", now.addDays(-2),
         std::nullopt},
    };
  }
  [[nodiscard]] const std::vector<StockList>& lists() const override { return lists_; }

 private:
  // Held by reference, so the clock must outlive the market. Device declares its clock before the
  // market, so the clock is destroyed after it.
  const Clock& clock_;
  std::vector<StockList> lists_;
};
// Waits for a sheet's slide-in (200 ms) and the first quote answers.
void settle() {
  // Twenty event passes, then a 260 ms wait, which runs past the 200 ms slide-in.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  QEventLoop wait;
  QTimer::singleShot(260, &wait, &QEventLoop::quit);
  wait.exec();
}

// A device of its own: a database file in `dir`, with a generated ledger imported when `records` is
// not 0, and the program's root over it, priced by an in-process market.
struct Device {
  // With records at 0, nothing is imported and "welcomed" is never set, so the root opens on the
  // welcome view. homeShots uses that for its welcome picture.
  Device(const QString& dir, std::size_t records, const QString& language, bool dark)
      : clock(QDateTime(QDate(2025, 6, 2), QTime(10, 20))),
        store(QString(dir + QStringLiteral("/vantory.sqlite")).toStdString(), clock) {
    RecordRepository& recordLog = store.records();
    PrefsRepository& prefs = store.prefs();
    if (records > 0) {
      LedgerOptions options;
      options.records = records;
      // A fixed seed and 24 tickers give the same ledger on every run, so pictures can be compared
      // by eye across runs.
      options.seed = 11;
      options.tickers = 24;
      std::ostringstream file;
      // The ledger is written as an export file and imported through importJson, the same path a
      // user's import takes.
      writeExportFile(file, generateLedger(options));
      recordLog.importJson(file.str());
      prefs.set("welcomed", "true");
    }
    // Locale and theme are stored before the app is built, so it starts in them.
    prefs.set("locale", language.toStdString());
    prefs.set("theme", dark ? "dark" : "light");
    market = std::make_unique<WatchMarket>(recordLog.state(), clock);
    // The false and the market pointer are passed positionally. The market stays owned by this
    // Device.
    app = std::make_unique<VantoryApp>(
        AppServices{store.database(), recordLog, prefs, store.instruments(), clock, false, market.get()});
  }

  // Declaration order is destruction order in reverse: the app goes first, then the market, then
  // the store, and the clock last, since each of the others is built over the clock.
  FixedClock clock;
  LocalStore store;
  std::unique_ptr<WatchMarket> market;
  std::unique_ptr<VantoryApp> app;
};

// The main window over a realistic ledger, and the welcome view of a fresh device.
bool homeShots(const QString& out, const QString& suffix, const QString& language, bool dark) {
  bool ok = true;
  {
    // Each block has its own temporary directory and device, and both are removed when the block
    // ends.
    QTemporaryDir dir;
    Device device(dir.path(), 1500, language, dark);
    // The portfolio is refreshed before the first grab, so the window shows computed figures and
    // not a loading state.
    QCoro::waitFor(device.app->portfolio()->refresh());
    auto window = std::make_unique<MainWindow>(device.app->rootView());
    ok &= save(window.get(), out + QStringLiteral("/home-") + suffix + QStringLiteral(".png"));
    // The same window is grabbed again at a narrower size, then put back to MainWindow's default
    // size.
    window->resize(1000, 760);
    ok &= save(window.get(), out + QStringLiteral("/home-narrow-") + suffix + QStringLiteral(".png"));
    // The portfolio detail window's three tabs, over the same ledger.
    window->resize(MainWindow::kWidth, MainWindow::kHeight);
    Router* router = device.app->router();
    router->push(QStringLiteral("/home/portfolio"));
    ok &= save(window.get(),
               out + QStringLiteral("/portfolio-detail-overview-") + suffix + QStringLiteral(".png"));
    // The fees and tax pictures are taken only when the detail screen was found. A 30% tax is set
    // between two grabs, so the fees and overview tabs are each shown with it.
    if (auto* detail = window->findChild<PortfolioDetailScreen*>()) {
      detail->model()->setTab(DetailTab::fees);
      ok &= save(window.get(),
                 out + QStringLiteral("/portfolio-detail-fees-") + suffix + QStringLiteral(".png"));
      // With a tax, the after-tax figures and the tax line appear.
      device.app->portfolio()->setTaxPct(30);
      ok &= save(window.get(),
                 out + QStringLiteral("/portfolio-detail-fees-tax-") + suffix + QStringLiteral(".png"));
      detail->model()->setTab(DetailTab::overview);
      ok &= save(window.get(),
                 out + QStringLiteral("/portfolio-detail-overview-tax-") + suffix + QStringLiteral(".png"));
    }
    router->go(QStringLiteral("/home/portfolio?tab=portfolios"));
    ok &= save(window.get(),
               out + QStringLiteral("/portfolio-detail-portfolios-") + suffix + QStringLiteral(".png"));
    if (auto* tab = window->findChild<PortfoliosTab*>()) {
      // The first holding and the first target are ticked before the grab. The sheet is grabbed as
      // its own dialog window and rejected afterwards.
      tab->openMoveSheet();
      if (auto* sheet = window->findChild<MoveSheet*>()) {
        if (!sheet->holdingBoxes().empty()) sheet->holdingBoxes().front()->setChecked(true);
        if (!sheet->targetButtons().empty()) sheet->targetButtons().front()->setChecked(true);
        QDialog* frame = qobject_cast<QDialog*>(sheet->window());
        settle();
        ok &= save(frame, out + QStringLiteral("/portfolio-detail-move-") + suffix + QStringLiteral(".png"));
        frame->reject();
      }
    }
    // The router goes back home before the empty portfolio is created and selected, and the window
    // is put back to the default size.
    router->go(QStringLiteral("/home"));
    // A portfolio without trades.
    auto id = device.app->portfolio()->createPortfolio("Empty");
    QCoro::waitFor(device.app->portfolio()->select(QCoro::waitFor(std::move(id))));
    window->resize(MainWindow::kWidth, MainWindow::kHeight);
    ok &= save(window.get(), out + QStringLiteral("/home-empty-") + suffix + QStringLiteral(".png"));
  }
  {
    QTemporaryDir dir;
    // Zero records: a fresh device that has not been welcomed.
    Device device(dir.path(), 0, language, dark);
    auto window = std::make_unique<MainWindow>(device.app->rootView());
    ok &= save(window.get(), out + QStringLiteral("/welcome-") + suffix + QStringLiteral(".png"));
  }
  return ok;
}

// The trade sheet over `window`, new on the largest holding and editing one of its sells, and the
// question before that sell is deleted.
bool tradeSheetShots(const QString& out, const QString& suffix, Device& device, QWidget* window) {
  bool ok = true;
  PortfolioViewModel* portfolio = device.app->portfolio();
  const TradeServices services{*device.market, *portfolio, device.store.prefs(), device.store.records(),
                               device.clock};
  // Expects at least one holding. With the generated ledger, the first entry is taken as the
  // largest.
  const std::string ticker = portfolio->figures()->holdings.front().ticker;
  std::optional<std::string> sell;
  const auto& state = device.store.records().state();
  // Voided and hidden trades are skipped. With no break, `sell` ends as the last matching sell in
  // the state's iteration order.
  for (const auto& entry : state.trades()) {
    const Trade& trade = entry.value;
    if (trade.ticker == ticker && trade.shares < 0 && !trade.voided && !trade.hidden) sell = entry.key();
  }
  QDialog* sheet = showLogTradeSheet(window, services, ticker);
  settle();
  ok &= save(sheet, out + QStringLiteral("/trade-sheet-new-") + suffix + QStringLiteral(".png"));
  sheet->reject();
  if (sell) {
    // With no ticker but a trade id, the sheet opens on that trade for editing.
    sheet = showLogTradeSheet(window, services, std::nullopt, *sell);
    settle();
    ok &= save(sheet, out + QStringLiteral("/trade-sheet-edit-") + suffix + QStringLiteral(".png"));
    sheet->reject();
    // The question is a task. It is awaited only after its dialog has been grabbed and rejected,
    // because waiting first would block on the open dialog.
    auto asked = confirmDeleteTrade(window, services, *sell);
    settle();
    if (auto* question = window->findChild<QDialog*>(QStringLiteral("tradeDeleteDialog"))) {
      ok &= save(question, out + QStringLiteral("/trade-delete-question-") + suffix + QStringLiteral(".png"));
      question->reject();
    }
    QCoro::waitFor(std::move(asked));
  }
  return ok;
}

// The trade-log index and one ticker's trade log over the generated ledger, with a card opened, and
// the index of a portfolio without trades.
bool tradeLogShots(const QString& out, const QString& suffix, const QString& language, bool dark) {
  bool ok = true;
  QTemporaryDir dir;
  Device device(dir.path(), 1500, language, dark);
  PortfolioViewModel* portfolio = device.app->portfolio();
  QCoro::waitFor(portfolio->refresh());
  auto window = std::make_unique<MainWindow>(device.app->rootView());
  Router* router = device.app->router();
  router->push(QStringLiteral("/home/trades"));
  ok &= save(window.get(), out + QStringLiteral("/tradelog-index-") + suffix + QStringLiteral(".png"));
  // The largest holding: a ticker with buys and sells over several years.
  const std::string ticker = portfolio->figures()->holdings.front().ticker;
  // The ticker is percent-encoded before it goes into the route path.
  router->push(QStringLiteral("/home/stock/") + Router::encodeComponent(QString::fromStdString(ticker)) +
               QStringLiteral("/trades"));
  ok &= save(window.get(), out + QStringLiteral("/tradelog-ticker-") + suffix + QStringLiteral(".png"));
  if (auto* screen = window->findChild<TradeLogScreen*>()) {
    // The newest trade opened, and the newest sell with its year, to show both kinds of card.
    TradeLogViewModel* vm = screen->viewModel();
    std::optional<std::string> sell;
    // The first sell met in the model's year order is kept, and its year is opened if it was
    // folded, so that its box exists.
    for (const TradeYear& year : vm->years()) {
      for (const TradeRow& row : year.rows) {
        if (!sell && !isBuy(row)) {
          sell = row.id;
          if (!vm->isOpen(year.year)) vm->toggleYear(year.year);
        }
      }
    }
    const std::vector<TradeBox*> boxes = screen->boxes();
    // The first box and the sell's box are both opened, so the picture shows a buy card and a sell
    // card.
    if (!boxes.empty()) boxes.front()->setExpanded(true, false);
    if (TradeBox* box = sell ? screen->box(*sell) : nullptr) box->setExpanded(true, false);
    // The year's arrow turns.
    QEventLoop turning;
    QTimer::singleShot(Chevron::kTurnMs + 100, &turning, &QEventLoop::quit);
    turning.exec();
  }
  ok &= save(window.get(), out + QStringLiteral("/tradelog-open-") + suffix + QStringLiteral(".png"));
  // The trade sheet pictures reuse this device and window, whose ledger holds the sells they look
  // for.
  ok &= tradeSheetShots(out, suffix, device, window.get());
  router->go(QStringLiteral("/home"));
  // An empty portfolio is selected, then the index is pushed, for the picture of an index with no
  // trades.
  auto id = portfolio->createPortfolio("Empty");
  QCoro::waitFor(portfolio->select(QCoro::waitFor(std::move(id))));
  router->push(QStringLiteral("/home/trades"));
  ok &= save(window.get(), out + QStringLiteral("/tradelog-empty-") + suffix + QStringLiteral(".png"));
  return ok;
}

// The tracked panel over the generated ledger (its held tickers tracked, one starred, one
// selected for the quick look), its filter box and market tab, the add and pick sheets, and the
// rows while the quote service cannot be reached.
bool watchlistShots(const QString& out, const QString& suffix, const QString& language, bool dark) {
  bool ok = true;
  QTemporaryDir dir;
  Device device(dir.path(), 1500, language, dark);
  QCoro::waitFor(device.app->portfolio()->refresh());
  auto window = std::make_unique<MainWindow>(device.app->rootView());
  WatchlistViewModel* watch = device.app->watchlist();
  QCoro::waitFor(watch->refresh());
  // The home panels are made the first time the grid is shown.
  window->show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  auto* panel = window->findChild<PcTrackedPanel*>();
  if (panel == nullptr) {
    std::printf("FAILED no tracked panel for the watchlist pictures\n");
    return false;
  }
  const auto rows = watch->rows();
  // The second row is pinned and the first selected, so the pictures show a star and the quick
  // look. The refresh afterwards lets the rows take these changes.
  if (rows.size() > 1) watch->togglePin(rows[1].ticker);
  if (!rows.empty()) panel->select(rows.front().ticker);
  QCoro::waitFor(watch->refresh());
  ok &= save(window.get(), out + QStringLiteral("/watchlist-") + suffix + QStringLiteral(".png"));
  ok &= save(panel, out + QStringLiteral("/watchlist-panel-") + suffix + QStringLiteral(".png"));
  // The filter box is opened for the market and filter pictures, and the second click closes it
  // again.
  panel->filterButton()->click();
  watch->showTab(WatchTab::market);
  ok &= save(panel, out + QStringLiteral("/watchlist-market-") + suffix + QStringLiteral(".png"));
  watch->showTab(WatchTab::watching);
  watch->showKind(AssetKind::marketIndex);
  ok &= save(panel, out + QStringLiteral("/watchlist-filter-") + suffix + QStringLiteral(".png"));
  watch->showKind(std::nullopt);
  panel->filterButton()->click();

  // Each sheet is accepted just to close it after its grab. The pick sheet shows the market's last
  // list.
  QDialog* add = showAddStockOrListSheet(panel, watch);
  ok &= save(add, out + QStringLiteral("/watchlist-add-") + suffix + QStringLiteral(".png"));
  add->accept();
  QDialog* pick = showPickSheet(panel, watch, device.market->lists().back());
  ok &= save(pick, out + QStringLiteral("/watchlist-pick-") + suffix + QStringLiteral(".png"));
  pick->accept();
  QApplication::processEvents();

  {
    // A second device whose quote service never answers, from the start.
    QTemporaryDir offlineDir;
    // A second device is set offline before any refresh, so its rows never get a price.
    Device offline(offlineDir.path(), 1500, language, dark);
    offline.market->offline = true;
    auto offlineWindow = std::make_unique<MainWindow>(offline.app->rootView());
    QCoro::waitFor(offline.app->watchlist()->refresh());
    if (auto* offlinePanel = offlineWindow->findChild<PcTrackedPanel*>()) {
      ok &= save(offlinePanel, out + QStringLiteral("/watchlist-offline-") + suffix + QStringLiteral(".png"));
    }
  }
  return ok;
}

// The settings window over a ledger, its language chooser, and an import's answer that lists the
// refused records.
bool settingsShots(const QString& out, const QString& suffix, const QString& language, bool dark) {
  bool ok = true;
  QTemporaryDir dir;
  // Three hundred records are enough here, since the pictures show settings and an import, not
  // figures.
  Device device(dir.path(), 300, language, dark);
  auto window = std::make_unique<MainWindow>(device.app->rootView());
  device.app->router()->push(QStringLiteral("/home/settings"));
  ok &= save(window.get(), out + QStringLiteral("/settings-") + suffix + QStringLiteral(".png"));
  if (auto* page = window->findChild<MoreScreen*>()) {
    // The chooser is found by object name, and its own top-level window is grabbed and closed.
    page->chooseLanguage();
    settle();
    // The sheet is a window of its own over the main one.
    if (auto* chooser = window->findChild<QWidget*>(QStringLiteral("languageChooser"))) {
      ok &= save(chooser->window(),
                 out + QStringLiteral("/settings-language-") + suffix + QStringLiteral(".png"));
      chooser->window()->close();
    }
  }
  // Everything already here, and two elements the ledger refuses.
  Json file = Json::parse(device.store.records().exportJson().json);
  file["records"].push_back("not an envelope");
  Json odd = file["records"].at(0);
  odd["record_id"] = "0190a1b2-0000-7000-8000-00000000beef";
  odd["kind"] = "portfolio.explode";
  file["records"].push_back(odd);
  const QString path = dir.path() + QStringLiteral("/mixed.json");
  QFile mixed(path);
  // A file that cannot be written ends this function with false, before any import is tried.
  if (!mixed.open(QIODevice::WriteOnly)) {
    std::printf("FAILED %s not written\n", qPrintable(path));
    return false;
  }
  mixed.write(QByteArray::fromStdString(file.dump()));
  mixed.close();
  SettingsActions actions;
  // The file picker is replaced by a lambda returning the prepared path, so no file dialog opens.
  actions.pickOpenFile = [path](QWidget*) { return path; };
  MainWindow host(new MoreScreen(device.app->settings(), std::move(actions)));
  host.show();
  // The import is awaited, and then every visible top-level widget named "importDialog" is grabbed
  // and closed.
  if (auto* page = host.findChild<MoreScreen*>()) QCoro::waitFor(page->importData());
  settle();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || top->objectName() != QStringLiteral("importDialog")) continue;
    ok &= save(top, out + QStringLiteral("/settings-import-") + suffix + QStringLiteral(".png"));
    top->close();
  }
  return ok;
}

// The alerts page over the generated ledger with price alerts (one gone off, one repeating weekly),
// a move watch and reminders; the new-alert, new-reminder and notifications sheets and the chooser;
// the page in the main window of a program that cannot show notifications; and the page and the
// new-alert sheet while the quote service cannot be reached.
bool alertsShots(const QString& out, const QString& suffix, const QString& language, bool dark) {
  bool ok = true;
  QTemporaryDir dir;
  Device device(dir.path(), 1500, language, dark);
  WatchlistViewModel* watch = device.app->watchlist();
  QCoro::waitFor(watch->refresh());
  const auto rows = watch->rows();
  // The three alerts below need three distinct tracked tickers.
  if (rows.size() < 3) {
    std::printf("FAILED fewer than three tracked tickers for the watchlist pictures\n");
    return false;
  }
  const std::string first = rows[0].ticker;
  const std::string second = rows[1].ticker;
  const std::string third = rows[2].ticker;
  // Falls back to a price of 100 when a ticker has no quote, so each target stays a finite number.
  const auto priceOf = [watch](const std::string& t) {
    return watch->quote(t) ? watch->quote(t)->price : 100.0;
  };
  const std::string currency = rows[0].quote ? rows[0].quote->currency : std::string("SEK");
  // The target is 8% above the price and rounded, so 250 gives 270. The 1440 is one day in
  // minutes.
  watch->newPriceAlert(first, true, currency, false, 1440, std::round(priceOf(first) * 1.08));
  const std::string fired =
      watch->newPriceAlert(second, false, rows[1].quote ? rows[1].quote->currency : "SEK", false, 1440,
                           std::round(priceOf(second) * 0.97));
  // A firing record is appended for the second alert 26 hours before the clock. It fires at 96% of
  // the price, below that alert's 97% target: with a price of 100, the target is 97 and the fire
  // 96.
  device.store.records().append(alertFired(fired,
                                           isoUtc(Clock::toInstant(device.clock.now().addSecs(-26 * 3600))),
                                           PayloadNumber(priceOf(second) * 0.96)));
  // This is the weekly repeating alert: 10080 is 7 × 24 × 60 minutes.
  watch->newPriceAlert(third, true, rows[2].quote ? rows[2].quote->currency : "SEK", true, 10080,
                       std::round(priceOf(third) * 1.15));
  QCoro::waitFor(watch->setMoves(first, true));
  const QDateTime now = device.clock.now();
  // Reminders are set three days ahead at 09:00 repeating "monthly", and the next day at 18:30
  // with "none".
  watch->newReminder(language == QStringLiteral("sv") ? "Se över fördelningen" : "Review the allocation",
                     QDateTime(now.date().addDays(3), QTime(9, 0)), "monthly");
  watch->newReminder(language == QStringLiteral("sv") ? "Läs kvartalsrapporten" : "Read the quarterly report",
                     QDateTime(now.date().addDays(1), QTime(18, 30)), "none");
  // A refresh lets the watchlist take in the alerts and reminders before any page is built.
  QCoro::waitFor(watch->refresh());

  // The notifier is backed by a recording platform that collects notifications into `shown`
  // instead of posting them.
  std::vector<PlatformNotification> shown;
  LocalNotifier notifier(true, std::make_unique<testing::RecordingPlatform>(&shown));
  notifier.init(nullptr);
  const NotificationAccess access{&device.store.prefs(), &notifier};
  auto page = std::make_unique<DesktopAlerts>(watch, access);
  page->resize(760, 820);
  page->setAutoFillBackground(true);
  ok &= save(page.get(), out + QStringLiteral("/alerts-list-") + suffix + QStringLiteral(".png"));
  {
    // The whole list at once, down to the move rows, the reminders and the note.
    DesktopAlerts tall(watch, access);
    tall.setAutoFillBackground(true);
    // The height is the tab's size hint plus 120 px, so the whole list fits without scrolling.
    tall.resize(760, tall.tab()->sizeHint().height() + 120);
    ok &= save(&tall, out + QStringLiteral("/alerts-list-full-") + suffix + QStringLiteral(".png"));
  }

  QDialog* sheet = showNewAlertSheet(page.get(), watch, first, access);
  settle();
  ok &= save(sheet, out + QStringLiteral("/alerts-new-alert-") + suffix + QStringLiteral(".png"));
  // The model is set to a below alert repeating every week at a typed price of 0, and saved,
  // before the second grab of the same sheet.
  if (auto* alert = sheet->findChild<AlertSheet*>()) {
    alert->model()->setKind(AlertKind::below);
    alert->model()->setRepeatEvery(true);
    alert->model()->setIntervalMinutes(AlertSheetModel::kWeek);
    alert->model()->typePrice(QStringLiteral("0"));
    QCoro::waitFor(alert->model()->save());
  }
  ok &= save(sheet, out + QStringLiteral("/alerts-new-alert-every-") + suffix + QStringLiteral(".png"));
  sheet->reject();
  // With no ticker, the sheet opens on its search.
  sheet = showNewAlertSheet(page.get(), watch, std::nullopt, access);
  ok &= save(sheet, out + QStringLiteral("/alerts-new-alert-search-") + suffix + QStringLiteral(".png"));
  sheet->reject();
  sheet = showNewReminderSheet(page.get(), watch, first, access);
  ok &= save(sheet, out + QStringLiteral("/alerts-reminder-") + suffix + QStringLiteral(".png"));
  sheet->reject();
  sheet = showNotificationsSheet(page.get(), device.store.records(), &notifier);
  ok &= save(sheet, out + QStringLiteral("/alerts-notifications-") + suffix + QStringLiteral(".png"));
  sheet->reject();
  {
    // A notifier without a platform gives the picture of the notifications sheet when
    // notifications are off.
    LocalNotifier off(true, nullptr);
    sheet = showNotificationsSheet(page.get(), device.store.records(), &off);
    ok &= save(sheet, out + QStringLiteral("/alerts-notifications-off-") + suffix + QStringLiteral(".png"));
    sheet->reject();
    QApplication::processEvents();
  }
  sheet = showAlertChoiceSheet(page.get(), watch, first, access);
  ok &= save(sheet, out + QStringLiteral("/alerts-choice-") + suffix + QStringLiteral(".png"));
  sheet->reject();
  QApplication::processEvents();

  {
    // The program's own window, which has no notifier here: the page says notifications can't show.
    auto window = std::make_unique<MainWindow>(device.app->rootView());
    device.app->router()->go(QStringLiteral("/home/alerts"));
    ok &= save(window.get(), out + QStringLiteral("/alerts-window-") + suffix + QStringLiteral(".png"));
  }
  {
    // The quote service out of reach: no distances, no price in the sheet.
    device.market->offline = true;
    QTemporaryDir offlineDir;
    Device offline(offlineDir.path(), 1500, language, dark);
    offline.market->offline = true;
    WatchlistViewModel* offlineWatch = offline.app->watchlist();
    QCoro::waitFor(offlineWatch->refresh());
    const auto offlineRows = offlineWatch->rows();
    if (!offlineRows.empty()) {
      // The offline device still has tracked rows from its ledger, though none has a quote.
      offlineWatch->newPriceAlert(offlineRows[0].ticker, true, "SEK", true, 60, 250);
      offlineWatch->newReminder("Check", QDateTime(now.date().addDays(2), QTime(8, 0)), "daily");
    }
    DesktopAlerts offlinePage(offlineWatch, {&offline.store.prefs(), &notifier});
    offlinePage.resize(760, 600);
    offlinePage.setAutoFillBackground(true);
    ok &= save(&offlinePage, out + QStringLiteral("/alerts-offline-") + suffix + QStringLiteral(".png"));
    if (!offlineRows.empty()) {
      // The sheet gets an empty NotificationAccess.
      QDialog* offlineSheet = showNewAlertSheet(&offlinePage, offlineWatch, offlineRows[0].ticker, {});
      settle();
      ok &= save(offlineSheet,
                 out + QStringLiteral("/alerts-new-alert-offline-") + suffix + QStringLiteral(".png"));
      offlineSheet->reject();
      QApplication::processEvents();
    }
  }
  return ok;
}

// The stock window's market: the watchlist's, with a description of every priced symbol, an open
// Stockholm exchange, news and a company report, and a price history that fails while offline.
class StockMarket : public WatchMarket {
 public:
  StockMarket(const AccountState& state, const Clock& clock) : WatchMarket(state, clock), clock_(clock) {}

  [[nodiscard]] std::optional<Instrument> instrument(const std::string& ticker) const override {
    auto found = WatchMarket::instrument(ticker);
    // A ticker with a quote but no known instrument gets a made-up name from its display symbol,
    // and its currency from the last quote.
    if (!found && ticker != "^OMX" && lastQuote(ticker)) {
      // The generated ledger's tickers carry no names: one made up from the symbol.
      found = Instrument();
      found->ticker = ticker;
      found->symbol = displaySymbol(ticker);
      found->name = found->symbol + " Industries AB";
      found->currency = lastQuote(ticker)->currency;
    }
    if (!found && ticker == "^OMX") {
      found = Instrument();
      found->ticker = ticker;
      found->symbol = "OMX30";
      found->name = "OMX Stockholm 30";
      found->currency = "SEK";
      found->kind = AssetKind::marketIndex;
    }
    // A symbol with neither an instrument nor a quote stays unknown. That gives the "unavailable"
    // picture for "ZZZQ".
    if (!found) return found;
    // Every known instrument is put on "STO", so status() below reports it open.
    found->exchange = "STO";
    if (found->kind == AssetKind::stock) {
      found->about = "Makes and sells what the generated ledger trades; a company of the pictures only.";
      found->facts = {
          {"Sector", "Industrials"}, {"Industry", "Machinery"}, {"Headquarters", "Gothenburg, Sweden"}};
    }
    return found;
  }
  QCoro::Task<std::optional<Instrument>> lookup(std::string symbol) override { co_return instrument(symbol); }
  // Only "STO" has a status: open until 17:30 local time on the given day, stored in UTC.
  [[nodiscard]] MarketStatus status(const std::string& exchange, const QDateTime& now) const override {
    if (exchange != "STO") return {};
    MarketStatus s;
    s.state = MarketState::open;
    s.exchange = "Stockholm";
    s.closesAt = QDateTime(now.toLocalTime().date(), QTime(17, 30)).toUTC();
    return s;
  }
  // While offline, price history comes back as an empty series.
  QCoro::Task<Series> series(std::string symbol, PriceRange range) override {
    if (offline) co_return Series{};
    co_return co_await WatchMarket::series(std::move(symbol), range);
  }
  QCoro::Task<std::vector<Headline>> news(std::vector<std::string> symbols) override {
    // Nothing is returned while offline or with no symbols. Otherwise three headlines are tied to
    // the first symbol.
    if (offline || symbols.empty()) co_return std::vector<Headline>{};
    const QDateTime now = clock_.now().toUTC();
    co_return std::vector<Headline>{
        {symbols[0], "Order intake beats expectations as trucks demand holds up", "Reuters",
         now.addSecs(-50 * 60), "https://example.com/s1"},
        {symbols[0], "Analysts lift targets after the quarterly report", "Dagens industri",
         now.addSecs(-7 * 3600), "https://example.com/s2"},
        {symbols[0], "Annual general meeting set for April", "Company release", now.addDays(-3),
         std::nullopt},
    };
  }
  QCoro::Task<std::optional<CompanyReport>> report(std::string symbol) override {
    // There is no report while offline or for a symbol starting with "^", which is how indices
    // such as ^OMX are written here.
    if (offline || symbol.starts_with("^")) co_return std::optional<CompanyReport>{};
    CompanyReport r;
    r.marketCap = 512.4e9;
    r.trailingPE = 11.84;
    r.forwardPE = 10.2;
    r.priceToBook = 2.91;
    r.trailingEps = 23.55;
    r.dividendYield = 0.0412;
    r.payoutRatio = 0.52;
    r.beta = 1.12;
    r.totalRevenue = 552.0e9;
    r.revenueGrowth = -0.034;
    r.grossMargins = 0.271;
    r.profitMargins = 0.094;
    r.debtToEquity = 118.5;
    r.freeCashflow = 31.7e9;
    // The report's dates are all relative to the clock: earnings 38 days ahead, ex-dividend 60
    // days back, holdings 40 days back and the first insider trade 12 days back.
    r.earningsDate = clock_.now().addDays(38).toUTC();
    r.exDividendDate = clock_.now().addDays(-60).toUTC();
    r.sector = "Industrials";
    r.industry = "Farm & Heavy Construction Machinery";
    r.headquarters = "Gothenburg, Sweden";
    r.employees = 102900;
    r.website = "example.com";
    r.officers = {{"Anna Lindqvist", "President & CEO"}, {"Erik Sandberg", "CFO"}};
    r.insidersPercentHeld = 0.0021;
    r.institutionsPercentHeld = 0.4135;
    r.institutions = {CompanyHolder{clock_.now().addDays(-40).toUTC(), "Industrivärden", 0.086, 174.3e6},
                      CompanyHolder{clock_.now().addDays(-40).toUTC(), "Norges Bank", 0.031, std::nullopt}};
    r.insiderTrades = {
        InsiderTrade{clock_.now().addDays(-12).toUTC(), "Erik Sandberg", "Chief Financial Officer", 4000,
                     "Purchase at price 251.40", std::nullopt},
        InsiderTrade{std::nullopt, "Board member", "", std::nullopt, "", std::nullopt}};
    co_return r;
  }

 private:
  const Clock& clock_;
};

// The stock window over the generated ledger: a held stock on a month and on five years, one not
// held on a day, and, with the quote service gone, a stale price and a symbol nobody knows.
bool stockShots(const QString& out, const QString& suffix, const QString& language, bool dark) {
  bool ok = true;
  QTemporaryDir dir;
  FixedClock clock(QDateTime(QDate(2025, 6, 2), QTime(10, 20)));
  // The store, market and app are built by hand instead of through Device, because this function
  // needs the StockMarket overrides.
  LocalStore store(QString(dir.path() + QStringLiteral("/vantory.sqlite")).toStdString(), clock);
  {
    LedgerOptions options;
    options.records = 1500;
    options.seed = 11;
    options.tickers = 24;
    std::ostringstream file;
    writeExportFile(file, generateLedger(options));
    store.records().importJson(file.str());
  }
  store.prefs().set("welcomed", "true");
  store.prefs().set("locale", language.toStdString());
  store.prefs().set("theme", dark ? "dark" : "light");
  StockMarket market(store.records().state(), clock);
  VantoryApp app(AppServices{store.database(), store.records(), store.prefs(), store.instruments(), clock,
                             false, &market});
  QCoro::waitFor(app.portfolio()->refresh());
  auto window = std::make_unique<MainWindow>(app.rootView());
  const auto& figures = app.portfolio()->figures();
  if (!figures || figures->holdings.empty()) {
    std::printf("FAILED no holdings for the stock pictures\n");
    return false;
  }
  // The held ticker is encoded once here and reused for the held, five-year and stale pictures.
  const QString held = Router::encodeComponent(QString::fromStdString(figures->holdings.front().ticker));
  Router* router = app.router();

  // Goes to the stock route, takes the last StockScreen found, waits for it to load, optionally
  // sets a price range, and grabs the window. It then grabs the full body.
  const auto shot = [&](const QString& path, const QString& name, std::optional<PriceRange> range) {
    router->go(QStringLiteral("/home/stock/") + path);
    settle();
    const QList<StockScreen*> screens = window->findChildren<StockScreen*>();
    if (screens.isEmpty()) {
      std::printf("FAILED no stock window at %s\n", qPrintable(path));
      return false;
    }
    // An earlier stock screen can linger after the route changes, so the last one found is taken
    // as the new one.
    StockScreen* screen = screens.back();
    QCoro::waitFor(std::move(screen->loading()));
    if (range) QCoro::waitFor(screen->viewModel()->setRange(*range));
    settle();
    bool saved = save(window.get(), out + QStringLiteral("/stock-") + name + QStringLiteral("-") + suffix +
                                        QStringLiteral(".png"));
    // The whole of the window's content, below the fold too.
    if (auto* body = screen->findChild<QWidget*>(QStringLiteral("stockBody"))) {
      const QString path =
          out + QStringLiteral("/stock-") + name + QStringLiteral("-full-") + suffix + QStringLiteral(".png");
      // The body is rendered into a pixmap of its full size, so content below the visible area is
      // included. The fill comes first because render paints only the widget.
      QPixmap page(body->size());
      page.fill(vantoryColors().background);
      body->render(&page);
      const bool grabbed = page.save(path);
      std::printf("%s %s\n", grabbed ? "wrote" : "FAILED", qPrintable(path));
      saved &= grabbed;
    }
    return saved;
  };
  ok &= shot(held, QStringLiteral("held"), std::nullopt);
  ok &= shot(held, QStringLiteral("held-5y"), PriceRange::y5);
  ok &= shot(Router::encodeComponent(QStringLiteral("^OMX")), QStringLiteral("index-1d"), PriceRange::d1);
  // Ten minutes on, the quote service out of reach: the last price with the stale line, and a
  // symbol without any quote.
  market.offline = true;
  // 10 × 60 × 1000 ms is ten minutes. With the market now offline, the held stock keeps its last
  // price, and the stale line appears.
  clock.advance(10 * 60 * 1000);
  ok &= shot(held, QStringLiteral("stale"), std::nullopt);
  ok &= shot(QStringLiteral("ZZZQ"), QStringLiteral("unavailable"), std::nullopt);
  router->go(QStringLiteral("/home"));
  settle();
  return ok;
}

// ---------------------------------------------------------------------------------------------
// The account screens and gates, over a real vantory-server on loopback. The session token is kept
// in memory: the pictures need no keyring.

class MemorySecrets final : public SecureStore {
 public:
  // Secrets live in a map for the life of the process. An absent key reads as nullopt.
  QCoro::Task<std::optional<QString>> read(QString key) override {
    auto it = values_.find(key);
    co_return it == values_.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  QCoro::Task<> write(QString key, QString value) override {
    values_[key] = value;
    co_return;
  }
  QCoro::Task<> remove(QString key) override {
    values_.erase(key);
    co_return;
  }

 private:
  std::map<QString, QString> values_;
};

struct ShotDevice {
  // The device identity is Linux with no id and the given name. The default server URL is never
  // used, because the body points the session at the loopback server.
  ShotDevice(const QString& path, const QString& server, const QString& name, const Clock& clock)
      : store(path.toStdString(), clock),
        stack(store, secrets,
              AccountOptions{.identity = DeviceIdentity(
                                 DevicePlatform::gnuLinux, [] { return std::optional<QString>(); },
                                 [name] { return name; }),
                             .defaultServerUrl = QStringLiteral("https://unused.invalid")}) {
    stack.session().setServerUrl(server);
  }
  // secrets and store are declared before stack, so both exist before the stack that takes them is
  // constructed.
  MemorySecrets secrets;
  LocalStore store;
  AccountStack stack;
};

// Spins the event loop until `done` or five seconds have passed.
void waitUntil(const std::function<bool()>& done) {
  // Runs events in slices of up to 50 ms. After five seconds it returns without telling the
  // caller, which then grabs whatever is on screen.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
}

// The account view on screen: one the router replaced may linger until deleted.
AccountScreen* shownAccountScreen(QWidget* window) {
  for (AccountScreen* screen : window->findChildren<AccountScreen*>()) {
    if (screen->isVisible()) return screen;
  }
  return nullptr;
}

bool accountShots(const QString& out, const QString& suffix, const QString& language, bool dark) {
  bool ok = true;
  QTemporaryDir dir;
  // A real server process with the sqlite backend, reached over plain HTTP on its own loopback
  // port.
  testing::ServerProcess server(VANTORY_SERVER_PATH, testing::Backend::sqlite);
  server.start();
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
  const FixedClock clock(QDateTime(QDate(2025, 6, 2), QTime(10, 20)));
  ShotDevice laptop(dir.filePath(QStringLiteral("laptop.sqlite")), base, QStringLiteral("Anna's laptop"),
                    clock);
  PrefsRepository& prefs = laptop.store.prefs();
  prefs.set("locale", language.toStdString());
  prefs.set("theme", dark ? "dark" : "light");
  AccountStack& stack = laptop.stack;
  // The account parts are set on the services one by one after construction. The app then shows
  // signed-out and signed-in states from the live session.
  AppServices services{laptop.store.database(), laptop.store.records(), prefs, laptop.store.instruments(),
                       clock};
  services.session = &stack.session();
  services.api = &stack.api();
  services.sync = &stack.sync();
  services.banGuard = &stack.banGuard();
  services.push = &stack.push();
  services.account = &stack.accountService();
  VantoryApp app(services);
  MainWindow window(app.rootView());
  Router* router = app.router();

  router->go(QStringLiteral("/account"));
  ok &= save(&window, out + QStringLiteral("/account-signed-out-login-") + suffix + QStringLiteral(".png"));
  router->go(QStringLiteral("/account?create=1"));
  window.show();
  QApplication::processEvents();
  if (auto* screen = shownAccountScreen(&window)) {
    // A two-letter name and a password are submitted on the create form, and the server address
    // section is expanded before the grab.
    screen->signedOut()->nameField()->setText(QStringLiteral("an"));
    screen->signedOut()->passwordField()->setText(QStringLiteral("secret-password"));
    QCoro::waitFor(screen->signedOut()->submit());
    screen->serverAddress()->setExpanded(true);
  }
  ok &= save(&window, out + QStringLiteral("/account-signed-out-create-") + suffix + QStringLiteral(".png"));

  // Signed in, with a second device on the same account.
  QCoro::waitFor(stack.accountService().signUp(QStringLiteral("anna"), QStringLiteral("password-anna"),
                                               QStringLiteral("anna@example.org"), false));
  ShotDevice office(dir.filePath(QStringLiteral("office.sqlite")), base, QStringLiteral("Office PC"), clock);
  QCoro::waitFor(
      office.stack.accountService().logIn(QStringLiteral("anna"), QStringLiteral("password-anna"), false));
  // The device is marked welcomed before going home, so the account screen is pushed over the home
  // view and not over the welcome view.
  prefs.set("welcomed", "true");
  router->go(QStringLiteral("/home"));
  router->push(QStringLiteral("/more/account"));
  // The grab waits until the signed-in model has its account details.
  waitUntil([&window] {
    auto* screen = shownAccountScreen(&window);
    return screen != nullptr && screen->signedIn() != nullptr &&
           screen->signedIn()->model()->details().has_value();
  });
  ok &= save(&window, out + QStringLiteral("/account-signed-in-") + suffix + QStringLiteral(".png"));
  {
    QWidget host;
    // The panel is parented to a plain host window, 20 px in from its corner, and the host is
    // sized to the panel's hint plus 40 px.
    auto* panel = new AccountPanel(
        &stack.session(), [] {}, &host);
    panel->setFixedWidth(560);
    host.resize(600, panel->sizeHint().height() + 40);
    panel->move(20, 20);
    ok &= save(&host, out + QStringLiteral("/account-signed-in-panel-") + suffix + QStringLiteral(".png"));
  }

  // The gates.
  stack.session().setMustChangePassword(true);
  // With a password change required, the gate's form is submitted with "short" as the new password
  // before the grab.
  if (auto* gate = window.findChild<AccountGate*>(); gate != nullptr && gate->screen() != nullptr) {
    if (auto* form = gate->screen()->findChild<PasswordChangeForm*>()) {
      QCoro::waitFor(form->submit(QStringLiteral("password-anna"), QStringLiteral("short")));
    }
  }
  ok &= save(&window, out + QStringLiteral("/gate-password-") + suffix + QStringLiteral(".png"));
  stack.session().setMustChangePassword(false);
  // A lock with a message gives the picture of the lock gate.
  stack.banGuard().lock(QStringLiteral("Repeated chargebacks on this account. Contact support@vantory.app."));
  ok &= save(&window, out + QStringLiteral("/gate-lock-") + suffix + QStringLiteral(".png"));
  router->go(QStringLiteral("/home"));
  return ok;
}

// The broker import page: the columns of a file no preset knows, partly chosen with the preview
// below; the pick list with an instrument on two exchanges, one unknown and one chosen; and the
// summary with skipped types, an unresolved instrument and an unreadable line.
class BrokerMarket : public WatchMarket {
 public:
  using WatchMarket::WatchMarket;
  // Three ISINs are answered, one of them with two listings on different exchanges. Any other text
  // finds nothing, so that row's instrument stays unresolved.
  QCoro::Task<std::vector<Instrument>> search(std::string text) override {
    auto listing = [](const char* ticker, const char* name, const char* exchange, const char* currency) {
      Instrument i;
      i.ticker = ticker;
      i.symbol = displaySymbol(ticker);
      i.name = name;
      i.exchange = exchange;
      i.exchDisp = exchange;
      i.currency = currency;
      return i;
    };
    if (text == "GB0009895292") {
      co_return std::vector<Instrument>{listing("AZN.ST", "AstraZeneca PLC", "Stockholm", "SEK"),
                                        listing("AZN.L", "AstraZeneca PLC", "London", "GBp")};
    }
    if (text == "SE0000115446")
      co_return std::vector<Instrument>{listing("VOLV-B.ST", "AB Volvo", "Stockholm", "SEK")};
    if (text == "SE0000108656") {
      co_return std::vector<Instrument>{
          listing("ERIC-B.ST", "Telefonaktiebolaget LM Ericsson", "Stockholm", "SEK")};
    }
    co_return std::vector<Instrument>{};
  }
};

bool brokerImportShots(const QString& out, const QString& suffix, const QString& language, bool dark) {
  bool ok = true;
  QTemporaryDir dir;
  Device device(dir.path(), 300, language, dark);
  BrokerMarket market(device.store.records().state(), device.clock);
  // Returns the path whether or not the file could be opened.
  const auto write = [&dir](const char* name, const QByteArray& bytes) {
    const QString path = dir.path() + QLatin1Char('/') + QString::fromLatin1(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
  };
  // Builds a fresh model and screen whose file picker returns the given path. The caller owns the
  // returned screen.
  const auto page = [&](const QString& path) {
    BrokerImportActions actions;
    actions.pickFile = [path](QWidget*) { return path; };
    auto* model =
        new BrokerImportViewModel(device.store.records(), device.store.prefs(), &market, device.clock);
    auto* screen = new BrokerImportScreen(model, std::move(actions));
    screen->resize(BrokerImportScreen::kWidth, 780);
    return screen;
  };
  {
    // A bank's own export: the date, side and symbol chosen, the rest still to do.
    std::unique_ptr<BrokerImportScreen> screen(
        page(write("bank.csv",
                   "Trade date,Action,Security,ISIN,Units,Unit price,Currency,Commission\n"
                   "2025-03-04,Buy,Volvo B,SE0000115446,40,251.20,SEK,39.00\n"
                   "2025-03-11,Buy,Ericsson B,SE0000108656,120,86.15,SEK,49.00\n"
                   "2025-04-02,Dividend,Volvo B,SE0000115446,,,SEK,\n"
                   "2025-04-15,Sell,Volvo B,SE0000115446,15,262.40,SEK,39.00\n"
                   "2025-05-06,Buy,AstraZeneca,GB0009895292,5,1512.00,SEK,39.00\n")));
    screen->chooseFile();
    // Waits in steps of up to 50 settles for the column step, since reading the file runs through
    // the event loop.
    for (int i = 0; i < 50 && screen->model()->step() != BrokerImportStep::columns; ++i) settle();
    BrokerImportViewModel* model = screen->model();
    // Roles are set by column index. The first five are set before the first grab and the rest
    // before the preview grab.
    model->setRole(0, broker::Column::date);
    model->setRole(1, broker::Column::side);
    model->setRole(2, broker::Column::name);
    model->setRole(3, broker::Column::isin);
    model->setRole(4, broker::Column::quantity);
    ok &=
        save(screen.get(), out + QStringLiteral("/broker-import-columns-") + suffix + QStringLiteral(".png"));
    model->setRole(5, broker::Column::price);
    model->setRole(6, broker::Column::currency);
    model->setRole(7, broker::Column::fee);
    ok &=
        save(screen.get(), out + QStringLiteral("/broker-import-preview-") + suffix + QStringLiteral(".png"));
    QCoro::waitFor(model->confirmColumns());
    ok &= save(screen.get(), out + QStringLiteral("/broker-import-picks-") + suffix + QStringLiteral(".png"));
    // The first pick's first candidate is chosen, so the portfolio picture follows one resolved
    // choice.
    if (!model->picks().empty() && !model->picks().front().candidates.empty()) {
      model->choose(model->picks().front().query.key(), model->picks().front().candidates.front());
    }
    model->continueToPortfolio();
    ok &= save(screen.get(),
               out + QStringLiteral("/broker-import-portfolio-") + suffix + QStringLiteral(".png"));
  }
  {
    // An Avanza export with a dividend, a deposit, an unknown security and a damaged row.
    std::unique_ptr<BrokerImportScreen> screen(page(write(
        "avanza.csv",
        "Datum;Konto;Typ av transaktion;Värdepapper/beskrivning;Antal;Kurs;Belopp;Courtage;Valuta;ISIN\n"
        "2025-03-04;ISK;Köp;Volvo B;40;251,20;-10 087,00;39,00;SEK;SE0000115446\n"
        "2025-03-05;ISK;Insättning;;;;20 000,00;;SEK;\n"
        "2025-04-02;ISK;Utdelning;Volvo B;40;18,00;720,00;0;SEK;SE0000115446\n"
        "2025-04-15;ISK;Sälj;Volvo B;-15;262,40;3 897,00;39,00;SEK;SE0000115446\n"
        "2025-04-20;ISK;Köp;Okänd Teknik AB;10;12,00;-159,00;39,00;SEK;SE9999999994\n"
        "2025-05-02;ISK;Köp;Ericsson B;tjugo;86,15;-1 762,00;39,00;SEK;SE0000108656\n")));
    screen->chooseFile();
    for (int i = 0; i < 50 && screen->model()->step() != BrokerImportStep::columns; ++i) settle();
    BrokerImportViewModel* model = screen->model();
    // No roles are set for this file, so the picture shows the columns as recognised.
    ok &= save(screen.get(),
               out + QStringLiteral("/broker-import-recognised-") + suffix + QStringLiteral(".png"));
    QCoro::waitFor(model->confirmColumns());
    model->continueToPortfolio();
    // The import runs after columns and portfolio are confirmed, and its summary is grabbed.
    QCoro::waitFor(model->runImport());
    ok &=
        save(screen.get(), out + QStringLiteral("/broker-import-summary-") + suffix + QStringLiteral(".png"));
  }
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  // With no platform set, Qt renders offscreen, so the program runs without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Without an argument, the pictures go to "build/screenshots". mkpath creates the folder if
  // needed.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screenshots");
  QDir().mkpath(out);
  Fonts::load();
  bool ok = true;
  // Two languages times two themes make four suffixes, such as "dark-en" and "light-sv", and every
  // picture is taken once per suffix.
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("sv")}) {
    Language::instance().setPreference(language);
    for (const bool dark : {true, false}) {
      Theme::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
      Theme::instance().apply();
      QApplication::processEvents();
      const QString suffix = (dark ? QStringLiteral("dark-") : QStringLiteral("light-")) + language;
      // VANTORY_SHOTS=alerts renders only the alerts pictures.
      if (qEnvironmentVariable("VANTORY_SHOTS") == QStringLiteral("alerts")) {
        ok &= alertsShots(out, suffix, language, dark);
        continue;
      }
      // VANTORY_SHOTS=broker renders the broker import's pictures alone.
      if (qEnvironmentVariable("VANTORY_SHOTS") == QStringLiteral("broker")) {
        ok &= brokerImportShots(out, suffix, language, dark);
        continue;
      }
      // VANTORY_SHOTS=stock renders the stock window's pictures alone.
      if (qEnvironmentVariable("VANTORY_SHOTS") == QStringLiteral("stock")) {
        ok &= stockShots(out, suffix, language, dark);
        continue;
      }

      // The real root, as the program builds it, over a router with a finished first run.
      DesktopViews views;
      Router* shellRouter = nullptr;
      // The shell factory reads shellRouter by reference. It runs only after desktopRouter has
      // returned and the pointer is set.
      views.shell = [&shellRouter](const RouteState&) { return new DesktopShell(shellRouter); };
      // firstRunRule is given false, which matches the "finished first run" named above.
      shellRouter = desktopRouter([](const RouteState& s) { return firstRunRule(false, s.path); }, views);
      {
        MainWindow window(new RootView(shellRouter));
        ok &= save(&window, out + QStringLiteral("/shell-") + suffix + QStringLiteral(".png"));
        shellRouter->push(QStringLiteral("/home/stock/") + Router::encodeComponent(QStringLiteral("^OMX")));
        ok &= save(&window, out + QStringLiteral("/window-stock-") + suffix + QStringLiteral(".png"));
        shellRouter->push(QStringLiteral("/home/trades"));
        ok &= save(&window, out + QStringLiteral("/window-stacked-") + suffix + QStringLiteral(".png"));
        // An unknown path gives the router's error view.
        shellRouter->go(QStringLiteral("/nowhere"));
        ok &= save(&window, out + QStringLiteral("/error-") + suffix + QStringLiteral(".png"));
        window.resize(1000, 760);
        shellRouter->go(QStringLiteral("/home"));
        ok &= save(&window, out + QStringLiteral("/shell-narrow-") + suffix + QStringLiteral(".png"));
      }
      // The window is destroyed at the end of the block above, before its router is deleted.
      delete shellRouter;
      ok &= homeShots(out, suffix, language, dark);
      ok &= tradeLogShots(out, suffix, language, dark);
      ok &= watchlistShots(out, suffix, language, dark);
      ok &= settingsShots(out, suffix, language, dark);
      // Alerts and reminders.
      ok &= alertsShots(out, suffix, language, dark);
      ok &= stockShots(out, suffix, language, dark);
      ok &= accountShots(out, suffix, language, dark);
      // Trades from a broker's export file.
      ok &= brokerImportShots(out, suffix, language, dark);
      {
        QWidget* page = gallery();
        MainWindow window(page);
        ok &= save(&window, out + QStringLiteral("/views-") + suffix + QStringLiteral(".png"));
      }
      {
        // The trade-date calendar of the trade panel and the trade sheet, opened on a future day.
        QWidget host;
        // The picker is opened on a day three days after the fixed clock's date, with that date as
        // today.
        auto* picker = new DatePicker(kClock.now().date().addDays(3), kClock.now().date(), &host);
        ok &= save(picker, out + QStringLiteral("/date-picker-") + suffix + QStringLiteral(".png"));
      }
      {
        // The question on the first close, and the tray's settings as they show before any choice.
        CloseQuestion question;
        ok &= save(&question, out + QStringLiteral("/close-question-") + suffix + QStringLiteral(".png"));
        // The panel on a desktop without a tray icon: only the scheduled checks, as an installed
        // package has them (available, switched on).
        struct Scheduled final : ScheduledWorkService {
          bool available() const override { return true; }
          bool enabled() const override { return true; }
          QString set(bool) override { return {}; }
        } scheduled;
        // The tray settings get no tray, only the scheduled-work service.
        DesktopTraySettings settings(nullptr, &scheduled);
        settings.resize(420, settings.sizeHint().height());
        ok &= save(&settings, out + QStringLiteral("/tray-settings-") + suffix + QStringLiteral(".png"));
      }
    }
  }
  // The exit code is 0 only when every picture was saved.
  return ok ? 0 : 1;
}
