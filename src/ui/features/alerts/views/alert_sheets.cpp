/*
 * Builds the bottom sheets for price alerts, reminders and notification settings, plus the entry
 * points that open them. Each sheet owns a view model created in its constructor. User input goes
 * straight into that model, and the sheet's refresh copies the model's state back into the
 * widgets. Alert and settings sheets refresh on the model's changed signal, while the reminder
 * sheet refreshes by hand after its own edits. A successful save emits saved, which the entry
 * point turns into closing the frame, a notice and a one-time notification request.
 */
#include "ui/features/alerts/views/alert_sheets.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "data/services/notifier.h"
#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/icons.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/choice_chip.h"
#include "ui/core/kit/date_picker.h"
#include "ui/core/kit/field.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/switch.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/kit/time_field.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"

namespace vantory {
namespace {

// All sheet strings share the "vantory::AlertSheets" context, matching the QT_TRANSLATE_NOOP
// markers used below.
QString sheetText(const char* source) {
  return QCoreApplication::translate("vantory::AlertSheets", source);
}

// Lays out a sheet's column on `sheet` with fixed 22 px margins and puts the title first. Callers
// append their own rows after it.
QVBoxLayout* alertSheetColumn(QWidget* sheet, const QString& title) {
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(12);
  auto* heading =
      new TextLine(title, PcText::title(vantoryColors().text, 20).font, &VantoryColors::text, sheet);
  heading->setObjectName(QStringLiteral("sheetTitle"));
  column->addWidget(heading);
  return column;
}

// Running text that wraps, in a colour of the theme in force when the sheet opens.
QLabel* sheetParagraph(const QString& text, QColor VantoryColors::*role, double size, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setFont(Fonts::body(size));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(vantoryColors().*role)));
  return label;
}

// A row of chips of which one is selected.
template <class Key>
QHBoxLayout* alertChipRow(std::vector<std::pair<Key, ChoiceChip*>>& chips,
                          const std::vector<std::pair<Key, QString>>& options, QWidget* parent,
                          const std::function<void(Key)>& chosen) {
  // The chips are checkable but not in an exclusive group, so clicking one only toggles that chip.
  // The caller's refresh must call selectAlertChip to make the model's choice the only checked
  // chip.
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  for (const auto& [key, label] : options) {
    auto* chip = new ChoiceChip(label, parent);
    chip->setCheckable(true);
    // Chips are appended in the order of `options`, so callers can index `chips` by option
    // position.
    chips.emplace_back(key, chip);
    row->addWidget(chip);
    // The init-capture copies the key into each lambda, so every chip reports its own key. Using
    // `parent` as the context object ends the connection when the parent is destroyed.
    QObject::connect(chip, &QPushButton::clicked, parent, [chosen, key = key] { chosen(key); });
  }
  row->addStretch(1);
  return row;
}

template <class Key>
void selectAlertChip(const std::vector<std::pair<Key, ChoiceChip*>>& chips, const Key& selected) {
  // Checks the matching chip and unchecks all others. If no key matches, every chip ends up
  // unchecked.
  for (const auto& [key, chip] : chips) chip->setChecked(key == selected);
}

template <class Key>
ChoiceChip* alertChipFor(const std::vector<std::pair<Key, ChoiceChip*>>& chips, const Key& wanted) {
  for (const auto& [key, chip] : chips) {
    if (key == wanted) return chip;
  }
  return nullptr;
}

// Starts empty and hidden. showSheetError shows it only while there is text.
QLabel* sheetErrorLabel(QWidget* parent) {
  QLabel* label = sheetParagraph(QString(), &VantoryColors::loss, 12.5, parent);
  label->setObjectName(QStringLiteral("sheetError"));
  label->hide();
  return label;
}

void showSheetError(QLabel* label, const QString& text) {
  label->setText(text);
  // An empty message hides the label, so clearing the model's error also removes the gap it took.
  label->setVisible(!text.isEmpty());
}

QString alertSymbolFor(const WatchlistViewModel* watch, const std::string& ticker) {
  // Without a watchlist model there is no lookup, so the ticker's display form is used instead.
  return qs(watch != nullptr ? watch->symbolOf(ticker) : displaySymbol(ticker));
}

