/*
 * Builds the settings page as one scrolling column of section titles and setting tiles, and runs
 * what those tiles open: the currency, theme and language choosers, export, import and the message
 * sheets that report their results. Tiles are created with empty text. retranslate fills in the
 * fixed titles and then calls refresh, which fills in the values read from the SettingsViewModel.
 * refresh runs again on each model change and each import progress report. Optional tiles stay
 * null when their action is missing, so every later use of them checks for null first. Choices and
 * file work go through the model; failures come back as text shown in a sheet with one OK button.
 */
#include "ui/features/settings/views/more_screen.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QScrollArea>
#include <QStandardPaths>
#include <memory>
#include <utility>

#include "l10n/app_locale.h"
#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/hover_row.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/radio_mark.h"
#include "ui/core/kit/scroll_area.h"
#include "ui/core/kit/setting_tile.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/features/settings/view_models/settings_view_model.h"

namespace vantory {
namespace {

// Refused elements listed in the import's answer; the rest are counted.
constexpr int kRefusedShown = 200;

// Used when the app passes no pickSaveFile. It opens the system save dialog in the user's
// Documents folder with the suggested name already filled in. It returns an empty string when the
// user cancels, and exportData treats that as doing nothing.
QString defaultSaveFile(QWidget* parent, const QString& suggestedName) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QFileDialog::getSaveFileName(parent, MoreScreen::tr("Export"),
                                      folder + QLatin1Char('/') + suggestedName,
                                      MoreScreen::tr("Vantory export (*.json)"));
}

// The open-file counterpart, used when no pickOpenFile is given. It also starts in Documents and
// offers an "All files" filter as well as JSON.
QString defaultOpenFile(QWidget* parent) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QFileDialog::getOpenFileName(parent, MoreScreen::tr("Import"), folder,
                                      MoreScreen::tr("Vantory export (*.json);;All files (*)"));
}

// Made with empty text; retranslate sets the words, so they follow language changes.
TextLine* sectionTitle(QWidget* parent) {
  auto* title = new TextLine({}, Fonts::title(15), &VantoryColors::text, parent);
  title->setLineHeight(1.25);
  return title;
}

// A centred message with one OK button, over the window of `context`.
PcSheet* messageDialog(QWidget* context, const QString& name, const QString& title, const QString& text) {
  // The sheet gets a vertical layout here, and addOkButton and showImportOutcome later cast
  // dialog->layout() back to QVBoxLayout. Only sheets built by this function can be passed to
  // them.
  PcSheet* dialog = questionFrame(context, 400);
  dialog->setObjectName(name);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);
  QLabel* heading = questionTitle(title, dialog);
  heading->setObjectName(QStringLiteral("messageTitle"));
  column->addWidget(heading);
  QLabel* body = questionText(text, dialog);
  // showImportOutcome finds the body by this object name and renames it, so the name must stay in
  // step with that lookup.
  body->setObjectName(QStringLiteral("messageText"));
  column->addWidget(body);
  return dialog;
}

// Must run after everything else has been added to the dialog's column, so that the button row
// ends up last. It relies on the layout that messageDialog set.
void addOkButton(PcSheet* dialog, const QString& name) {
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* ok = new PcButton(MoreScreen::tr("OK"), PcButton::Look::plain, dialog);
  ok->setObjectName(name);
  ok->setSize(PcButton::Size::question);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  buttons->addWidget(ok);
  static_cast<QVBoxLayout*>(dialog->layout())->addLayout(buttons);
  // Focus is given to the button so the keyboard acts on OK at once.
  ok->setFocus();
}

}  // namespace

