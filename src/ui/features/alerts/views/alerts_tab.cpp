/*
 * Shows the user's price alerts and reminders as rows and acts on them through the watchlist view
 * model. AlertsTab rebuilds its whole list, including every text and colour, on model changes,
 * language and palette changes, and each time it is shown. Each AlertRowView only signals a switch
 * flip or a delete request. AlertsTab::act carries that out in a coroutine and rebuilds only when
 * the change fails. DesktopAlerts wraps the tab in a titled scroll area.
 */
#include "ui/features/alerts/views/alerts_tab.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <exception>

#include "data/logging.h"
#include "data/services/notifier.h"
#include "domain/records.h"
#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/icons.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/scroll_area.h"
#include "ui/core/kit/switch.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/features/alerts/views/alert_sheets.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"

namespace vantory {
namespace {

// Tab strings use the "vantory::AlertsTab" translation context.
QString tabText(const char* source) {
  return QCoreApplication::translate("vantory::AlertsTab", source);
}

// Price alerts show a trend icon by direction, moves show a percent icon, and reminders show a
// calendar icon, which differs when the reminder repeats.
IconName rowIcon(const AlertRow& row) {
  switch (row.type) {
    case AlertRow::Type::price:
      return row.above ? IconName::trendUp : IconName::trendDown;
    case AlertRow::Type::moves:
      return IconName::percent;
    case AlertRow::Type::reminder:
      return row.repeating ? IconName::calendarRepeat : IconName::calendar;
  }
  // Reached only for an AlertRow::Type value outside the listed cases.
  return IconName::bell;
}

QLabel* tabParagraph(const QString& text, QColor VantoryColors::*role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setFont(Fonts::body(12.5));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(vantoryColors().*role)));
  return label;
}

