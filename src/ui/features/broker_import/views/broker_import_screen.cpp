/*
 * A step-by-step import screen that shows whatever the view model's step says and turns button
 * clicks into calls on that model. Five pages sit in a stack, one per step bar label. The same
 * step index picks both the step bar entry and the stack page, so the pages must be added in the
 * step bar's order. `refresh` rebuilds every text and state from the model whenever the model
 * changes, the theme changes or the language changes. `showProgress` runs on the lighter
 * `progressed` signal and only moves the progress bars and their texts. The model's coroutines are
 * started and then left to run; the screen learns how they go only through those two signals.
 */
#include "ui/features/broker_import/views/broker_import_screen.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardPaths>

#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/progress_line.h"
#include "ui/core/kit/rule.h"
#include "ui/core/kit/scroll_area.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/step_bar.h"
#include "ui/core/kit/text_block.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/theme.h"
#include "ui/features/broker_import/view_models/broker_import_view_model.h"
#include "ui/features/broker_import/views/column_mapping_view.h"
#include "ui/features/broker_import/views/import_summary_view.h"
#include "ui/features/broker_import/views/instrument_pick_list.h"

namespace vantory {
namespace {

// Values of the mode control, compared against the selection and never shown; the visible labels
// are set in `refreshPortfolio`, so they follow a language change.
const QString kOne = QStringLiteral("one");
const QString kPerAccount = QStringLiteral("perAccount");

// Used only when the actions bring no file picker of their own. It opens in the user's downloads
// folder and returns an empty path when the dialog is cancelled, which `chooseFile` treats as
// doing nothing.
QString defaultPickFile(QWidget* parent) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return QFileDialog::getOpenFileName(
      parent, BrokerImportScreen::tr("Import from broker"), folder,
      BrokerImportScreen::tr("Broker exports (*.csv *.txt *.tsv);;All files (*)"));
}

// A page of the stack: its content in a scroll area that shows the window's surface through it.
QWidget* scrolled(QWidget* content) {
  QScrollArea* scroll = clearScrollArea();
  scroll->setWidget(content);
  return scroll;
}

// Binary megabytes to one decimal, formatted for the current language: 1572864 bytes gives 1.5.
QString megabytes(qint64 bytes) {
  return formatFixed(Language::currentName(), static_cast<double>(bytes) / (1024.0 * 1024.0), 1);
}

}  // namespace