MoreScreen::MoreScreen(SettingsViewModel* model, SettingsActions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("moreScreen"));
  // Default file pickers are filled in here, so exportData and importData can always call
  // actions_.pickSaveFile and actions_.pickOpenFile without checking them.
  if (!actions_.pickSaveFile) actions_.pickSaveFile = defaultSaveFile;
  if (!actions_.pickOpenFile) actions_.pickOpenFile = defaultOpenFile;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QScrollArea* scroll = clearScrollArea(this);
  outer->addWidget(scroll);
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(28, 22, 28, 26);
  column->setSpacing(8);

  title_ = new TextLine({}, Fonts::title(20), &VantoryColors::text, page);
  title_->setObjectName(QStringLiteral("settingsTitle"));
  title_->setLineHeight(1.25);
  column->addWidget(title_);
  column->addSpacing(8);

  // 1. The account.
  if (actions_.account) account_ = addTile(column, QStringLiteral("accountTile"), actions_.account);
  if (account_ != nullptr) column->addSpacing(8);

  // 2. The preferences.
  currency_ = addTile(column, QStringLiteral("currencyTile"), [this] { chooseCurrency(); });
  if (actions_.notifications) {
    // The lambda checks the action again when the tile is clicked, not only when the tile is
    // built.
    notifications_ = addTile(column, QStringLiteral("notificationsTile"), [this] {
      if (actions_.notifications) actions_.notifications(this);
    });
  }
  theme_ = addTile(column, QStringLiteral("themeTile"), [this] { chooseTheme(); });
  language_ = addTile(column, QStringLiteral("languageTile"), [this] { chooseLanguage(); });

  // 3. The tray's options, where there is a tray.
  if (actions_.traySettings) {
    // traySettings may return null even when it is given; then no panel and no spacing are added.
    if (QWidget* tray = actions_.traySettings()) {
      column->addSpacing(8);
      auto* panel = new PcPanel();
      panel->setObjectName(QStringLiteral("traySettingsPanel"));
      panel->setPadding(16);
      panel->setBody(tray);
      column->addWidget(panel);
    }
  }

  // 4. Your data.
  dataTitle_ = sectionTitle(page);
  column->addSpacing(14);
  column->addWidget(dataTitle_);
  export_ = addTile(column, QStringLiteral("exportTile"), [this] { exportData(); });
  import_ = addTile(column, QStringLiteral("importTile"), [this] { (void)importData(); });
  if (actions_.brokerImport) {
    brokerImport_ = addTile(column, QStringLiteral("brokerImportTile"), actions_.brokerImport);
  }

  // 5. About.
  aboutTitle_ = sectionTitle(page);
  column->addSpacing(14);
  column->addWidget(aboutTitle_);
  // An empty action: this tile only shows the title and the version that refresh sets.
  about_ = addTile(column, QStringLiteral("aboutTile"), {});

  // 6. Support.
  if (actions_.tickets || actions_.reportBug) column->addSpacing(14);
  if (actions_.tickets) tickets_ = addTile(column, QStringLiteral("ticketsTile"), actions_.tickets);
  if (actions_.reportBug) reportBug_ = addTile(column, QStringLiteral("reportBugTile"), actions_.reportBug);
  column->addStretch(1);
  scroll->setWidget(page);

  // With no model the page still builds; refresh then fills only the values that need no model.
  if (model_ != nullptr) {
    connect(model_, &SettingsViewModel::changed, this, &MoreScreen::refresh);
    // Progress counts are stored before refresh, because refresh reads importDone_ and
    // importTotal_ to pick the import tile's text.
    connect(model_, &SettingsViewModel::importProgress, this, [this](qint64 done, qint64 total) {
      importDone_ = done;
      importTotal_ = total;
      refresh();
    });
  }
  // Must come after every tile exists, since retranslate and refresh write into all the tiles that
  // are not null.
  retranslate();
}

SettingTile* MoreScreen::addTile(QVBoxLayout* column, const QString& name, std::function<void()> action) {
  auto* tile = new SettingTile({}, {}, std::move(action));
  tile->setObjectName(name);
  column->addWidget(tile);
  return tile;
}

// Returns null both for tiles that were never created and for hidden ones, such as Tickets while
// ticketsReplied is false.
SettingTile* MoreScreen::tile(const QString& name) const {
  for (SettingTile* t : {account_, currency_, notifications_, theme_, language_, export_, import_,
                         brokerImport_, about_, tickets_, reportBug_}) {
    if (t != nullptr && t->objectName() == name && !t->isHidden()) return t;
  }
  return nullptr;
}

