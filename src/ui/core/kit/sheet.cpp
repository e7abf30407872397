#include "ui/core/kit/sheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {

PcSheetFrame::PcSheetFrame(QWidget* parent, qreal radius) : QDialog(parent), radius_(radius) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowModality(Qt::WindowModal);
}

void PcSheetFrame::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Rounded at the top only: the sheet rests on the bottom edge.
  QPainterPath rounded;
  rounded.addRoundedRect(box.adjusted(0, 0, 0, radius_), radius_, radius_);
  QPainterPath clip;
  clip.addRect(box);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.surface);
  painter.drawPath(rounded.intersected(clip));
}

PcSheetFrame* openBottomSheet(QWidget* context, QWidget* content, const QString& objectName) {
  QWidget* host = context != nullptr ? context->window() : nullptr;
  // A sheet opened from a sheet lies over the window beneath it.
  if (host != nullptr && host->parentWidget() != nullptr && qobject_cast<QDialog*>(host) != nullptr)
    host = host->parentWidget()->window();
  auto* frame = new PcSheetFrame(host);
  frame->setObjectName(objectName);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(frame);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  layout->addWidget(scroll);

  const QRect area = host != nullptr ? host->geometry() : QRect(0, 0, 900, 800);
  const int width = std::min(560, area.width());
  const int height = std::min(content->sizeHint().height() + 4, area.height() * 9 / 10);
  const QRect target(area.x() + (area.width() - width) / 2, area.bottom() - height + 1, width, height);
  frame->setGeometry(target.translated(0, height));
  frame->open();
  auto* slide = new QPropertyAnimation(frame, "geometry", frame);
  slide->setDuration(200);
  slide->setStartValue(target.translated(0, height));
  slide->setEndValue(target);
  slide->setEasingCurve(QEasingCurve::OutCubic);
  slide->start(QAbstractAnimation::DeleteWhenStopped);
  return frame;
}

void showNotice(QWidget* context, const QString& text) {
  QWidget* host = context != nullptr ? context->window() : nullptr;
  if (host == nullptr) return;
  if (host->parentWidget() != nullptr && qobject_cast<QDialog*>(host) != nullptr)
    host = host->parentWidget()->window();
  const VantoryColors& c = vantoryColors();
  auto* notice = new QLabel(text, host);
  notice->setObjectName(QStringLiteral("notice"));
  notice->setAttribute(Qt::WA_TransparentForMouseEvents);
  notice->setStyleSheet(
      QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 10px 16px; %3 }")
          .arg(cssColor(c.text), cssColor(c.surface), Fonts::bodyCss(13.5, 500)));
  notice->adjustSize();
  notice->move((host->width() - notice->width()) / 2, host->height() - notice->height() - 24);
  notice->show();
  notice->raise();
  QTimer::singleShot(2600, notice, &QObject::deleteLater);
}

}  // namespace vantory