// A switch with its title and explanation to the left.
QWidget* settingSwitchRow(const QString& title, const QString& subtitle, PcSwitch* toggle, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(
      new TextLine(title, PcText::body(14, std::nullopt, QFont::DemiBold).font, &VantoryColors::text, row));
  // An empty subtitle adds no second line, so the title sits alone beside the switch.
  if (!subtitle.isEmpty()) texts->addWidget(sheetParagraph(subtitle, &VantoryColors::muted, 12.5, row));
  line->addLayout(texts, 1);
  line->addWidget(toggle, 0, Qt::AlignVCenter);
  // The switch takes the row's title as its accessible name, since the visible text is a separate
  // widget.
  toggle->setAccessibleName(title);
  return row;
}

// Closes the sheet, tells the user, then asks for notifications once.
void afterAlertSave(PcSheet* frame, const QString& notice, const NotificationAccess& access) {
  // The parent is read before accept, and held in a QPointer, so the notice is shown only if that
  // window still exists after the sheet closes.
  QPointer<QWidget> host = frame->parentWidget();
  frame->accept();
  if (host) showNotice(host, notice);
  // askNotificationsOnce returns a callable, which is invoked at once here.
  askNotificationsOnce(access)();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ChoiceRow

ChoiceRow::ChoiceRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), subtitle_(subtitle) {
  // The title is both the button text and the heading below. The heading is what gets drawn,
  // because paintEvent paints only the frame.
  setText(title);
  setCursor(Qt::PointingHandCursor);
  // WA_Hover makes the widget repaint on enter and leave, which paintEvent needs to switch the
  // underMouse fill.
  setAttribute(Qt::WA_Hover);
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Long explanations wrap rather than being cut.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 9, 14, 10);
  column->setSpacing(2);
  auto* heading = new TextLine(title, Fonts::body(14, QFont::DemiBold), &VantoryColors::text, this);
  // The child labels ignore the mouse so that presses and clicks on the text reach the button
  // itself.
  heading->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(heading);
  if (!subtitle.isEmpty()) {
    QLabel* explanation = sheetParagraph(subtitle, &VantoryColors::muted, 12.5, this);
    explanation->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(explanation);
  }
}

void ChoiceRow::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so the 1 px pen falls on pixel centres and the whole border stays inside
  // rect().
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Focus shows as an accent border and hover as a soft accent fill. Otherwise the row uses the
  // border and surface colours.
  painter.setPen(QPen(hasFocus() ? c.accent : c.border, 1));
  painter.setBrush(underMouse() ? c.accentSoft : c.surface);
  painter.drawRoundedRect(box, 10, 10);
}

// ---------------------------------------------------------------------------------------------
// The chooser

AlertChoiceSheet::AlertChoiceSheet(const QString& symbol, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("alertChoiceSheet"));
  // The symbol serves as the chooser's title.
  QVBoxLayout* column = alertSheetColumn(this, symbol);
  column->addWidget(sheetParagraph(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "What do you want?")),
                                   &VantoryColors::muted, 13, this));
  price_ = new ChoiceRow(
      sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Price alert")),
      sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets",
                                  "Tell me when it goes above or below a price, or moves a lot in a day")),
      this);
  price_->setObjectName(QStringLiteral("choosePriceAlert"));
  reminder_ =
      new ChoiceRow(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Reminder")),
                    sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets",
                                                "Remind me about %1 at a date and time, once or repeating"))
                        .arg(symbol),
                    this);
  reminder_->setObjectName(QStringLiteral("chooseReminder"));
  column->addWidget(price_);
  column->addWidget(reminder_);
  column->addStretch(1);
}

// ---------------------------------------------------------------------------------------------
// New alert

