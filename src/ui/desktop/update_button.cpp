/*
 * Offers and runs an application update. UpdateButton sits in the rail, visible only while the
 * update check has an offer. A click creates a modal UpdateDialog that deletes itself on close.
 * The dialog moves through idle, downloading and failed: startUpdate enters downloading and
 * launches the runUpdater coroutine, whose progress callback drives the bar, and an exception
 * moves it to failed. refresh derives every label's text and visibility from the state and the
 * check, so setState, retranslate and the check's changed signal all end in it.
 */
#include "ui/desktop/update_button.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "data/logging.h"
#include "data/services/update_check.h"
#include "data/services/updater.h"
#include "ui/core/colors.h"
#include "ui/core/icons.h"
#include "ui/core/kit/button.h"
#include "ui/desktop/desktop_rail.h"

namespace vantory {
namespace {

// The bar counts in thousandths, so 0.4567 of the download shows as 457 after the +0.5 rounding.
constexpr int kBarSteps = 1000;

// With no check or no version, the titles read with an empty version slot.
QString offeredVersion(const UpdateCheck* check) {
  return check != nullptr && check->version() ? *check->version() : QString();
}

}  // namespace

UpdateDialog::UpdateDialog(UpdateCheck* check, Updater* updater, QWidget* parent)
    : QDialog(parent),
      check_(check),
      updater_(updater),
      title_(new QLabel(this)),
      notesHeading_(new QLabel(this)),
      notes_(new QLabel(this)),
      downloading_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      failure_(new QLabel(this)),
      browser_(new PcButton(QString(), PcButton::Look::outlined, this)),
      later_(new PcButton(QString(), PcButton::Look::plain, this)),
      update_(new PcButton(QString(), PcButton::Look::filled, this)) {
  setObjectName(QStringLiteral("updateDialog"));
  setMinimumWidth(400);
  title_->setObjectName(QStringLiteral("updateTitle"));
  QFont bold = title_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  title_->setFont(bold);
  notesHeading_->setObjectName(QStringLiteral("updateNotesHeading"));
  QFont heading = notesHeading_->font();
  heading.setBold(true);
  notesHeading_->setFont(heading);
  notes_->setObjectName(QStringLiteral("updateNotes"));
  notes_->setWordWrap(true);
  // Plain text keeps the notes from being interpreted as markup.
  notes_->setTextFormat(Qt::PlainText);
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  downloading_->setObjectName(QStringLiteral("updateDownloading"));
  bar_->setObjectName(QStringLiteral("updateProgress"));
  bar_->setRange(0, kBarSteps);
  bar_->setTextVisible(false);
  failure_->setObjectName(QStringLiteral("updateFailure"));
  failure_->setWordWrap(true);
  browser_->setObjectName(QStringLiteral("updateBrowser"));
  later_->setObjectName(QStringLiteral("updateLater"));
  update_->setObjectName(QStringLiteral("updateNow"));
  // Enter triggers "Update now".
  update_->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(10);
  layout->addWidget(title_);
  layout->addWidget(notesHeading_);
  layout->addWidget(notes_);
  layout->addWidget(downloading_);
  layout->addWidget(bar_);
  layout->addWidget(failure_);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(browser_);
  buttons->addStretch(1);
  buttons->addWidget(later_);
  buttons->addWidget(update_);
  layout->addLayout(buttons);

  // "Later" goes through reject, which ignores it while downloading.
  connect(later_, &QPushButton::clicked, this, &QDialog::reject);
  connect(update_, &QPushButton::clicked, this, &UpdateDialog::startUpdate);
  connect(browser_, &QPushButton::clicked, this, [this] {
    // Without a URL the button does nothing. A failure to open a browser is only logged.
    if (check_ == nullptr || !check_->url()) return;
    if (!QDesktopServices::openUrl(QUrl(*check_->url()))) {
      qCWarning(lcUpdates) << "update: no browser could open" << *check_->url();
    }
  });
  // A changed offer updates the title and notes while the dialog is open.
  if (check_ != nullptr) connect(check_, &UpdateCheck::changed, this, &UpdateDialog::refresh);
  retranslate();
  restyle();
  refresh();
}

void UpdateDialog::startUpdate() {
  // Clicks during a download do not start a second run.
  if (state_ == State::downloading) return;
  // The reset happens before setState, so its refresh shows the bar at zero. The returned task is
  // discarded, and the coroutine runs on by itself.
  progress_ = 0.0;
  setState(State::downloading);
  (void)runUpdater();
}

QCoro::Task<void> UpdateDialog::runUpdater() {
  // The dialog may be destroyed while the coroutine is suspended, so every later access goes
  // through this guarded pointer.
  QPointer<UpdateDialog> self(this);
  bool failed = false;
  try {
    // A missing updater or check takes the same path as a failed download and ends in the failed
    // state.
    if (updater_ == nullptr || check_ == nullptr) throw UpdateFailed("no updater");
    // The call and its temporaries stay out of the co_await expression: GCC 12 destroys such
    // temporaries twice, which here would release the guard pointer twice.
    const Updater::Progress progress = [self](double fraction) {
      // Reports that arrive after the dialog is gone are dropped.
      if (self == nullptr) return;
      self->progress_ = fraction;
      // Each report moves the bar directly, without a full refresh.
      self->bar_->setValue(static_cast<int>(fraction * kBarSteps + 0.5));
    };
    QCoro::Task<void> run = updater_->run(*check_, progress);
    co_await std::move(run);
  } catch (const std::exception& e) {
    qCWarning(lcUpdates) << "update:" << e.what();
    failed = true;
  }
  // A successful run has ended the application; the dialog stays as it is until it closes.
  if (self == nullptr || !failed) co_return;
  self->setState(State::failed);
}

void UpdateDialog::reject() {
  // The download is not abandoned half-way; its end (or failure) decides.
  if (state_ == State::downloading) return;
  QDialog::reject();
}

void UpdateDialog::setState(State state) {
  state_ = state;
  refresh();
  // The signal fires after refresh, so listeners see the widgets already matching the new state.
  Q_EMIT stateChanged();
}

void UpdateDialog::refresh() {
  const QString version = offeredVersion(check_);
  const QString title = tr("Vantory %1 is available").arg(version);
  setWindowTitle(title);
  title_->setText(title);
  const QString notes = check_ != nullptr ? check_->notes() : QString();
  notesHeading_->setVisible(!notes.isEmpty());
  notes_->setVisible(!notes.isEmpty());
  notes_->setText(notes);
  const bool downloading = state_ == State::downloading;
  downloading_->setVisible(downloading);
  bar_->setVisible(downloading);
  // The bar also follows progress_ here, so entering downloading after a reset shows 0.
  bar_->setValue(static_cast<int>(progress_ * kBarSteps + 0.5));
  failure_->setVisible(state_ == State::failed);
  browser_->setVisible(state_ == State::failed);
  later_->setVisible(!downloading);
  update_->setVisible(!downloading);
  // In failed, the same button restarts the update as "Try again", with "Later" still beside it.
  update_->setText(state_ == State::failed ? tr("Try again") : tr("Update now"));
}

void UpdateDialog::retranslate() {
  notesHeading_->setText(tr("What's new"));
  downloading_->setText(tr("Downloading the update…"));
  failure_->setText(tr("The download failed. Try again, or download it in the browser."));
  browser_->setText(tr("Download in browser"));
  later_->setText(tr("Later"));
  // The title and update-button texts are set in refresh, so a language change needs it too.
  refresh();
}

void UpdateDialog::restyle() {
  // Only the failure text carries a palette colour of its own, so only it is restyled.
  failure_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(vantoryColors().loss)));
}

void UpdateDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  if (event->type() == QEvent::ApplicationPaletteChange) restyle();
  QDialog::changeEvent(event);
}

UpdateButton::UpdateButton(UpdateCheck* check, Updater* updater, QWidget* parent)
    : QToolButton(parent), check_(check), updater_(updater) {
  setObjectName(QStringLiteral("updateButton"));
  setFixedSize(DesktopRail::kButton, DesktopRail::kButton);
  setIconSize(QSize(DesktopRail::kIcon, DesktopRail::kIcon));
  setCursor(Qt::PointingHandCursor);
  setAutoRaise(true);
  connect(this, &QToolButton::clicked, this, &UpdateButton::openDialog);
  if (check_ != nullptr) connect(check_, &UpdateCheck::changed, this, &UpdateButton::refresh);
  restyle();
  refresh();
}

void UpdateButton::refresh() {
  // Without an offer, the button is hidden and its tooltip and accessible name are cleared.
  const bool offered = check_ != nullptr && check_->hasOffer();
  setVisible(offered);
  const QString tip = tr("Vantory %1 is available").arg(offeredVersion(check_));
  setToolTip(offered ? tip : QString());
  setAccessibleName(offered ? tip : QString());
}

void UpdateButton::restyle() {
  setIcon(vantory::icon(IconName::update, vantoryColors().text, DesktopRail::kIcon));
  update();
}

void UpdateButton::openDialog() {
  if (check_ == nullptr || !check_->hasOffer()) return;
  // At most one dialog exists at a time. WA_DeleteOnClose plus the guarded pointer clear dialog_
  // once it closes, so the next click builds a fresh idle dialog.
  if (dialog_ == nullptr) {
    dialog_ = new UpdateDialog(check_, updater_, window());
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setModal(true);
  }
  dialog_->open();
  // An already open dialog is brought to the front instead of being duplicated.
  dialog_->raise();
}

void UpdateButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  // The dot that tells an offer waits, at the icon's top right.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(vantoryColors().accent);
  // The dot's centre is the icon's top-right corner, moved 1 px inward on each axis.
  const QPointF centre(width() / 2.0 + DesktopRail::kIcon / 2.0 - 1,
                       height() / 2.0 - DesktopRail::kIcon / 2.0 + 1);
  painter.drawEllipse(centre, 3.5, 3.5);
}

void UpdateButton::changeEvent(QEvent* event) {
  // Language changes redo the tooltip text. Palette changes repaint the icon in the new text
  // colour.
  if (event->type() == QEvent::LanguageChange) refresh();
  if (event->type() == QEvent::ApplicationPaletteChange) restyle();
  QToolButton::changeEvent(event);
}

}  // namespace vantory