BrokerImportScreen::BrokerImportScreen(BrokerImportViewModel* model, BrokerImportActions actions,
                                       QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("brokerImportScreen"));
  // The screen becomes the model's parent only when nothing else owns it, so a model parented
  // elsewhere keeps its owner; otherwise Qt deletes the model together with the screen.
  if (model_ != nullptr && model_->parent() == nullptr) model_->setParent(this);
  if (!actions_.pickFile) actions_.pickFile = defaultPickFile;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(28, 22, 28, 18);
  outer->setSpacing(14);
  // Title, file line, buttons and page texts start empty because `refresh` fills them all with
  // `tr`, which lets a language change redo them in one place.
  title_ = new TextLine({}, Fonts::title(20), &VantoryColors::text, this);
  title_->setObjectName(QStringLiteral("brokerImportTitle"));
  title_->setLineHeight(1.25);
  outer->addWidget(title_);
  fileLine_ = new TextLine({}, Fonts::mono(12.5), &VantoryColors::muted, this);
  fileLine_->setObjectName(QStringLiteral("brokerImportFile"));
  outer->addWidget(fileLine_);
  steps_ = new StepBar(BrokerImportViewModel::stepLabels(), this);
  steps_->setObjectName(QStringLiteral("brokerImportSteps"));
  outer->addWidget(steps_);

  // The order here is file, columns, instruments, portfolio, summary; `refresh` shows page
  // `stepIndex()`, so inserting a page elsewhere would show the wrong one.
  pages_ = new QStackedWidget(this);
  filePage_ = buildFilePage();
  pages_->addWidget(scrolled(filePage_));
  auto* columnsPage = new QWidget();
  columns_ = new ColumnMappingView(model_, columnsPage);
  (new QVBoxLayout(columnsPage))->addWidget(columns_);
  columnsPage->layout()->setContentsMargins(0, 0, 8, 0);
  pages_->addWidget(scrolled(columnsPage));
  auto* instrumentsPage = new QWidget();
  instruments_ = new InstrumentPickList(model_, instrumentsPage);
  (new QVBoxLayout(instrumentsPage))->addWidget(instruments_);
  instrumentsPage->layout()->setContentsMargins(0, 0, 8, 0);
  pages_->addWidget(scrolled(instrumentsPage));
  portfolioPage_ = buildPortfolioPage();
  pages_->addWidget(scrolled(portfolioPage_));
  auto* summaryPage = new QWidget();
  summary_ = new ImportSummaryView(model_, summaryPage);
  (new QVBoxLayout(summaryPage))->addWidget(summary_);
  summaryPage->layout()->setContentsMargins(0, 0, 8, 0);
  pages_->addWidget(scrolled(summaryPage));
  outer->addWidget(pages_, 1);

  outer->addWidget(new Rule(this));
  auto* foot = new QHBoxLayout();
  foot->setSpacing(10);
  back_ = new PcButton({}, PcButton::Look::outlined, this);
  back_->setObjectName(QStringLiteral("brokerImportBack"));
  connect(back_, &QPushButton::clicked, this, [this] {
    if (model_ != nullptr) model_->back();
  });
  foot->addWidget(back_);
  foot->addStretch(1);
  close_ = new PcButton({}, PcButton::Look::plain, this);
  close_->setObjectName(QStringLiteral("brokerImportClose"));
  connect(close_, &QPushButton::clicked, this, [this] {
    if (actions_.close) actions_.close();
  });
  foot->addWidget(close_);
  another_ = new PcButton({}, PcButton::Look::outlined, this);
  another_->setObjectName(QStringLiteral("brokerImportAnother"));
  // Restarting and opening the dialog at once takes the user straight to a new file; cancelling
  // the dialog leaves the model wherever `restart` put it.
  connect(another_, &QPushButton::clicked, this, [this] {
    if (model_ == nullptr) return;
    model_->restart();
    chooseFile();
  });
  foot->addWidget(another_);
  primary_ = new PcButton({}, PcButton::Look::filled, this);
  primary_->setObjectName(QStringLiteral("brokerImportPrimary"));
  connect(primary_, &QPushButton::clicked, this, &BrokerImportScreen::runPrimary);
  foot->addWidget(primary_);
  outer->addLayout(foot);

  // Keyboard: the main action and the way back from anywhere in the page.
  auto* run = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  // The shortcut fires only while focus is inside this screen, so other screens that use the same
  // keys are not triggered.
  run->setContext(Qt::WidgetWithChildrenShortcut);
  connect(run, &QShortcut::activated, this, [this] {
    // The button's own enabled and visible state is checked, so the keyboard can never start what
    // the button cannot.
    if (primary_->isEnabled() && primary_->isVisible()) runPrimary();
  });
  auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
  back->setContext(Qt::WidgetWithChildrenShortcut);
  connect(back, &QShortcut::activated, this, [this] {
    // Clicking the button sends the press through the same `clicked` connection as the mouse.
    if (back_->isEnabled() && back_->isVisible()) back_->click();
  });

  if (model_ != nullptr) {
    connect(model_, &BrokerImportViewModel::changed, this, &BrokerImportScreen::refresh);
    connect(model_, &BrokerImportViewModel::progressed, this, &BrokerImportScreen::showProgress);
  }
  // A theme change runs the same full `refresh` as a model change.
  connect(&Theme::instance(), &Theme::changed, this, &BrokerImportScreen::refresh);
  // The first refresh fills every text and picks the page for the model's current step.
  refresh();
}

// The file page holds the intro, a failure text, and a progress text with its bar; the last two
// show only while reading, and the stretch keeps everything at the top.
QWidget* BrokerImportScreen::buildFilePage() {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 6, 8, 0);
  column->setSpacing(14);
  fileIntro_ = new TextBlock({}, Fonts::body(14), &VantoryColors::text, page);
  fileIntro_->setObjectName(QStringLiteral("fileIntro"));
  column->addWidget(fileIntro_);
  fileFailure_ = new TextBlock({}, Fonts::body(13.5, QFont::Medium), &VantoryColors::loss, page);
  fileFailure_->setObjectName(QStringLiteral("fileFailure"));
  column->addWidget(fileFailure_);
  fileProgressText_ = new TextBlock({}, Fonts::body(13), &VantoryColors::muted, page);
  fileProgressText_->setObjectName(QStringLiteral("fileProgressText"));
  column->addWidget(fileProgressText_);
  fileProgress_ = new ProgressLine(page);
  fileProgress_->setObjectName(QStringLiteral("fileProgress"));
  column->addWidget(fileProgress_);
  column->addStretch(1);
  return page;
}

