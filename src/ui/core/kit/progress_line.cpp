/*
 * Paints a rounded track with either a fill to done ÷ total or, while total is 0, a segment 0.3 of
 * the width that a 25 ms timer moves one of 60 steps per tick, a pass in 1.5 seconds. setProgress,
 * show and hide all pass through updateTimer, so the timer runs only while the total is unknown
 * and the bar is visible.
 */
#include "ui/core/kit/progress_line.h"

#include <QPainter>
#include <algorithm>

#include "ui/core/colors.h"

namespace vantory {
namespace {
constexpr int kSteps = 60;  // one pass of the travelling segment
constexpr int kTickMs = 25;
}  // namespace

ProgressLine::ProgressLine(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(tr("Progress"));
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    phase_ = (phase_ + 1) % kSteps;
    update();
  });
}

void ProgressLine::setProgress(qint64 done, qint64 total) {
  // Negative inputs count as 0, so a negative total also means unknown.
  done_ = std::max<qint64>(0, done);
  total_ = std::max<qint64>(0, total);
  updateTimer();
  update();
}

double ProgressLine::fraction() const {
  if (total_ <= 0) return 0;
  // 30 of 120 gives 0.25; done beyond total stays at 1.
  return std::clamp(static_cast<double>(done_) / static_cast<double>(total_), 0.0, 1.0);
}

void ProgressLine::updateTimer() {
  // The segment travels only while someone can see it.
  const bool travel = total_ <= 0 && isVisible();
  if (travel && !timer_.isActive()) timer_.start();
  if (!travel) timer_.stop();
}

void ProgressLine::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateTimer();
}

void ProgressLine::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateTimer();
}

void ProgressLine::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track(rect());
  const qreal radius = track.height() / 2;
  painter.setBrush(c.inputFill);
  painter.drawRoundedRect(track, radius, radius);
  painter.setBrush(c.accent);
  if (total_ > 0) {
    const QRectF filled(track.left(), track.top(), track.width() * fraction(), track.height());
    if (filled.width() > 0) painter.drawRoundedRect(filled, radius, radius);
    return;
  }
  const qreal segment = track.width() * 0.3;
  // The segment slides in from beyond the left end: at width 200 it is 60 wide, at phase 0 left is
  // −60 and hidden, at phase 30 it is 70, at phase 59 it is 195.7 and clipped to 4.3 pixels.
  const qreal left = (track.width() + segment) * phase_ / kSteps - segment;
  const QRectF moving = QRectF(left, track.top(), segment, track.height()).intersected(track);
  if (moving.width() > 0) painter.drawRoundedRect(moving, radius, radius);
}

}  // namespace vantory