// Whether a notification shown now would reach the screen.
bool notificationsReachScreen(const NotificationAccess& access) {
  // False both when there is no notifier and when the notifier reports it cannot deliver.
  return access.notifier != nullptr && access.notifier->canDeliver();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// AlertRowView

AlertRowView::AlertRowView(const AlertRow& row, QWidget* parent) : QWidget(parent), row_(row) {
  // The object name lets the stylesheet at the end style this row without affecting its children.
  setObjectName(QStringLiteral("alertRow"));
  setAccessibleName(row.title);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(12, 10, 8, 10);
  line->setSpacing(12);
  auto* glyph = new QLabel(this);
  glyph->setFixedSize(32, 32);
  glyph->setAlignment(Qt::AlignCenter);
  glyph->setPixmap(iconPixmap(rowIcon(row), vantoryColors().accent, 18, devicePixelRatioF()));
  glyph->setStyleSheet(
      QStringLiteral("background:%1;border-radius:8px;").arg(cssColor(vantoryColors().accentSoft)));
  line->addWidget(glyph, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* title = new TextLine(row.title, PcText::body(14, std::nullopt, QFont::DemiBold).font,
                             &VantoryColors::text, this);
  title->setObjectName(QStringLiteral("alertRowTitle"));
  // A zero minimum width lets the title and subtitle shrink with the row instead of forcing it
  // wider. The tooltip keeps the full subtitle available.
  title->setMinimumWidth(0);
  auto* subtitle = new TextLine(row.subtitle, PcText::body(12.5).font, &VantoryColors::muted, this);
  subtitle->setObjectName(QStringLiteral("alertRowSubtitle"));
  subtitle->setMinimumWidth(0);
  subtitle->setToolTip(row.subtitle);
  texts->addWidget(title);
  texts->addWidget(subtitle);
  line->addLayout(texts, 1);

  // Only rows flagged hasSwitch get a switch, so switch_ stays unset for the others.
  if (row.hasSwitch) {
    switch_ = new PcSwitch(this);
    switch_->setChecked(row.on);
    switch_->setAccessibleName(row.title);
    line->addWidget(switch_, 0, Qt::AlignVCenter);
    // clicked fires only on user action, so the initial setChecked does not emit switched.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) { Q_EMIT switched(on); });
  }
  delete_ = new PcIconButton(IconName::trash, 30, 16,
                             tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab", "Delete")), this);
  delete_->setObjectName(QStringLiteral("alertRowDelete"));
  line->addWidget(delete_, 0, Qt::AlignVCenter);
  connect(delete_, &QAbstractButton::clicked, this, &AlertRowView::deleteRequested);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#alertRow{background:%1;border:1px solid %2;border-radius:10px;}")
                    .arg(cssColor(vantoryColors().surface), cssColor(vantoryColors().border)));
}

// ---------------------------------------------------------------------------------------------
// AlertsTab

AlertsTab::AlertsTab(WatchlistViewModel* watch, NotificationAccess access, QWidget* parent)
    : QWidget(parent), watch_(watch), access_(access) {
  setObjectName(QStringLiteral("alertsTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  newAlert_ = new PcButton(QString(), PcButton::Look::filled, this);
  newAlert_->setObjectName(QStringLiteral("newAlert"));
  newReminder_ = new PcButton(QString(), PcButton::Look::outlined, this);
  newReminder_->setObjectName(QStringLiteral("newReminder"));
  buttons->addWidget(newAlert_);
  buttons->addWidget(newReminder_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  connect(newAlert_, &QPushButton::clicked, this, [this] {
    if (watch_) showNewAlertSheet(this, watch_, std::nullopt, access_);
  });
  connect(newReminder_, &QPushButton::clicked, this, [this] {
    if (watch_) showNewReminderSheet(this, watch_, std::nullopt, access_);
  });

  delivery_ = tabParagraph(QString(), &VantoryColors::loss, this);
  delivery_->setObjectName(QStringLiteral("notificationsUnavailable"));
  column->addWidget(delivery_);

  prices_ = tabParagraph(QString(), &VantoryColors::muted, this);
  prices_->setObjectName(QStringLiteral("alertPricesUnavailable"));
  column->addWidget(prices_);

  // Two identical sections: the first becomes the alerts box and the second the reminders box.
  // Their heading texts are set in rebuild.
  for (int i = 0; i < 2; ++i) {
    auto* heading = new TextLine(QString(), PcText::keyLabel(vantoryColors().muted, 11.5).font,
                                 &VantoryColors::muted, this);
    headings_.push_back(heading);
    column->addSpacing(6);
    column->addWidget(heading);
    auto* box = new QVBoxLayout();
    box->setSpacing(8);
    column->addLayout(box);
    (i == 0 ? alertsBox_ : remindersBox_) = box;
  }
  column->addSpacing(6);
  note_ = tabParagraph(QString(), &VantoryColors::muted, this);
  note_->setObjectName(QStringLiteral("alertsNote"));
  column->addWidget(note_);
  column->addStretch(1);

  // Without a watchlist model nothing connects, and rebuild shows only the static texts.
  if (watch_) connect(watch_, &WatchlistViewModel::changed, this, &AlertsTab::rebuild);
  rebuild();
}

void AlertsTab::showEvent(QShowEvent* event) {
  // The tray may have come (or gone) since the list was built.
  rebuild();
  QWidget::showEvent(event);
}

void AlertsTab::changeEvent(QEvent* event) {
  // Texts and stylesheet colours are set in rebuild, so both language and palette changes go
  // through it.
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ApplicationPaletteChange) rebuild();
  QWidget::changeEvent(event);
}

void AlertsTab::rebuild() {
  newAlert_->setText(tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab", "New alert")));
  newReminder_->setText(tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab", "New reminder")));
  headings_[0]->setText(tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab", "Price alerts")).toUpper());
  headings_[1]->setText(tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab", "Reminders")).toUpper());
  note_->setText(
      tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab",
                                "Price alerts are checked every minute while Vantory runs, also when its "
                                "window is closed to the tray. Reminders arrive at their time.")));
  note_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(vantoryColors().muted)));
  delivery_->setText(
      tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab",
                                "Notifications can't be shown on this computer: it has neither a "
                                "notification service nor a tray. Alerts still go off and are listed "
                                "here, and reminders are kept, but nothing pops up.")));
  delivery_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(vantoryColors().loss)));
  // The warning is shown whenever notifications would not reach the screen, including when there
  // is no notifier.
  delivery_->setVisible(!notificationsReachScreen(access_));

  prices_->setText(
      tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab",
                                "Prices can't be fetched right now, so how far each alert is from its "
                                "price is not shown. Alerts are checked again once prices come back.")));
  prices_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(vantoryColors().muted)));
  // The price warning is shown only when there is a model, prices are unavailable and at least one
  // alert exists.
  prices_->setVisible(watch_ && watch_->pricesUnavailable() && !watch_->state().alerts().empty());

  // Old rows are hidden at once but deleted later, because rebuild can run from within a row's
  // signal handling.
  for (QWidget* w : built_) {
    w->hide();
    w->deleteLater();
  }
  built_.clear();
  alertRows_.clear();
  reminderRows_.clear();
  // Row views are built only with a model. The row lists above are cleared either way.
  if (!watch_) return;

  const AlertSections sections = alertSections(*watch_, Language::currentName());
  auto fill = [this](QVBoxLayout* box, const std::vector<AlertRow>& rows, std::vector<AlertRowView*>& views,
                     const QString& empty) {
    // An empty section gets a single placeholder line, tracked in built_ so the next rebuild
    // removes it.
    if (rows.empty()) {
      auto* none = new TextLine(empty, PcText::body(13).font, &VantoryColors::muted, this);
      none->setObjectName(QStringLiteral("alertsEmpty"));
      box->addWidget(none);
      built_.push_back(none);
      return;
    }
    for (const AlertRow& row : rows) {
      auto* view = new AlertRowView(row, this);
      // Each handler captures a copy of its row, so the data outlives the view that a later
      // rebuild deletes.
      connect(view, &AlertRowView::switched, this, [this, row](bool on) { act(row, false, on); });
      connect(view, &AlertRowView::deleteRequested, this, [this, row] { act(row, true, false); });
      box->addWidget(view);
      built_.push_back(view);
      views.push_back(view);
    }
  };
  fill(alertsBox_, sections.alerts, alertRows_,
       tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab", "No alerts yet.")));
  fill(remindersBox_, sections.reminders, reminderRows_,
       tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab", "No reminders yet.")));
}

void AlertsTab::act(const AlertRow& row, bool remove, bool on) {
  if (!watch_) return;
  // The tab and model are passed as QPointers, so the coroutine can tell if either is destroyed
  // while it waits.
  QPointer<AlertsTab> self(this);
  QPointer<WatchlistViewModel> watch = watch_;
  static_cast<void>([](QPointer<AlertsTab> self, QPointer<WatchlistViewModel> watch, AlertRow row,
                       bool remove, bool on) -> QCoro::Task<void> {
    if (!watch) co_return;
    QString failure;
    try {
      switch (row.type) {
        case AlertRow::Type::price:
          if (remove) {
            watch->clearAlert(row.id);
          } else {
            // A price alert's switch arms or disarms it, while delete clears it.
            watch->setArmed(row.id, on);
          }
          break;
        case AlertRow::Type::moves:
          // A move watch has no off state of its own: switching it off removes it.
          co_await watch->setMoves(row.id, false);
          break;
        case AlertRow::Type::reminder:
          // Both a reminder's switch and its delete remove it.
          watch->clearReminder(row.id);
          break;
      }
    } catch (const RecordRejected& e) {
      failure = QString::fromStdString(e.message());
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    // Nothing is shown if the tab was destroyed while the change ran.
    if (!self) co_return;
    if (!failure.isEmpty()) {
      showNotice(self, tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab", "Could not save: %1")).arg(failure));
      // The switch goes back to what is stored.
      self->rebuild();
    }
  }(self, watch, row, remove, on));
}

// ---------------------------------------------------------------------------------------------
// DesktopAlerts

DesktopAlerts::DesktopAlerts(WatchlistViewModel* watch, NotificationAccess access, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("desktopAlerts"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 24, 28, 16);
  column->setSpacing(16);
  auto* title =
      new TextLine(QString(), PcText::title(vantoryColors().text, 20).font, &VantoryColors::text, this);
  title->setObjectName(QStringLiteral("alertsTitle"));
  // The title takes a text source rather than a fixed string, so it can be translated again later.
  title->setTextSource([] { return tabText(QT_TRANSLATE_NOOP("vantory::AlertsTab", "Alerts & reminders")); });
  column->addWidget(title);
  QScrollArea* scroll = clearScrollArea(this);
  // The tab is created without a parent, and setWidget hands its ownership to the scroll area.
  tab_ = new AlertsTab(watch, access);
  scroll->setWidget(tab_);
  column->addWidget(scroll, 1);
}

}  // namespace vantory