// Runs once at construction and again on each LanguageChange. It ends with refresh because the
// tile values are translated text too.
void MoreScreen::retranslate() {
  title_->setText(tr("Settings"));
  dataTitle_->setText(tr("Your data"));
  aboutTitle_->setText(tr("About"));
  if (account_ != nullptr) account_->setTitle(tr("Account"));
  currency_->setTitle(tr("Currency"));
  if (notifications_ != nullptr) notifications_->setTitle(tr("Notifications"));
  theme_->setTitle(tr("Theme"));
  language_->setTitle(tr("Language"));
  export_->setTitle(tr("Export"));
  import_->setTitle(tr("Import"));
  if (brokerImport_ != nullptr) {
    brokerImport_->setTitle(tr("Import from broker"));
    brokerImport_->setValue(tr("Add the buys and sells from your broker's CSV export"));
  }
  about_->setTitle(QStringLiteral("Vantory"));
  if (tickets_ != nullptr) {
    tickets_->setTitle(tr("Tickets"));
    tickets_->setValue(tr("Your bug reports and our answers"));
  }
  if (reportBug_ != nullptr) {
    reportBug_->setTitle(tr("Report a bug or open a ticket"));
    reportBug_->setValue(tr("Bugs, questions or anything else"));
  }
  refresh();
}

// Visibility of Tickets is recomputed on every call. Without ticketsReplied the tile is always
// shown; with it, the tile shows only while the callback returns true.
void MoreScreen::refresh() {
  if (account_ != nullptr) account_->setValue(tr("Log in, sync and your devices"));
  export_->setValue(tr("Save every record as a file you can keep or move"));
  about_->setValue(SettingsViewModel::version());
  if (tickets_ != nullptr) tickets_->setVisible(!actions_.ticketsReplied || actions_.ticketsReplied());
  // Everything below needs the model; with none, those tiles keep whatever text they had.
  if (model_ == nullptr) return;
  currency_->setValue(model_->currencyText());
  if (notifications_ != nullptr) notifications_->setValue(model_->notificationsText());
  theme_->setValue(model_->themeText());
  language_->setValue(model_->languageText());
  // Four cases. Not importing gives the idle text. With done 300 and total 1000 it shows "Reading
  // the file… 300 of 1000 records". With done equal to total it shows "Saving the records…". With
  // total still 0, before the first progress report, it shows plain "Reading the file…".
  if (!model_->importing()) {
    import_->setValue(tr("Add the records from an export file"));
  } else if (importTotal_ > 0 && importDone_ < importTotal_) {
    // Numbers are formatted for the current language with zero decimals.
    const QString locale = Language::currentName();
    import_->setValue(tr("Reading the file… %1 of %2 records")
                          .arg(formatNumber(locale, static_cast<double>(importDone_), 0),
                               formatNumber(locale, static_cast<double>(importTotal_), 0)));
  } else if (importTotal_ > 0) {
    import_->setValue(tr("Saving the records…"));
  } else {
    import_->setValue(tr("Reading the file…"));
  }
}

// The event is handled first, then passed on to QWidget.
void MoreScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

// Shown for preference setters that return a failure text. The dialog opens without blocking.
void MoreScreen::showFailure(const QString& text) {
  PcSheet* dialog = messageDialog(this, QStringLiteral("settingsFailure"), tr("Not saved"), text);
  addOkButton(dialog, QStringLiteral("settingsFailureOk"));
  dialog->open();
}

