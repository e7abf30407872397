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
class SheetAnswer : public QObject {
  Q_OBJECT
 public:
  explicit SheetAnswer(QDialog* dialog) {
    connect(dialog, &QDialog::finished, this, [this](int result) { answer(result); });
    connect(dialog, &QObject::destroyed, this, [this] { answer(QDialog::Rejected); });
  }
 Q_SIGNALS:
  void done(int result);

 private:
  // Once only: a dialog that is answered is also destroyed afterwards, and a second `done` would
  // resume a wait that has already ended.
  void answer(int result) {
    if (answered_) return;
    answered_ = true;
    Q_EMIT done(result);
  }
  bool answered_ = false;
};

}  // namespace

PcSheet::PcSheet(QWidget* parent, Shape shape) : QDialog(parent), shape_(shape) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::WindowModal);
}

void PcSheet::paintEvent(QPaintEvent*) {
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

PcSheet* showBottomSheet(QWidget* context, QWidget* content, int maxWidth) {
  QWidget* host = context != nullptr ? context->window() : nullptr;
  auto* frame = new PcSheet(host, PcSheet::Shape::bottom);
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

PcSheet* questionFrame(QWidget* context, int minWidth) {
  auto* frame = new PcSheet(context != nullptr ? context->window() : nullptr, PcSheet::Shape::dialog);
  frame->setMinimumWidth(minWidth);
  return frame;
}

QCoro::Task<int> awaitAnswer(QDialog* dialog) {
  auto answer = std::make_unique<SheetAnswer>(dialog);
  dialog->open();
  const int result = co_await qCoro(answer.get(), &SheetAnswer::done);
  // Still inside the signal that resumed this coroutine: not deleted here.
  answer.release()->deleteLater();
  co_return result;
}

}  // namespace vantory

#include "sheet.moc"