AlertSheet::AlertSheet(WatchlistViewModel* watch, std::optional<std::string> ticker, QWidget* parent)
    : QWidget(parent), model_(new AlertSheetModel(*watch, this)) {
  setObjectName(QStringLiteral("alertSheet"));
  QVBoxLayout* column =
      alertSheetColumn(this, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "New alert")));

  // Opened for a stock the search is not needed (unless the stock cannot be found); otherwise it
  // stays, so a pick can be changed.
  search_ = new PcTextField(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Search by name or ticker")),
                            false, false, this);
  search_->setObjectName(QStringLiteral("alertSearch"));
  search_->addAction(icon(IconName::search, vantoryColors().muted, 16), QLineEdit::LeadingPosition);
  // The search is shown only when no ticker was given. The openFor coroutine below reveals it if
  // the ticker cannot be picked.
  search_->setVisible(!ticker);
  column->addWidget(search_);
  connect(search_, &QLineEdit::textChanged, this,
          [this](const QString& text) { static_cast<void>(model_->setQuery(text)); });
  results_ = new QVBoxLayout();
  results_->setSpacing(6);
  column->addLayout(results_);

  preview_ = new TextLine(QString(), PcText::body(14, std::nullopt, QFont::DemiBold).font,
                          &VantoryColors::text, this);
  preview_->setObjectName(QStringLiteral("alertPreview"));
  column->addWidget(preview_);

  // kinds_ receives one chip per AlertKind, in the order above.
  column->addLayout(alertChipRow<AlertKind>(
      kinds_,
      {{AlertKind::above, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Price above"))},
       {AlertKind::below, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Price below"))},
       {AlertKind::moves, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Moves a lot in a day"))}},
      this, [this](AlertKind kind) { model_->setKind(kind); }));

  movesHint_ = sheetParagraph(QString(), &VantoryColors::muted, 13, this);
  movesHint_->setObjectName(QStringLiteral("movesHint"));
  column->addWidget(movesHint_);

  priceBox_ = new QWidget(this);
  auto* priceColumn = new QVBoxLayout(priceBox_);
  priceColumn->setContentsMargins(0, 0, 0, 0);
  priceColumn->setSpacing(10);
  // The price field lives inside priceBox_, which refresh hides for the "moves" kind.
  price_ = new PcTextField(QString(), true, true, priceBox_);
  price_->setObjectName(QStringLiteral("alertPrice"));
  priceColumn->addWidget(
      new PcField(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Price")), price_, priceBox_));
  // textEdited fires only on user edits, not on setText. This keeps refresh writing the model's
  // price text back from looping into typePrice.
  connect(price_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->typePrice(text); });

  // The repeat chips are kept only as once_ and every_. Indices 0 and 1 are false and true because
  // alertChipRow preserves the option order.
  std::vector<std::pair<bool, ChoiceChip*>> repeat;
  priceColumn->addLayout(
      alertChipRow<bool>(repeat,
                         {{false, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Once"))},
                          {true, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Every time"))}},
                         priceBox_, [this](bool every) { model_->setRepeatEvery(every); }));
  once_ = repeat[0].second;
  every_ = repeat[1].second;
  every_->setObjectName(QStringLiteral("alertEveryTime"));

  // The interval chips sit inside priceBox_ and are shown only while "Every time" is on.
  intervalBox_ = new QWidget(priceBox_);
  auto* intervalColumn = new QVBoxLayout(intervalBox_);
  intervalColumn->setContentsMargins(0, 0, 0, 0);
  intervalColumn->setSpacing(8);
  // Each interval chip is keyed by its minute count, so intervalChip(minutes) returns nullptr for
  // any other value.
  intervalColumn->addLayout(alertChipRow<int>(
      intervals_,
      {{AlertSheetModel::kHour, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Once an hour"))},
       {AlertSheetModel::kDay, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Once a day"))},
       {AlertSheetModel::kWeek, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Once a week"))}},
      intervalBox_, [this](int minutes) { model_->setIntervalMinutes(minutes); }));
  intervalColumn->addWidget(sheetParagraph(
      sheetText(QT_TRANSLATE_NOOP(
          "vantory::AlertSheets",
          "It goes off each time the price crosses the level again, but never more often than this.")),
      &VantoryColors::muted, 12.5, intervalBox_));
  priceColumn->addWidget(intervalBox_);
  column->addWidget(priceBox_);

  error_ = sheetErrorLabel(this);
  column->addWidget(error_);
  save_ = new PcButton(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Set alert")),
                       PcButton::Look::filled, this);
  save_->setObjectName(QStringLiteral("setAlert"));
  save_->setSize(PcButton::Size::regular);
  column->addSpacing(4);
  column->addWidget(save_);
  column->addStretch(1);

  connect(save_, &QPushButton::clicked, this, [this] {
    // The coroutine holds the sheet through a QPointer, so saved is emitted only if the sheet
    // still exists after save finishes and save reported success.
    static_cast<void>([](QPointer<AlertSheet> self) -> QCoro::Task<void> {
      const bool ok = co_await self->model_->save();
      if (self && ok) Q_EMIT self->saved();
    }(QPointer<AlertSheet>(this)));
  });
  // Connected before the first refresh, so every later model change redraws the sheet.
  connect(model_, &AlertSheetModel::changed, this, &AlertSheet::refresh);
  // Fills the widgets from the model's initial state before openFor may change it.
  refresh();
  if (ticker) {
    // The ticker is copied into the coroutine, so it outlives the constructor's argument.
    static_cast<void>([](QPointer<AlertSheet> self, std::string wanted) -> QCoro::Task<void> {
      co_await self->model_->openFor(std::move(wanted));
      // If openFor left nothing picked, the search is revealed so the user can find the stock by
      // hand.
      if (self && !self->model_->picked()) self->search_->show();
    }(QPointer<AlertSheet>(this), *ticker));
  }
}

QString AlertSheet::previewText() const {
  return preview_->text();
}

QString AlertSheet::errorText() const {
  return error_->text();
}

ChoiceChip* AlertSheet::kindChip(AlertKind kind) const {
  return alertChipFor(kinds_, kind);
}

ChoiceChip* AlertSheet::intervalChip(int minutes) const {
  return alertChipFor(intervals_, minutes);
}

void AlertSheet::refresh() {
  // Result rows come first; the rest of refresh only updates existing widgets.
  rebuildResults();
  preview_->setText(model_->preview());
  // The preview is hidden until an instrument is picked.
  preview_->setVisible(model_->picked().has_value());
  selectAlertChip(kinds_, model_->kind());
  const bool moves = model_->kind() == AlertKind::moves;
  movesHint_->setText(model_->movesHint());
  movesHint_->setVisible(moves);
  // The moves kind has no price, repeat or interval. It shows its hint instead of the price box.
  priceBox_->setVisible(!moves);
  // Writing the text only when it differs keeps the cursor and selection in place while the user
  // types.
  if (price_->text() != model_->priceText()) price_->setText(model_->priceText());
  price_->setSuffix(qs(model_->currency()));
  once_->setChecked(!model_->repeatEvery());
  every_->setChecked(model_->repeatEvery());
  intervalBox_->setVisible(model_->repeatEvery());
  selectAlertChip(intervals_, model_->intervalMinutes());
  showSheetError(error_, model_->error());
  // With a stock picked, the only refusal left is the price's.
  price_->setError(!model_->error().isEmpty() && model_->picked().has_value() && !moves);
}

void AlertSheet::rebuildResults() {
  // Old rows are detached, hidden at once and deleted later. This matters because refresh can run
  // while a row's own clicked signal is still being delivered, which happens when pick leads to
  // changed.
  for (ChoiceRow* row : resultRows_) {
    results_->removeWidget(row);
    row->hide();
    row->deleteLater();
  }
  resultRows_.clear();
  for (const Instrument& i : model_->results()) {
    const QString symbol = qs(i.symbol.empty() ? displaySymbol(i.ticker) : i.symbol);
    auto* row = new ChoiceRow(i.name.empty() ? symbol : qs(i.name), qs(listingLine(i)), this);
    // The instrument is copied into the lambda, because the model's results may be replaced before
    // the row is clicked.
    const Instrument picked = i;
    connect(row, &QAbstractButton::clicked, this,
            [this, picked] { static_cast<void>(model_->pick(picked)); });
    results_->addWidget(row);
    resultRows_.push_back(row);
  }
}

// ---------------------------------------------------------------------------------------------
// New reminder

ReminderSheet::ReminderSheet(WatchlistViewModel* watch, const QString& symbol, QWidget* parent)
    : QWidget(parent), model_(new ReminderSheetModel(*watch, watch->clock().now(), symbol, this)) {
  // The model is given the clock's current time and the symbol, which it uses for its starting
  // date, time and text.
  setObjectName(QStringLiteral("reminderSheet"));
  QVBoxLayout* column =
      alertSheetColumn(this, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "New reminder")));

  text_ = new PcTextField(QString(), false, false, this);
  text_->setObjectName(QStringLiteral("reminderText"));
  // The field's length cap matches the model's text limit, so typing cannot exceed it.
  text_->setMaxLength(ReminderSheetModel::kTextLimit);
  text_->setText(model_->text());
  column->addWidget(
      new PcField(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Remind me to")), text_, this));
  // Text and time edits update the model without a refresh, since those widgets already show the
  // new value.
  connect(text_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setText(text); });

  auto* when = new QHBoxLayout();
  when->setSpacing(10);
  date_ = new PcButton(QString(), PcButton::Look::outlined, this);
  date_->setObjectName(QStringLiteral("reminderDate"));
  time_ = new PcTimeField(model_->time(), this);
  time_->setObjectName(QStringLiteral("reminderTime"));
  when->addWidget(new PcField(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Date")), date_, this), 3);
  when->addWidget(new PcField(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Time")), time_, this), 2);
  column->addLayout(when);
  connect(date_, &QPushButton::clicked, this, [this] {
    // The picker is bounded by the model's first and last allowed dates and starts on the current
    // choice. Parenting it to the sheet ties its lifetime to the sheet.
    auto* picker =
        new DatePicker(model_->date(), ReminderSheetModel::firstDate(), ReminderSheetModel::lastDate(), this);
    picker->setObjectName(QStringLiteral("reminderDatePicker"));
    // The time stays as it is.
    connect(picker, &DatePicker::chosen, this, [this](const QDate& day) {
      model_->setDate(day);
      // Refresh is needed here, because the date button shows the model's date as text.
      refresh();
    });
    picker->open();
  });
  connect(time_, &QTimeEdit::timeChanged, this, [this](const QTime& time) { model_->setTime(time); });

  // Repeat chips are keyed by the model's repeat names, from "none" to "monthly".
  column->addLayout(alertChipRow<std::string>(
      repeats_,
      {{"none", sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Once"))},
       {"daily", sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Daily"))},
       {"weekly", sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Weekly"))},
       {"monthly", sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Monthly"))}},
      this, [this](std::string repeat) {
        model_->setRepeat(repeat);
        // This sheet does not listen to a changed signal, so each model edit that alters shown
        // state is followed by an explicit refresh.
        refresh();
      }));

  error_ = sheetErrorLabel(this);
  column->addWidget(error_);
  save_ = new PcButton(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Set reminder")),
                       PcButton::Look::filled, this);
  save_->setObjectName(QStringLiteral("setReminder"));
  save_->setSize(PcButton::Size::regular);
  column->addSpacing(4);
  column->addWidget(save_);
  column->addStretch(1);
  connect(save_, &QPushButton::clicked, this, [this] {
    // save is synchronous. Refresh runs on both outcomes, so a refusal shows its error and a
    // success clears it.
    const bool ok = model_->save();
    refresh();
    if (ok) Q_EMIT saved();
  });
  refresh();
}

ChoiceChip* ReminderSheet::repeatChip(const std::string& repeat) const {
  return alertChipFor(repeats_, repeat);
}

QString ReminderSheet::errorText() const {
  return error_->text();
}

void ReminderSheet::refresh() {
  // Only the date is shown through the yMMMd skeleton in the current language. The noon time only
  // completes the QDateTime.
  date_->setText(formatSkeleton(QDateTime(model_->date(), QTime(12, 0), Qt::LocalTime),
                                QStringLiteral("yMMMd"), Language::currentName()));
  selectAlertChip(repeats_, model_->repeat());
  showSheetError(error_, model_->error());
  // Any reminder error marks the text field.
  text_->setError(!model_->error().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Notifications

PermissionsLine::PermissionsLine(NotificationSettingsModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("notificationPermissions"));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(12, 10, 12, 10);
  line->setSpacing(10);
  auto* info = new QLabel(this);
  // The icon is rendered at the widget's device pixel ratio so it stays sharp on high-density
  // screens.
  info->setPixmap(iconPixmap(IconName::info, vantoryColors().loss, 18, devicePixelRatioF()));
  line->addWidget(info, 0, Qt::AlignTop);
  line->addWidget(sheetParagraph(sheetText(QT_TRANSLATE_NOOP(
                                     "vantory::AlertSheets",
                                     "Notifications are off for Vantory on this computer, so alerts "
                                     "can't reach you.")),
                                 &VantoryColors::text, 13, this),
                  1);
  allow_ = new PcButton(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Allow")),
                        PcButton::Look::outlined, this);
  allow_->setObjectName(QStringLiteral("allowNotifications"));
  line->addWidget(allow_, 0, Qt::AlignVCenter);
  // The rule targets the object name, so the background and rounded corners apply to this line
  // only and not to its children.
  setStyleSheet(QStringLiteral("#notificationPermissions{background:%1;border-radius:10px;}")
                    .arg(cssColor(vantoryColors().lossSoft)));
  // A plain QWidget subclass paints a stylesheet background only with WA_StyledBackground set.
  setAttribute(Qt::WA_StyledBackground);
  connect(allow_, &QPushButton::clicked, this, [this] {
    // After the request, reread hides the line if the model now reports permission.
    model_->allow();
    reread();
  });
  reread();
}

void PermissionsLine::reread() {
  // Hidden when there is no notifier, or when notifications are already permitted.
  setVisible(model_->hasNotifier() && !model_->permitted());
}

NotificationsSheet::NotificationsSheet(RecordRepository& records, LocalNotifier* notifier, QWidget* parent)
    : QWidget(parent), model_(new NotificationSettingsModel(records, notifier, this)) {
  setObjectName(QStringLiteral("notificationsSheet"));
  QVBoxLayout* column =
      alertSheetColumn(this, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Notifications")));
  // The permission line exists only with a notifier, so permissions_ stays null otherwise and
  // refresh checks for that.
  if (model_->hasNotifier()) {
    permissions_ = new PermissionsLine(model_, this);
    column->addWidget(permissions_);
  }

  insights_ = new PcSwitch(this);
  insights_->setObjectName(QStringLiteral("insightsSwitch"));
  column->addWidget(settingSwitchRow(
      sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Insights")),
      sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Now and then, a note about your portfolio")),
      insights_, this));
  // The switches use clicked, which fires only on user action. refresh's setChecked therefore does
  // not echo back into the model.
  connect(insights_, &QAbstractButton::clicked, this, [this](bool on) { model_->setInsights(on); });

  column->addWidget(
      new TextLine(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "How big a move to tell you about")),
                   PcText::body(14, std::nullopt, QFont::DemiBold).font, &VantoryColors::text, this));
  // The segment keys are the stored sensitivity values, and the labels come from sensitivityName.
  sensitivity_ =
      new Segmented({QStringLiteral("calm"), QStringLiteral("normal"), QStringLiteral("active")},
                    {sensitivityName("calm"), sensitivityName("normal"), sensitivityName("active")},
                    qs(model_->sensitivity()), this);
  sensitivity_->setObjectName(QStringLiteral("sensitivity"));
  column->addWidget(sensitivity_);
  connect(sensitivity_, &Segmented::changeRequested, this,
          [this](const QString& value) { model_->setSensitivity(value.toStdString()); });

  quiet_ = new PcSwitch(this);
  quiet_->setObjectName(QStringLiteral("quietSwitch"));
  column->addWidget(settingSwitchRow(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Quiet hours")),
                                     QString(), quiet_, this));
  connect(quiet_, &QAbstractButton::clicked, this, [this](bool on) { model_->setQuietHours(on); });

  quietTimes_ = new QWidget(this);
  auto* times = new QHBoxLayout(quietTimes_);
  times->setContentsMargins(0, 0, 0, 0);
  times->setSpacing(10);
  start_ = new PcTimeField(model_->quietStart(), quietTimes_);
  start_->setObjectName(QStringLiteral("quietStart"));
  end_ = new PcTimeField(model_->quietEnd(), quietTimes_);
  end_->setObjectName(QStringLiteral("quietEnd"));
  times->addWidget(
      new PcField(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "From")), start_, quietTimes_));
  times->addWidget(
      new PcField(sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "To")), end_, quietTimes_));
  times->addStretch(1);
  column->addWidget(quietTimes_);
  // Stored once the field is left or Enter is pressed, not at every keystroke.
  connect(start_, &QAbstractSpinBox::editingFinished, this, [this] {
    // Storing only on a real difference avoids a write when the field is left unchanged.
    if (start_->time() != model_->quietStart()) model_->setQuietStart(start_->time());
  });
  connect(end_, &QAbstractSpinBox::editingFinished, this, [this] {
    if (end_->time() != model_->quietEnd()) model_->setQuietEnd(end_->time());
  });

  error_ = sheetErrorLabel(this);
  column->addWidget(error_);
  column->addStretch(1);
  // Every model change, including errors from the setters, comes back through refresh.
  connect(model_, &NotificationSettingsModel::changed, this, &NotificationsSheet::refresh);
  refresh();
}

void NotificationsSheet::refresh() {
  insights_->setChecked(model_->insights());
  sensitivity_->setSelected(qs(model_->sensitivity()));
  const bool quiet = model_->quietHours();
  quiet_->setChecked(quiet);
  quietTimes_->setVisible(quiet);
  // A focused time field is left alone, so a refresh during editing does not overwrite what the
  // user is typing.
  if (!start_->hasFocus()) start_->setTime(model_->quietStart());
  if (!end_->hasFocus()) end_->setTime(model_->quietEnd());
  if (permissions_ != nullptr) permissions_->reread();
  showSheetError(error_, model_->error());
}

// ---------------------------------------------------------------------------------------------
// Entry points

QDialog* showNewAlertSheet(QWidget* context, WatchlistViewModel* watch, std::optional<std::string> ticker,
                           NotificationAccess access) {
  // The sheet is created without a parent and handed to showBottomSheet, which returns the frame
  // it is shown in.
  auto* sheet = new AlertSheet(watch, std::move(ticker));
  PcSheet* frame = showBottomSheet(context, sheet);
  frame->setObjectName(QStringLiteral("alertSheetFrame"));
  // The frame is the connection's context, so the handler cannot run after the frame is gone.
  QObject::connect(sheet, &AlertSheet::saved, frame, [frame, access] {
    afterAlertSave(frame, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Alert set")), access);
  });
  // isHidden reflects the constructor's explicit hide, so focus goes to the search only when no
  // ticker was given or the search was already revealed.
  if (!sheet->searchField()->isHidden()) sheet->searchField()->setFocus();
  return frame;
}

QDialog* showNewReminderSheet(QWidget* context, WatchlistViewModel* watch, std::optional<std::string> ticker,
                              NotificationAccess access) {
  // Without a ticker the symbol is empty.
  auto* sheet = new ReminderSheet(watch, ticker ? alertSymbolFor(watch, *ticker) : QString());
  PcSheet* frame = showBottomSheet(context, sheet);
  frame->setObjectName(QStringLiteral("reminderSheetFrame"));
  QObject::connect(sheet, &ReminderSheet::saved, frame, [frame, access] {
    afterAlertSave(frame, sheetText(QT_TRANSLATE_NOOP("vantory::AlertSheets", "Reminder set")), access);
  });
  sheet->textField()->setFocus();
  return frame;
}

QDialog* showAlertChoiceSheet(QWidget* context, WatchlistViewModel* watch, const std::string& ticker,
                              NotificationAccess access) {
  auto* sheet = new AlertChoiceSheet(alertSymbolFor(watch, ticker));
  // Unlike the other sheets, the chooser passes an explicit size to showBottomSheet.
  PcSheet* frame = showBottomSheet(context, sheet, 460);
  frame->setObjectName(QStringLiteral("alertChoiceFrame"));
  // The host window is held in a QPointer, so the follow-up sheet opens only while that window
  // exists.
  QPointer<QWidget> host = frame->parentWidget();
  // The chooser closes first; the chosen sheet opens over the same window.
  QObject::connect(sheet->priceAlert(), &QAbstractButton::clicked, frame,
                   [frame, host, watch, ticker, access] {
                     // The chooser is accepted before the chosen sheet opens on the same host. The
                     // ticker and access are captured by value for that call.
                     frame->accept();
                     if (host) showNewAlertSheet(host, watch, ticker, access);
                   });
  QObject::connect(sheet->reminder(), &QAbstractButton::clicked, frame, [frame, host, watch, ticker, access] {
    frame->accept();
    if (host) showNewReminderSheet(host, watch, ticker, access);
  });
  return frame;
}

QDialog* showNotificationsSheet(QWidget* context, RecordRepository& records, LocalNotifier* notifier) {
  auto* sheet = new NotificationsSheet(records, notifier);
  PcSheet* frame = showBottomSheet(context, sheet);
  frame->setObjectName(QStringLiteral("notificationsSheetFrame"));
  return frame;
}

}  // namespace vantory
