#include "ui/core/kit/sheet.h"

#include <QBoxLayout>
#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <algorithm>
#include <memory>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/scroll_area.h"

#if QT_CONFIG(xcb) && defined(VANTORY_HAS_XCB)
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#endif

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
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::WindowModal);
  setRounded(windowSystemComposites());
}

void PcSheet::setRounded(bool rounded) {
  rounded_ = rounded;
  setAttribute(Qt::WA_TranslucentBackground, rounded);
  update();
}

void PcSheet::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (!rounded_) {
    painter.fillRect(rect(), c.surface);
    path.addRect(box);
  } else if (shape_ == Shape::bottom) {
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
  QScrollArea* scroll = clearScrollArea(frame);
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

QLabel* questionTitle(const QString& text, QWidget* parent) {
  auto* title = new QLabel(text, parent);
  title->setFont(Fonts::title(19, -0.01));
  title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(vantoryColors().text)));
  return title;
}

QLabel* questionText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setFont(Fonts::body(14));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(vantoryColors().muted)));
  return label;
}

bool windowSystemComposites() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#if QT_CONFIG(xcb) && defined(VANTORY_HAS_XCB)
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return true;
  // A compositing manager owns the selection _NET_WM_CM_S<n> of the screen it composites; the
  // desktop is X screen 0 wherever several monitors are joined by RandR.
  static constexpr char kSelection[] = "_NET_WM_CM_S0";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(sizeof(kSelection) - 1), kSelection),
      nullptr);
  // No answer: keep the round look rather than guess.
  if (atom == nullptr) return true;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  // The name was never made, so no compositing manager has run.
  if (selection == XCB_NONE) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
  if (owner == nullptr) return true;
  const bool owned = owner->owner != XCB_NONE;
  std::free(owner);
  return owned;
#else
  return true;
#endif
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
