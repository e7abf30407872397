/*
 * Builds the sync status text, picks a glyph and a colour for each sync state, and paints them in
 * two widgets: a line widget and a rail icon. Both widgets hold a guarded pointer to the sync
 * service and call refresh on each statusChanged signal and on language or palette changes. The
 * static text, glyph, alarming and paintGlyph functions are shared, so the line and the icon show
 * the same words and shapes. In the refused state, a click on either one goes through
 * showRefusedChanges. That builds a RefusedChangesDialog from the service's refused records and
 * deletes the dialog when it closes.
 */
#include "ui/desktop/sync_status_line.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"

namespace vantory {

// A null service is never connected, so refresh hides the line and nothing shows it again.
SyncStatusLine::SyncStatusLine(SyncService* sync, QWidget* parent) : QWidget(parent), sync_(sync) {
  setObjectName(QStringLiteral("syncStatusLine"));
  if (sync_ != nullptr) connect(sync_, &SyncService::statusChanged, this, &SyncStatusLine::refresh);
  refresh();
}

// Times are formatted against `now`, not the clock, so a caller gets the same words for the same
// inputs. Only the unreachable state appends the last-contact suffix.
QString SyncStatusLine::text(const SyncStatus& status, const QDateTime& now, const QString& locale) {
  const auto when = [&](const std::optional<QDateTime>& t) { return formatWhen(t, now, locale); };
  const int pending = static_cast<int>(status.pending);
  QString lastReached;
  // The suffix is built up front for both unreachable branches. With no lastContact it stays
  // empty, and the line ends at the outage text.
  if (status.lastContact)
    lastReached = QStringLiteral(" · ") + tr("last reached %1").arg(when(status.lastContact));
  switch (status.state) {
    case SyncState::signedOut:
      return {};
    case SyncState::synced:
      return tr("✓ Synced");
    case SyncState::pending:
      // %n takes the count, so the translation can choose the singular or plural form.
      return tr("%n change(s) waiting to sync", nullptr, pending);
    case SyncState::unreachable:
      // For example, with 3 pending changes and a last contact on record, the result is "Offline
      // since X: 3 change(s) waiting · last reached Y". With none pending, it falls to the
      // retrying text below.
      if (pending > 0)
        return tr("Offline since %1: %n change(s) waiting", nullptr, pending)
                   .arg(when(status.unreachableSince)) +
               lastReached;
      return tr("Server unreachable since %1, retrying").arg(when(status.unreachableSince)) + lastReached;
    case SyncState::loginNeeded:
      return tr("Log in again to resume syncing");
    case SyncState::refused:
      return tr("%n change(s) refused by the server", nullptr, static_cast<int>(status.refused));
  }
  // Reached only for a state value outside the named enum cases.
  return {};
}

// synced and signedOut fall to the default and get no glyph. The rail icon draws a check in place
// of that.
SyncGlyph SyncStatusLine::glyph(SyncState state) {
  switch (state) {
    case SyncState::pending:
      return SyncGlyph::syncArrows;
    case SyncState::unreachable:
      return SyncGlyph::cloudOff;
    case SyncState::loginNeeded:
      return SyncGlyph::lockClock;
    case SyncState::refused:
      return SyncGlyph::errorOutline;
    default:
      return SyncGlyph::none;
  }
}

// Only loginNeeded and refused use the loss colour. Every other state is drawn muted, in both the
// line and the rail icon.
bool SyncStatusLine::alarming(SyncState state) {
  return state == SyncState::loginNeeded || state == SyncState::refused;
}

// Shapes are sized from s, the shorter side of the box, and r = 0.36·s. The painter's state is
// saved and restored, so the caller's pen, brush and hints survive.
void SyncStatusLine::paintGlyph(QPainter& painter, const QRectF& box, SyncGlyph glyph, const QColor& color) {
  if (glyph == SyncGlyph::none) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = std::min(box.width(), box.height());
  const QPointF c = box.center();
  // The stroke width follows the box: a 15 px box gives 1.5, an 18 px box gives 1.8, and boxes
  // under 12 px hit the 1.2 floor.
  QPen pen(color, std::max(1.2, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const double r = s * 0.36;
  const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
  switch (glyph) {
    case SyncGlyph::check: {
      QPainterPath p;
      p.moveTo(c + QPointF(-r * 0.8, 0));
      p.lineTo(c + QPointF(-r * 0.2, r * 0.6));
      p.lineTo(c + QPointF(r * 0.9, -r * 0.6));
      painter.drawPath(p);
      break;
    }
    case SyncGlyph::syncArrows: {
      // QPainter arcs take sixteenths of a degree. Two 150° arcs leave gaps from 0° to 30° and
      // from 180° to 210°, where the arrowheads sit.
      painter.drawArc(circle, 30 * 16, 150 * 16);
      painter.drawArc(circle, 210 * 16, 150 * 16);
      const double a = s * 0.14;
      // cos 30° ≈ 0.87 and sin 30° = 0.5 put this point at the 30° end of the first arc. y is
      // negated because screen y grows downward.
      const QPointF top(c.x() + r * 0.87, c.y() - r * 0.5);
      painter.drawLine(top, top + QPointF(-a, -a * 0.2));
      painter.drawLine(top, top + QPointF(a * 0.2, -a));
      const QPointF bottom(c.x() - r * 0.87, c.y() + r * 0.5);
      painter.drawLine(bottom, bottom + QPointF(a, a * 0.2));
      painter.drawLine(bottom, bottom + QPointF(-a * 0.2, a));
      break;
    }
    case SyncGlyph::cloudOff: {
      QPainterPath p;
      const double base = c.y() + s * 0.2;
      p.moveTo(c.x() - s * 0.3, base);
      // Unlike QPainter::drawArc, QPainterPath::arcTo takes whole degrees. Three bumps form the
      // cloud top, and closeSubpath draws the flat base.
      p.arcTo(QRectF(c.x() - s * 0.42, base - s * 0.26, s * 0.26, s * 0.26), 270, -180);
      p.arcTo(QRectF(c.x() - s * 0.2, c.y() - s * 0.32, s * 0.38, s * 0.38), 160, -150);
      p.arcTo(QRectF(c.x() + s * 0.12, base - s * 0.28, s * 0.28, s * 0.28), 90, -180);
      p.closeSubpath();
      painter.drawPath(p);
      // The strike-through runs corner to corner, inset by a tenth of s on each side.
      painter.drawLine(QPointF(box.left() + s * 0.1, box.top() + s * 0.1),
                       QPointF(box.right() - s * 0.1, box.bottom() - s * 0.1));
      break;
    }
    case SyncGlyph::lockClock: {
      const QRectF body(c.x() - s * 0.3, c.y() - s * 0.05, s * 0.6, s * 0.42);
      painter.drawRoundedRect(body, s * 0.06, s * 0.06);
      // The shackle is the upper half of an ellipse above the lock body. The two short lines
      // inside the body form clock hands.
      painter.drawArc(QRectF(c.x() - s * 0.18, c.y() - s * 0.38, s * 0.36, s * 0.5), 0, 180 * 16);
      painter.drawLine(QPointF(c.x(), body.center().y() - s * 0.08),
                       QPointF(c.x(), body.center().y() + s * 0.02));
      painter.drawLine(QPointF(c.x(), body.center().y() + s * 0.02),
                       QPointF(c.x() + s * 0.1, body.center().y() + s * 0.08));
      break;
    }
    case SyncGlyph::errorOutline: {
      painter.drawEllipse(circle);
      painter.drawLine(QPointF(c.x(), c.y() - r * 0.5), QPointF(c.x(), c.y() + r * 0.1));
      // With the round-cap pen, the single point renders as a dot below the bar.
      painter.drawPoint(QPointF(c.x(), c.y() + r * 0.5));
      break;
    }
    case SyncGlyph::none:
      break;
  }
  painter.restore();
}

// The time is read at each call, so relative times only move forward when the widget repaints or
// refreshes.
QString SyncStatusLine::currentText() const {
  if (sync_ == nullptr) return {};
  return text(sync_->status(), QDateTime::currentDateTime(), Language::currentName());
}

void SyncStatusLine::refresh() {
  // The line is visible only with a service that is not signed out. The pointing-hand cursor
  // appears only in the refused state, where a click does something.
  const bool shown = sync_ != nullptr && sync_->status().state != SyncState::signedOut;
  setVisible(shown);
  setCursor(sync_ != nullptr && sync_->status().state == SyncState::refused ? Qt::PointingHandCursor
                                                                            : Qt::ArrowCursor);
  setAccessibleName(currentText());
  // sizeHint depends on the text width, so the layout is told the hint may have changed.
  updateGeometry();
  update();
}

QSize SyncStatusLine::sizeHint() const {
  const QFontMetrics metrics(Fonts::body(kTextPx));
  // Width is the text advance plus the icon plus 8 px; height is the taller of text and icon plus
  // 4 px.
  return {metrics.horizontalAdvance(currentText()) + kIcon + 8, std::max(metrics.height(), kIcon) + 4};
}

void SyncStatusLine::paintEvent(QPaintEvent*) {
  if (sync_ == nullptr) return;
  const VantoryColors& colors = vantoryColors();
  const SyncState state = sync_->status().state;
  const QColor color = alarming(state) ? colors.loss : colors.muted;
  QPainter painter(this);
  double x = 0;
  // Without a glyph the text starts at x = 0. With one, it starts after the 15 px icon and a 6 px
  // gap, at x = 21.
  if (const SyncGlyph g = glyph(state); g != SyncGlyph::none) {
    paintGlyph(painter, QRectF(0, (height() - kIcon) / 2.0, kIcon, kIcon), g, color);
    x = kIcon + 6;
  }
  painter.setFont(Fonts::body(kTextPx));
  painter.setPen(color);
  const QRectF textBox(x, 0, width() - x, height());
  // The text is elided to the space left, so a narrow layout cuts it with an ellipsis instead of
  // clipping.
  painter.drawText(
      textBox, Qt::AlignVCenter | Qt::AlignLeft,
      painter.fontMetrics().elidedText(currentText(), Qt::ElideRight, static_cast<int>(textBox.width())));
}

void SyncStatusLine::mouseReleaseEvent(QMouseEvent* event) {
  // showRefused does nothing outside the refused state, so left clicks in other states have no
  // effect.
  if (event->button() == Qt::LeftButton) showRefused();
  QWidget::mouseReleaseEvent(event);
}

void SyncStatusLine::showRefused() {
  if (sync_ == nullptr || sync_->status().state != SyncState::refused) return;
  showRefusedChanges(*sync_, this);
}

void SyncStatusLine::changeEvent(QEvent* event) {
  // A palette change needs no new text, but refresh ends in update(), and the repaint picks up the
  // new colours.
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ApplicationPaletteChange) refresh();
  QWidget::changeEvent(event);
}

RefusedChangesDialog::RefusedChangesDialog(const std::vector<std::pair<std::string, std::string>>& refused,
                                           QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("refusedChangesDialog"));
  setWindowTitle(tr("Refused by the server"));
  auto* layout = new QVBoxLayout(this);
  auto* intro =
      new QLabel(tr("These changes stay on this computer only. The reason is shown for each."), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  // Each entry appears as a selectable bullet line showing its second string.
  for (const auto& entry : refused) {
    auto* line = new QLabel(QStringLiteral("• ") + QString::fromStdString(entry.second), this);
    line->setObjectName(QStringLiteral("refusedReason"));
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(line);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

void showRefusedChanges(SyncService& sync, QWidget* parent) {
  const auto refused = sync.refused();
  auto* dialog = new RefusedChangesDialog(refused, parent);
  // open() shows the dialog window-modal without blocking. WA_DeleteOnClose frees it once it
  // closes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

SyncRailIcon::SyncRailIcon(SyncService* sync, QWidget* parent) : QToolButton(parent), sync_(sync) {
  setObjectName(QStringLiteral("syncRailIcon"));
  setFixedSize(36, 36);
  setIconSize(QSize(18, 18));
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  if (sync_ != nullptr) connect(sync_, &SyncService::statusChanged, this, &SyncRailIcon::refresh);
  connect(this, &QToolButton::clicked, this, [this] {
    // The dialog is parented to the top-level window, not to the small button.
    if (sync_ != nullptr && sync_->status().state == SyncState::refused) showRefusedChanges(*sync_, window());
  });
  refresh();
}

void SyncRailIcon::refresh() {
  // While signed out, the icon is hidden and nothing is rendered.
  if (sync_ == nullptr || sync_->status().state == SyncState::signedOut) {
    setVisible(false);
    return;
  }
  const SyncStatus& status = sync_->status();
  const VantoryColors& colors = vantoryColors();
  const QColor color = SyncStatusLine::alarming(status.state) ? colors.loss : colors.muted;
  SyncGlyph g = SyncStatusLine::glyph(status.state);
  // synced has no glyph of its own, so the visible icon shows a check and is never blank.
  if (g == SyncGlyph::none) g = SyncGlyph::check;
  // 36×36 device pixels at ratio 2.0 make an 18×18 logical icon, matching setIconSize and the 18
  // px box painted below, so it stays sharp on dense screens.
  QPixmap pixmap(QSize(36, 36));
  pixmap.setDevicePixelRatio(2.0);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    SyncStatusLine::paintGlyph(painter, QRectF(0, 0, 18, 18), g, color);
  }
  setIcon(QIcon(pixmap));
  // The tooltip's relative times are fixed at refresh time. They only change on the next status,
  // language or palette event.
  const QString line = SyncStatusLine::text(status, QDateTime::currentDateTime(), Language::currentName());
  setToolTip(line);
  setAccessibleName(line);
  setVisible(true);
}

void SyncRailIcon::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ApplicationPaletteChange) refresh();
  QToolButton::changeEvent(event);
}

}  // namespace vantory
