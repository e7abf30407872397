#include "ui/core/kit/sheet.h"

#include <QBoxLayout>
#include <QCoro/QCoroSignal>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <algorithm>
#include <memory>

#include "ui/core/colors.h"

namespace vantory {

namespace {

constexpr qreal kSheetRadius = 20;
constexpr qreal kQuestionRadius = 16;

// The answer of a dialog, kept apart from the dialog so that a dialog destroyed with its window
// still ends the wait.
class DialogAnswer : public QObject {
  Q_OBJECT
 public:
  explicit DialogAnswer(QDialog* dialog) {
    connect(dialog, &QDialog::finished, this, [this](int result) { Q_EMIT done(result); });
    connect(dialog, &QObject::destroyed, this, [this] { Q_EMIT done(QDialog::Rejected); });
  }
 Q_SIGNALS:
  void done(int result);
};

}  // namespace

SheetFrame::SheetFrame(QWidget* parent, Shape shape) : QDialog(parent), shape_(shape) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::WindowModal);
}

void SheetFrame::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (shape_ == Shape::bottom) {
    // A rounded box reaching below the edge, cut at the edge: only the top corners are round.
    path.addRoundedRect(box.adjusted(0, 0, 0, kSheetRadius), kSheetRadius, kSheetRadius);
    QPainterPath clip;
    clip.addRect(box);
    path = path.intersected(clip);
  } else {
    path.addRoundedRect(box, kQuestionRadius, kQuestionRadius);
  }
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.surface);
  painter.drawPath(path);
}

SheetFrame* showBottomSheet(QWidget* context, QWidget* content, int maxWidth) {
  QWidget* host = context != nullptr ? context->window() : nullptr;
  auto* frame = new SheetFrame(host, SheetFrame::Shape::bottom);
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
  const int width = std::min(maxWidth, area.width());
  const int wanted =
      content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
  const int height = std::min(wanted + 4, area.height() * 9 / 10);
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

SheetFrame* questionFrame(QWidget* context, int minWidth) {
  auto* frame = new SheetFrame(context != nullptr ? context->window() : nullptr, SheetFrame::Shape::dialog);
  frame->setMinimumWidth(minWidth);
  return frame;
}

QCoro::Task<int> answerOf(QDialog* dialog) {
  auto answer = std::make_unique<DialogAnswer>(dialog);
  dialog->open();
  const int result = co_await qCoro(answer.get(), &DialogAnswer::done);
  // Still inside the signal that resumed this coroutine: not deleted here.
  answer.release()->deleteLater();
  co_return result;
}

}  // namespace vantory

#include "sheet.moc"