QWidget* BrokerImportScreen::buildPortfolioPage() {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 6, 8, 0);
  column->setSpacing(12);
  portfolioIntro_ = new TextBlock({}, Fonts::body(14), &VantoryColors::text, page);
  portfolioIntro_->setObjectName(QStringLiteral("portfolioIntro"));
  column->addWidget(portfolioIntro_);
  // Both labels start empty and are set on every refresh. The choice goes to the model, and the
  // control then shows it again from the model's `perAccount` in `refreshPortfolio`.
  portfolioMode_ = new Segmented({kOne, kPerAccount}, {QString(), QString()}, kOne, page);
  portfolioMode_->setObjectName(QStringLiteral("portfolioMode"));
  portfolioMode_->setMaximumWidth(460);
  connect(portfolioMode_, &Segmented::changeRequested, this, [this](const QString& value) {
    if (model_ != nullptr) model_->setPerAccount(value == kPerAccount);
  });
  column->addWidget(portfolioMode_);
  portfolioCaption_ = new TextLine({}, Fonts::body(11.5), &VantoryColors::muted, page);
  column->addWidget(portfolioCaption_);
  portfolioName_ = new QComboBox(page);
  portfolioName_->setObjectName(QStringLiteral("portfolioName"));
  portfolioName_->setEditable(true);
  // Typed names are not added to the list, so the list always holds exactly what the model calls
  // its live portfolios; the typed text reaches the model through `currentTextChanged`.
  portfolioName_->setInsertPolicy(QComboBox::NoInsert);
  portfolioName_->setMaximumWidth(460);
  // Every keystroke and every list pick updates the model's name. `refreshPortfolio` blocks this
  // signal while it fills the box so that its own changes do not flow back.
  connect(portfolioName_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (model_ != nullptr) model_->setPortfolioName(text);
  });
  column->addWidget(portfolioName_);
  portfolioNote_ = new TextBlock({}, Fonts::body(12.5), &VantoryColors::muted, page);
  portfolioNote_->setObjectName(QStringLiteral("portfolioNote"));
  column->addWidget(portfolioNote_);
  accountsText_ = new TextBlock({}, Fonts::body(13), &VantoryColors::text, page);
  accountsText_->setObjectName(QStringLiteral("portfolioAccounts"));
  column->addWidget(accountsText_);
  portfolioFailure_ = new TextBlock({}, Fonts::body(13.5, QFont::Medium), &VantoryColors::loss, page);
  portfolioFailure_->setObjectName(QStringLiteral("portfolioFailure"));
  column->addWidget(portfolioFailure_);
  importProgress_ = new ProgressLine(page);
  importProgress_->setObjectName(QStringLiteral("importProgress"));
  column->addWidget(importProgress_);
  column->addStretch(1);
  return page;
}

void BrokerImportScreen::chooseFile() {
  if (model_ == nullptr) return;
  const QString path = actions_.pickFile(this);
  // An empty path means the dialog was cancelled. The task `openFile` returns is discarded: it
  // runs on its own, and reading progress arrives through `progressed` and `changed`.
  if (path.isEmpty() || model_ == nullptr) return;
  (void)model_->openFile(path);
}

// Runs the footer's main action for the current step. While reading the button is hidden, and
// while importing it is disabled, so those two steps do nothing here either.
void BrokerImportScreen::runPrimary() {
  if (model_ == nullptr) return;
  switch (model_->step()) {
    case BrokerImportStep::file:
      chooseFile();
      return;
    case BrokerImportStep::columns:
      (void)model_->confirmColumns();
      return;
    case BrokerImportStep::instruments:
      model_->continueToPortfolio();
      return;
    case BrokerImportStep::portfolio:
      (void)model_->runImport();
      return;
    case BrokerImportStep::summary:
      if (actions_.close) actions_.close();
      return;
    case BrokerImportStep::reading:
    case BrokerImportStep::importing:
      return;
  }
}