// values and labels are parallel lists: labels.at(i) names values.at(i), so labels must be at
// least as long as values. The row whose value equals current gets a checked RadioMark.
void MoreScreen::choose(const QString& title, const QString& name, const QStringList& values,
                        const QStringList& labels, const QString& current,
                        const std::function<void(const QString&)>& apply) {
  auto* content = new QWidget();
  content->setObjectName(name);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 22);
  column->setSpacing(4);
  auto* heading = new TextLine(title, Fonts::title(18), &VantoryColors::text, content);
  heading->setObjectName(QStringLiteral("chooserTitle"));
  heading->setLineHeight(1.25);
  column->addWidget(heading);
  column->addSpacing(6);
  // The rows are made before the sheet, which takes its height from them.
  auto sheet = std::make_shared<QPointer<PcSheet>>();
  for (int i = 0; i < values.size(); ++i) {
    const QString value = values.at(i);
    auto* row = new HoverRow([sheet, apply, value] {
      // The sheet closes first: applying may rebuild what lies beneath it.
      if (*sheet != nullptr) (*sheet)->close();
      apply(value);
    });
    // Row names take the form "choice:" plus the value. The language chooser's follow-system row,
    // whose value is empty, becomes plain "choice:".
    row->setObjectName(QStringLiteral("choice:") + value);
    row->setAccessibleName(labels.at(i));
    row->setMinimumHeight(44);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 0, 10, 0);
    line->setSpacing(12);
    line->addWidget(new RadioMark(value == current, row), 0, Qt::AlignVCenter);
    auto* label = new TextLine(labels.at(i), Fonts::body(14), &VantoryColors::text, row);
    // Clicks pass through the label to the HoverRow underneath, so the whole row reacts.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(label, 1, Qt::AlignVCenter);
    column->addWidget(row);
  }
  *sheet = showBottomSheet(this, content, 480);
}

// Does nothing without a model. The currency codes serve as both values and labels.
void MoreScreen::chooseCurrency() {
  if (model_ == nullptr) return;
  QStringList values;
  for (const char* code : SettingsViewModel::kCurrencies) values << QString::fromLatin1(code);
  choose(tr("Currency"), QStringLiteral("currencyChooser"), values, values,
         QString::fromStdString(model_->referenceCurrency()), [this](const QString& value) {
           // model_ is a QPointer and the row may be clicked long after the chooser opened, so it
           // is checked again here.
           if (model_ == nullptr) return;
           if (auto failure = model_->setReferenceCurrency(value.toStdString())) showFailure(*failure);
         });
}

// Labels come from themeLabel, built in the same order as values so the two lists stay aligned.
void MoreScreen::chooseTheme() {
  if (model_ == nullptr) return;
  QStringList values;
  QStringList labels;
  for (const char* mode : SettingsViewModel::kThemeModes) {
    values << QString::fromLatin1(mode);
    labels << SettingsViewModel::themeLabel(values.last());
  }
  choose(tr("Theme"), QStringLiteral("themeChooser"), values, labels, model_->themeMode(),
         [this](const QString& value) {
           if (model_ == nullptr) return;
           if (auto failure = model_->setThemeMode(value)) showFailure(*failure);
         });
}

void MoreScreen::chooseLanguage() {
  if (model_ == nullptr) return;
  // Following the system is the empty code.
  QStringList values{QString()};
  QStringList labels{SettingsViewModel::followSystemLabel()};
  for (const char* code : SettingsViewModel::kLanguages) {
    values << QString::fromLatin1(code);
    labels << SettingsViewModel::languageLabel(values.last());
  }
  // The stored locale is made canonical first. If it is not one of the offered codes, the
  // follow-system row, whose value is empty, is the one marked.
  const QString current = canonicalLanguage(model_->locale());
  choose(tr("Language"), QStringLiteral("languageChooser"), values, labels,
         values.contains(current) ? current : QString(), [this](const QString& value) {
           if (model_ == nullptr) return;
           if (auto failure = model_->setLocale(value)) showFailure(*failure);
         });
}

