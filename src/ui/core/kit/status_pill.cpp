/*
 * Paints a market-status pill: a coloured dot, then a line of text, on a fully rounded background.
 * Both constructors and both setStatus overloads bring a MarketStatus through pillState into the
 * same state and two optional times. text builds the label from these, and sizeHint, paintEvent
 * and the accessible name all read it. So every change to the state or times also refreshes the
 * accessible name and the size hint. Compact mode uses smaller padding and type and drops the
 * times.
 */
#include "ui/core/kit/status_pill.h"

#include <QEvent>
#include <QPainter>

#include "data/services/market_data.h"
#include "data/storage/clock.h"
#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"

namespace vantory {
namespace {
constexpr int kDot = 7;
constexpr int kDotGap = 6;
}  // namespace

StatusPill::StatusPill(State state, std::optional<QDateTime> closesAt, std::optional<QDateTime> opensAt,
                       bool compact, QWidget* parent)
    : QWidget(parent),
      state_(state),
      closesAt_(std::move(closesAt)),
      opensAt_(std::move(opensAt)),
      compact_(compact) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text());
}

namespace {
// Maps the data-layer state to the pill's own; closed and any value not listed both end as closed.
StatusPill::State pillState(MarketState state) {
  switch (state) {
    case MarketState::open:
      return StatusPill::State::open;
    case MarketState::daily:
      return StatusPill::State::daily;
    case MarketState::closed:
      break;
  }
  return StatusPill::State::closed;
}
}  // namespace

StatusPill::StatusPill(const MarketStatus& status, bool compact, QWidget* parent)
    : StatusPill(pillState(status.state), status.closesAt, status.opensAt, compact, parent) {}

void StatusPill::setStatus(const MarketStatus& status) {
  setStatus(pillState(status.state), status.closesAt, status.opensAt);
}

void StatusPill::setStatus(State state, std::optional<QDateTime> closesAt, std::optional<QDateTime> opensAt) {
  state_ = state;
  closesAt_ = std::move(closesAt);
  opensAt_ = std::move(opensAt);
  setAccessibleName(text());
  // The text, and so the width from sizeHint, changes with the state and times, so the layout is
  // asked to query the size again.
  updateGeometry();
  update();
}

void StatusPill::setCompact(bool compact) {
  compact_ = compact;
  updateGeometry();
  update();
}

void StatusPill::setClock(const Clock* clock) {
  clock_ = clock;
  update();
}

QString StatusPill::timeText(const QDateTime& at) const {
  // An injected clock decides which day is today, compared as local dates. A time later today
  // shows only hours and minutes; any other day adds the weekday, in the current language's
  // format.
  const QDateTime now = clock_ != nullptr ? clock_->now() : QDateTime::currentDateTime();
  const QDateTime local = at.toLocalTime();
  const bool today = local.date() == now.toLocalTime().date();
  return formatSkeleton(local, today ? QStringLiteral("Hm") : QStringLiteral("E HH:mm"),
                        Language::currentName());
}

QString StatusPill::text() const {
  switch (state_) {
    case State::daily:
      return tr("Priced daily");
    case State::closed:
      // A compact pill, or one without a known time, shows only the bare word.
      if (!compact_ && opensAt_) return tr("Closed · opens %1").arg(timeText(*opensAt_));
      return tr("Closed");
    case State::open:
      if (!compact_ && closesAt_) return tr("Open · closes %1").arg(timeText(*closesAt_));
      return tr("Open");
  }
  return {};
}

QFont StatusPill::textFont() const {
  return Fonts::body(compact_ ? 10.5 : 12, QFont::Medium);
}

QSize StatusPill::sizeHint() const {
  const QFontMetrics metrics(textFont());
  const int padX = compact_ ? 8 : 10;
  // Example: compact, the width is 8 + 7 + 6 + text width + 8, so 29 px plus the text, and the
  // height is 20; full size gives 33 px plus the text, and 24.
  return {padX + kDot + kDotGap + metrics.horizontalAdvance(text()) + padX, compact_ ? 20 : 24};
}

void StatusPill::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QColor fore, back, dot;
  switch (state_) {
    case State::daily:
      fore = c.accent, back = c.accentSoft, dot = c.accent;
      break;
    case State::closed:
      fore = c.muted, back = c.raised, dot = c.faint;
      break;
    case State::open:
      fore = c.gain, back = c.gainSoft, dot = c.gain;
      break;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(back);
  // A corner radius of half the height makes the ends fully round.
  painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  const int padX = compact_ ? 8 : 10;
  const QPointF centre(padX + kDot / 2.0, height() / 2.0);
  if (state_ == State::open) {
    // The open market's dot glows softly.
    painter.setBrush(c.gainSoft);
    // The glow reaches 3 px beyond the 3.5-px dot radius.
    painter.drawEllipse(centre, kDot / 2.0 + 3, kDot / 2.0 + 3);
  }
  painter.setBrush(dot);
  painter.drawEllipse(centre, kDot / 2.0, kDot / 2.0);
  painter.setPen(fore);
  painter.setFont(textFont());
  painter.drawText(QRectF(padX + kDot + kDotGap, 0, width() - padX - kDot - kDotGap, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
}

void StatusPill::changeEvent(QEvent* event) {
  // tr() strings change with the language, so the accessible name and the width are worked out
  // again.
  if (event->type() == QEvent::LanguageChange) {
    setAccessibleName(text());
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

}  // namespace vantory