void BrokerImportScreen::refresh() {
  if (model_ == nullptr) return;
  const BrokerImportStep step = model_->step();
  title_->setText(tr("Import from broker"));
  fileLine_->setText(model_->fileName());
  fileLine_->setVisible(!model_->fileName().isEmpty());
  steps_->setLabels(BrokerImportViewModel::stepLabels());
  steps_->setCurrent(model_->stepIndex());
  // One index drives both the step bar and the page stack; this is why the reading step shares the
  // file page and the importing step shares the portfolio page.
  pages_->setCurrentIndex(model_->stepIndex());

  back_->setText(tr("Back"));
  back_->setVisible(model_->canGoBack());
  close_->setText(tr("Close"));
  close_->setVisible(step != BrokerImportStep::summary);
  another_->setText(tr("Import another file"));
  another_->setVisible(step == BrokerImportStep::summary);
  primary_->setVisible(step != BrokerImportStep::reading);
  // The button is enabled here first on every refresh, and each step below then disables it where
  // its rule requires.
  primary_->setEnabled(true);
  switch (step) {
    case BrokerImportStep::file:
    case BrokerImportStep::reading:
      primary_->setText(tr("Choose a file…"));
      refreshFile();
      break;
    case BrokerImportStep::columns:
      primary_->setText(tr("Continue"));
      primary_->setEnabled(model_->columnsComplete());
      columns_->refresh();
      break;
    case BrokerImportStep::instruments:
      primary_->setText(tr("Continue"));
      // Continuing is blocked while the instruments are still being looked up.
      primary_->setEnabled(!model_->resolving());
      instruments_->refresh();
      break;
    case BrokerImportStep::portfolio:
    case BrokerImportStep::importing:
      refreshPortfolio();
      break;
    case BrokerImportStep::summary:
      primary_->setText(tr("Done"));
      summary_->refresh();
      break;
  }
}

void BrokerImportScreen::refreshFile() {
  const bool reading = model_->step() == BrokerImportStep::reading;
  fileIntro_->setText(
      tr("Choose the file of transactions your broker exported (CSV or text). Exports from "
         "Avanza and Nordnet are recognised by their columns; for any other file you say "
         "what each column holds. Only buys and sells are imported, and a trade that is "
         "already in your log is never added twice."));
  fileFailure_->setText(model_->failure());
  // A failure from an earlier attempt stays hidden while a new file is being read, and shows again
  // if that reading leaves the model at the file step with a failure.
  fileFailure_->setVisible(!model_->failure().isEmpty() && !reading);
  fileProgress_->setVisible(reading);
  fileProgressText_->setVisible(reading);
  showProgress();
}

