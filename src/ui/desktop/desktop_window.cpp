/*
 * Draws the frame of a floating window and the page that holds it over the main window.
 * DesktopWindow paints a rounded surface and masks its content to the same shape. After every
 * resize it keeps an outline widget and a close button raised above the view, and a click on the
 * close button becomes closeRequested. DialogPage dims everything behind it, paints a soft shadow
 * around the window, and centres the window with sizeFor on each resize. A click on the dimmed
 * area, Escape, or the close button each becomes dismissed.
 */
#include "ui/desktop/desktop_window.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/core/colors.h"
#include "ui/core/icons.h"
#include "ui/core/kit/shadow.h"

namespace vantory {
namespace {

// The window's outline, drawn over its content so the clipped corners stay smooth.
class Outline : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(vantoryColors().border, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1-pixel pen inside the rectangle, so the line is not blurred
    // across two pixels or cut off by the mask.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), DesktopWindow::kRadius,
                            DesktopWindow::kRadius);
  }
};

}  // namespace

// Example: a request of 900 in a 1000 by 700 main window gives min(900, 936) = 900 wide and
// min(820, 636) = 636 high. A main window narrower or lower than 64 would give a negative size,
// which is clamped to 0, and a fractional width is truncated.
QSize DesktopWindow::sizeFor(double requestedWidth, const QSize& mainSize) {
  const double width = std::min(requestedWidth, static_cast<double>(mainSize.width() - 2 * kEdge));
  const int height = std::min(kMaxHeight, mainSize.height() - 2 * kEdge);
  return {std::max(0, static_cast<int>(width)), std::max(0, height)};
}

// The view is reparented into the frame and fills it through the layout; the close button and the
// outline are children outside the layout, and resizeEvent places them.
DesktopWindow::DesktopWindow(QWidget* view, double requestedWidth, QWidget* parent)
    : QWidget(parent),
      view_(view),
      requestedWidth_(requestedWidth),
      close_(new QToolButton(this)),
      outline_(new Outline(this)) {
  setObjectName(QStringLiteral("desktopWindow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_->setParent(this);
  layout->addWidget(view_);
  close_->setObjectName(QStringLiteral("desktopWindowClose"));
  close_->setFixedSize(32, 32);
  close_->setIconSize(QSize(18, 18));
  close_->setCursor(Qt::PointingHandCursor);
  close_->setToolTip(tr("Close"));
  close_->setAccessibleName(tr("Close"));
  connect(close_, &QToolButton::clicked, this, &DesktopWindow::closeRequested);
  // The outline covers the whole window, so it has to let clicks through to the view and the
  // button.
  outline_->setAttribute(Qt::WA_TransparentForMouseEvents);
  restyleClose();
}

// The icon colour and the hover background come from the current palette, so changeEvent calls
// this again whenever the palette changes.
void DesktopWindow::restyleClose() {
  const VantoryColors& c = vantoryColors();
  close_->setIcon(icon(IconName::close, c.muted, 18));
  // A border radius of 16 on a 32-pixel button makes the hover background a circle.
  close_->setStyleSheet(
      QStringLiteral("QToolButton { border: none; border-radius: 16px; background: transparent; }"
                     "QToolButton:hover { background: %1; }")
          .arg(cssColor(c.accentSoft)));
}

void DesktopWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(vantoryColors().surface);
  // This fill lies under the view, and anything outside the rounded shape is cut away by the mask
  // set in resizeEvent.
  painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

void DesktopWindow::resizeEvent(QResizeEvent* event) {
  // Content is clipped to the rounded shape; the outline on top smooths the cut.
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  // The mask depends on rect(), so it is rebuilt on every resize; a polygon region has no
  // antialiasing, and the outline hides its stepped edge.
  setMask(QRegion(path.toFillPolygon().toPolygon()));
  outline_->setGeometry(rect());
  // Both are raised after each resize so they stay above the view, with the button on top and
  // clickable through the transparent outline.
  outline_->raise();
  close_->move(width() - 6 - close_->width(), 6);
  close_->raise();
  QWidget::resizeEvent(event);
}

void DesktopWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
    restyleClose();
  if (event->type() == QEvent::LanguageChange) {
    close_->setToolTip(tr("Close"));
    close_->setAccessibleName(tr("Close"));
  }
  QWidget::changeEvent(event);
}

DialogPage::DialogPage(QWidget* view, double width, const QString& key, QWidget* parent)
    : QWidget(parent), window_(new DesktopWindow(view, width, this)), key_(key) {
  setObjectName(QStringLiteral("dialogPage"));
  // StrongFocus lets the page take focus, so Escape reaches keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  connect(window_, &DesktopWindow::closeRequested, this, &DialogPage::dismissed);
}

void DialogPage::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  // The barrier and the shadow are darker in dark mode, with alphas of 125 and 160, against 70 for
  // both in light mode.
  painter.fillRect(rect(), QColor(0, 0, 0, c.dark ? 125 : 70));
  paintSoftShadow(painter, QRectF(window_->geometry()), DesktopWindow::kRadius,
                  QColor(0, 0, 0, c.dark ? 160 : 70), 18, 6);
}

void DialogPage::resizeEvent(QResizeEvent* event) {
  // Example: on a 1000 by 700 page with a request of 640, the window is 640 by 636 and is placed
  // at (180, 32).
  const QSize size = DesktopWindow::sizeFor(window_->requestedWidth(), this->size());
  window_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                       size.height());
  QWidget::resizeEvent(event);
}

void DialogPage::mousePressEvent(QMouseEvent* event) {
  // Only the barrier itself closes; clicks inside the window never reach here.
  if (!window_->geometry().contains(event->position().toPoint())) {
    Q_EMIT dismissed();
    return;
  }
  QWidget::mousePressEvent(event);
}

void DialogPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Q_EMIT dismissed();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vantory