// Three endings: a failure sheet carrying the model's error, an "incomplete" sheet when some
// records could not be read, or a short notice when all went well. An empty path from the picker
// means the user cancelled, and nothing happens.
void MoreScreen::exportData() {
  if (model_ == nullptr) return;
  const QString path = actions_.pickSaveFile(this, model_->exportFileName());
  if (path.isEmpty()) return;
  const ExportOutcome outcome = model_->exportTo(path);
  if (!outcome.saved) {
    PcSheet* dialog = messageDialog(this, QStringLiteral("exportFailure"), tr("Export"),
                                    tr("The export wasn't saved: %1").arg(outcome.error));
    addOkButton(dialog, QStringLiteral("exportFailureOk"));
    dialog->open();
    return;
  }
  if (outcome.unreadable > 0) {
    // Said outright: the file is not the whole ledger.
    PcSheet* dialog =
        messageDialog(this, QStringLiteral("exportIncomplete"), tr("Export"),
                      tr("Saved, but %n stored record(s) could not be read and are not in the file.", nullptr,
                         static_cast<int>(outcome.unreadable)));
    addOkButton(dialog, QStringLiteral("exportIncompleteOk"));
    dialog->open();
    return;
  }
  showNotice(this, tr("Export saved"), QStringLiteral("exportNotice"));
}

// A second click while the model reports an import in progress returns at once.
QCoro::Task<void> MoreScreen::importData() {
  if (model_ == nullptr || model_->importing()) co_return;
  const QString path = actions_.pickOpenFile(this);
  // The model is checked again because it may be gone by the time the picker returns.
  if (path.isEmpty() || model_ == nullptr) co_return;
  // The await below suspends this coroutine; the QPointer shows whether the page still exists when
  // it resumes.
  QPointer<MoreScreen> self(this);
  // Counters are reset so that progress left over from an earlier import does not show while the
  // new one starts.
  importDone_ = 0;
  importTotal_ = 0;
  // The tile is disabled while the import runs and enabled again only if the page survived the
  // await.
  import_->setEnabled(false);
  const ImportOutcome outcome = co_await model_->importFrom(path);
  if (self == nullptr) co_return;
  import_->setEnabled(true);
  refresh();
  showImportOutcome(outcome);
}

// The summary text comes from the model. The list of refused elements is added only when the
// import finished as done and some errors came back.
void MoreScreen::showImportOutcome(const ImportOutcome& outcome) {
  PcSheet* dialog = messageDialog(this, QStringLiteral("importDialog"), tr("Import"),
                                  SettingsViewModel::importSummary(outcome));
  dialog->findChild<QLabel*>(QStringLiteral("messageText"))->setObjectName(QStringLiteral("importSummary"));
  const auto& errors = outcome.result.errors;
  if (outcome.status == ImportStatus::done && !errors.empty()) {
    QStringList lines;
    // Shows at most kRefusedShown entries. For example, 250 errors give 200 bullet lines and then
    // "… and 50 more".
    for (std::size_t i = 0; i < errors.size() && i < static_cast<std::size_t>(kRefusedShown); ++i)
      lines << QStringLiteral("• ") + QString::fromStdString(errors[i]);
    if (errors.size() > static_cast<std::size_t>(kRefusedShown)) {
      lines << tr("… and %n more", nullptr, static_cast<int>(errors.size()) - kRefusedShown);
    }
    auto* refused = new QLabel(lines.join(QLatin1Char('\n')));
    refused->setObjectName(QStringLiteral("importRefused"));
    refused->setWordWrap(true);
    refused->setTextInteractionFlags(Qt::TextSelectableByMouse);
    refused->setFont(Fonts::body(12.5));
    refused->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(vantoryColors().muted)));
    QScrollArea* scroll = clearScrollArea(dialog);
    scroll->setWidget(refused);
    // The list scrolls inside a box at most 220 pixels tall, so a long list cannot stretch the
    // sheet.
    scroll->setMaximumHeight(220);
    scroll->setMinimumWidth(440);
    static_cast<QVBoxLayout*>(dialog->layout())->addWidget(scroll);
  }
  addOkButton(dialog, QStringLiteral("importOk"));
  dialog->open();
  // Emitted right after open(), which does not wait for the user to press OK.
  Q_EMIT importShown();
}

}  // namespace vantory