void BrokerImportScreen::refreshPortfolio() {
  const bool importing = model_->step() == BrokerImportStep::importing;
  // Only trades whose instrument is confirmed are counted. For example, 12 trades with 3 waiting
  // gives "Import 9 trades"; at 0 the button is disabled.
  const int importable = model_->tradeCount() - model_->unconfirmedTrades();
  primary_->setText(tr("Import %n trade(s)", nullptr, importable));
  primary_->setEnabled(!importing && model_->canImport() && importable > 0);
  back_->setEnabled(!importing);
  close_->setEnabled(!importing);
  portfolioIntro_->setText(tr("Where should the trades go? A portfolio that does not exist yet is created."));
  const std::vector<AccountTrades> accounts = model_->accounts();
  // The mode choice shows only when the file names at least one account. A single entry with an
  // empty account means no row has an account.
  const bool hasAccounts =
      accounts.size() > 1 || (accounts.size() == 1 && !accounts.front().account.isEmpty());
  portfolioMode_->setLabels({tr("One portfolio"), tr("A portfolio per account")});
  portfolioMode_->setSelected(model_->perAccount() ? kPerAccount : kOne);
  portfolioMode_->setVisible(hasAccounts);
  portfolioMode_->setEnabled(!importing);

  const bool one = !model_->perAccount();
  portfolioCaption_->setText(one ? tr("Portfolio") : tr("Trades without an account go to"));
  {
    // Without the blocker, `clear` and `setEditText` would emit `currentTextChanged` and write
    // in-between texts back to the model. The list is rebuilt only when it differs, and the edit
    // text is set only when it differs, so a refresh during typing leaves the field as it is.
    const QSignalBlocker quiet(portfolioName_);
    const QStringList names = model_->portfolioNames();
    QStringList listed;
    for (int i = 0; i < portfolioName_->count(); ++i) listed << portfolioName_->itemText(i);
    if (listed != names) {
      portfolioName_->clear();
      portfolioName_->addItems(names);
    }
    if (portfolioName_->currentText() != model_->portfolioName()) {
      portfolioName_->setEditText(model_->portfolioName());
    }
  }
  portfolioName_->setEnabled(!importing);
  // In per-account mode the name field only says where rows without an account go, so the field
  // and its caption are hidden when every row has an account.
  const bool anyWithoutAccount = std::any_of(accounts.begin(), accounts.end(),
                                             [](const AccountTrades& a) { return a.account.isEmpty(); });
  portfolioCaption_->setVisible(one || anyWithoutAccount);
  portfolioName_->setVisible(one || anyWithoutAccount);
  const QString name = model_->portfolioName().trimmed();
  // The name is trimmed first, so a name of spaces alone counts as missing. Otherwise the note
  // says whether that name is a new portfolio or an existing one.
  portfolioNote_->setText(name.isEmpty() ? tr("Give the portfolio a name.")
                          : model_->isNewPortfolio(name)
                              ? tr("A new portfolio “%1” will be created.").arg(name)
                              : tr("The trades are added to “%1”.").arg(name));
  portfolioNote_->setVisible(portfolioName_->isVisible());

  QStringList lines;
  if (!one) {
    for (const AccountTrades& a : accounts) {
      if (a.account.isEmpty()) continue;
      const QString trades = tr("%n trade(s)", nullptr, a.trades);
      // The account is used both as the label and as the portfolio name: account "ISK" with 4
      // trades reads "ISK → new portfolio “ISK” · 4 trades" when no portfolio has that name yet.
      lines << (model_->isNewPortfolio(a.account) ? tr("%1 → new portfolio “%1” · %2").arg(a.account, trades)
                                                  : tr("%1 → “%1” · %2").arg(a.account, trades));
    }
  }
  // The note about unconfirmed trades shows in both modes, whenever any trade waits.
  const int waiting = model_->unconfirmedTrades();
  if (waiting > 0) {
    lines << tr("%n trade(s) wait on instruments that are not confirmed and are not imported.", nullptr,
                waiting);
  }
  accountsText_->setText(lines.join(QLatin1Char('\n')));
  accountsText_->setVisible(!lines.isEmpty());
  portfolioFailure_->setText(model_->failure());
  portfolioFailure_->setVisible(!model_->failure().isEmpty());
  importProgress_->setVisible(importing);
  showProgress();
}

// Runs on `progressed`, which can arrive often, so it touches only the bars and their texts and
// never rebuilds the page. On the instruments step it hands the work to the pick list.
void BrokerImportScreen::showProgress() {
  if (model_ == nullptr) return;
  switch (model_->step()) {
    case BrokerImportStep::reading:
      fileProgress_->setProgress(model_->readDone(), model_->readTotal());
      // With 1572864 of 3145728 bytes read, this reads "1.5 of 3.0 MB".
      fileProgressText_->setText(tr("Reading the file… %1 of %2 MB")
                                     .arg(megabytes(model_->readDone()), megabytes(model_->readTotal())));
      break;
    case BrokerImportStep::instruments:
      instruments_->showProgress();
      break;
    case BrokerImportStep::importing:
      importProgress_->setProgress(model_->importDone(), model_->importTotal());
      break;
    case BrokerImportStep::file:
    case BrokerImportStep::columns:
    case BrokerImportStep::portfolio:
    case BrokerImportStep::summary:
      break;
  }
}

void BrokerImportScreen::changeEvent(QEvent* event) {
  // Every visible text is set with `tr` inside `refresh`, so refreshing is enough to translate the
  // whole screen; the base class still gets the event.
  if (event->type() == QEvent::LanguageChange) refresh();
  QWidget::changeEvent(event);
}

}  // namespace vantory
