/*
 * Builds the desktop section of the settings: a close-action choice and a start-at-log-in switch
 * bound to a DesktopTray, and a scheduled-checks switch bound to a ScheduledWorkService. Each
 * control passes the request to its service and then reads the state back through sync or
 * syncScheduled, so the control shows what the service reports rather than what was clicked.
 * retranslate sets every text and picks the scheduled hint from the last error and from
 * availability, so it runs after each scheduled sync and on language change. The tray rows are
 * hidden unless a tray with a shown icon exists, and the scheduled rows are hidden unless a
 * service was given.
 */
#include "ui/desktop/desktop_tray_settings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/desktop_services.h"
#include "ui/core/colors.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/switch.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/desktop/desktop_tray.h"

namespace vantory {

// The Segmented starts on "tray" with empty labels; retranslate fills in the labels before the
// constructor returns.
DesktopTraySettings::DesktopTraySettings(DesktopTray* tray, ScheduledWorkService* scheduled, QWidget* parent)
    : QWidget(parent),
      tray_(tray),
      scheduledWork_(scheduled),
      title_(
          new TextLine({}, PcText::body(15, std::nullopt, QFont::DemiBold).font, &VantoryColors::text, this)),
      caption_(new TextLine({}, PcText::body(12.5).font, &VantoryColors::muted, this)),
      closeChoice_(new Segmented({QStringLiteral("tray"), QStringLiteral("quit")}, {QString(), QString()},
                                 QStringLiteral("tray"), this)),
      autostartTitle_(new TextLine({}, PcText::body(14).font, &VantoryColors::text, this)),
      autostart_(new PcSwitch(this)),
      autostartHint_(new TextLine({}, PcText::body(12).font, &VantoryColors::muted, this)),
      scheduledTitle_(new TextLine({}, PcText::body(14).font, &VantoryColors::text, this)),
      scheduled_(new PcSwitch(this)),
      scheduledHint_(new TextLine({}, PcText::body(12).font, &VantoryColors::muted, this)) {
  setObjectName(QStringLiteral("desktopTraySettings"));
  closeChoice_->setObjectName(QStringLiteral("closeChoice"));
  autostart_->setObjectName(QStringLiteral("autostartSwitch"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(title_);
  layout->addWidget(caption_);
  layout->addWidget(closeChoice_);
  layout->addSpacing(8);
  // A switch stands at the right of its title, as in the other settings.
  auto switchRow = [this](TextLine* title, PcSwitch* toggle) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(title, 1);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
  };
  QWidget* autostartRow = switchRow(autostartTitle_, autostart_);
  QWidget* scheduledRow = switchRow(scheduledTitle_, scheduled_);
  layout->addWidget(autostartRow);
  layout->addWidget(autostartHint_);
  layout->addSpacing(8);
  layout->addWidget(scheduledRow);
  layout->addWidget(scheduledHint_);
  scheduled_->setObjectName(QStringLiteral("scheduledSwitch"));
  // Rows for what this desktop lacks are left out.
  for (QWidget* w : {static_cast<QWidget*>(caption_), static_cast<QWidget*>(closeChoice_),
                     static_cast<QWidget*>(autostartRow), static_cast<QWidget*>(autostartHint_)})
    w->setVisible(tray_ != nullptr && tray_->iconShown());
  scheduledHint_->setObjectName(QStringLiteral("scheduledHint"));
  // Only the scheduled rows depend on the service, and the "Desktop" title stays visible even when
  // every row below it is hidden.
  scheduledRow->setVisible(scheduledWork_ != nullptr);
  scheduledHint_->setVisible(scheduledWork_ != nullptr);
  retranslate();

  // The switch waits for the state to be read.
  autostart_->setEnabled(false);
  // A choice goes straight to the tray; when the tray emits changed, sync sets the segment again
  // from the stored action.
  connect(closeChoice_, &Segmented::changeRequested, this, [this](const QString& value) {
    if (tray_ != nullptr)
      tray_->setCloseAction(value == QStringLiteral("quit") ? CloseAction::quit : CloseAction::tray);
  });
  connect(autostart_, &PcSwitch::clicked, this, [this](bool on) {
    if (tray_ != nullptr) tray_->setAutostart(on);
    // Whatever was asked, the switch shows what the entry now says.
    sync();
  });
  // tray_ is a QPointer, so it becomes null if the tray is destroyed, and every use checks it; Qt
  // also drops this connection when either object goes away.
  if (tray_ != nullptr) connect(tray_, &DesktopTray::changed, this, &DesktopTraySettings::sync);
  // sync enables the autostart switch only when a tray exists, so with no tray the switch stays
  // disabled.
  sync();

  connect(scheduled_, &PcSwitch::clicked, this, [this](bool on) {
    if (scheduledWork_ == nullptr) return;
    // The result of set is kept, and a non-empty text makes retranslate show it in the loss colour
    // until the next click replaces it.
    scheduledError_ = scheduledWork_->set(on);
    syncScheduled();
  });
  // With no service this returns at once, leaving the hidden switch unset.
  syncScheduled();
}

void DesktopTraySettings::syncScheduled() {
  if (scheduledWork_ == nullptr) return;
  // An unavailable scheduler disables the switch and forces it unchecked; retranslate reads
  // isEnabled to choose the not-available hint.
  const bool available = scheduledWork_->available();
  scheduled_->setEnabled(available);
  // The switch shows what the scheduler says, whatever was asked.
  scheduled_->setChecked(available && scheduledWork_->enabled());
  // The hint depends on scheduledError_ and on the enabled state set just above, so it is rebuilt
  // here.
  retranslate();
}

void DesktopTraySettings::sync() {
  // Only the tray's controls are set here. The autostart switch is enabled on the first sync, so
  // it cannot be toggled before the stored state is shown.
  if (tray_ == nullptr) return;
  // Nothing stored yet reads as the tray.
  closeChoice_->setSelected(tray_->closeAction() == CloseAction::quit ? QStringLiteral("quit")
                                                                      : QStringLiteral("tray"));
  autostart_->setChecked(tray_->autostartEnabled());
  autostart_->setEnabled(true);
}

// Runs from the constructor, after each scheduled sync and on each language change, and reads
// every text through tr again each time.
void DesktopTraySettings::retranslate() {
  title_->setText(tr("Desktop"));
  caption_->setText(tr("When I close the window"));
  closeChoice_->setLabels({tr("Keep running in the tray"), tr("Quit Vantory")});
  autostartTitle_->setText(tr("Start at log-in"));
  // The switch carries its title too, for screen readers.
  autostart_->setText(autostartTitle_->text());
  autostart_->setAccessibleName(autostartTitle_->text());
  autostartHint_->setText(tr("Opens in the tray when you log in."));
  scheduledTitle_->setText(tr("Check alerts while Vantory is closed"));
  scheduled_->setText(scheduledTitle_->text());
  scheduled_->setAccessibleName(scheduledTitle_->text());
  // The hint has three cases in priority order: the last error from set, then a scheduler that is
  // not available, otherwise the description of the schedule.
  if (!scheduledError_.isEmpty()) {
    scheduledHint_->setColor(&VantoryColors::loss);
    scheduledHint_->setText(tr("Couldn't change the scheduled checks: %1").arg(scheduledError_));
  } else if (scheduledWork_ != nullptr && !scheduled_->isEnabled()) {
    scheduledHint_->setColor(&VantoryColors::muted);
    scheduledHint_->setText(tr("Not available here: the scheduled checks come with the installed package."));
  } else {
    scheduledHint_->setColor(&VantoryColors::muted);
    scheduledHint_->setText(tr("Alerts and reminders every 5 minutes, sync every 15."));
  }
  scheduledHint_->setToolTip(scheduledHint_->text());
}

// LanguageChange is handled before the base handler runs, so the texts follow the language now in
// force.
void DesktopTraySettings::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

}  // namespace vantory
