#pragma once

// Modal surfaces over the window: a sheet that slides up from the bottom edge, and a centred
// question. Both are frameless dialogs painted on the surface colour with a border, deleted when
// they close.

#include <QCoro/QCoroTask>
#include <QDialog>

class QLabel;

namespace vantory {

class PcSheet : public QDialog {
  Q_OBJECT

 public:
  enum class Shape {
    bottom,  // rounded at the top only: it rests on the bottom edge
    dialog,  // rounded all round
  };

  PcSheet(QWidget* parent, Shape shape);
  [[nodiscard]] Shape shape() const { return shape_; }

  // Round corners need a window system that composites: elsewhere the see-through corners show
  // black, so the sheet is drawn opaque and square. Chosen when the sheet is made (see
  // `windowSystemComposites`); a change takes effect only before the sheet is first shown.
  void setRounded(bool rounded);
  [[nodiscard]] bool rounded() const { return rounded_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Shape shape_;
  bool rounded_ = true;
};

// Shows `content` in a sheet over the window of `context`: centred, at most `maxWidth` wide and nine
// tenths of the window high (taller content scrolls), sliding up from the bottom edge. The sheet
// owns the content and is deleted when it closes.
PcSheet* showBottomSheet(QWidget* context, QWidget* content, int maxWidth = 560);

// A centred question over the window of `context`, at least `minWidth` wide, not yet shown: the
// caller fills it and waits for `awaitAnswer`. Deleted when it closes.
PcSheet* questionFrame(QWidget* context, int minWidth = 360);

// The title and the explanation of a question, in the question's type.
QLabel* questionTitle(const QString& text, QWidget* parent);
QLabel* questionText(const QString& text, QWidget* parent);

// Whether see-through window corners show what lies beneath: false on an X11 desktop without a
// compositing manager, true elsewhere.
bool windowSystemComposites();

// Opens the dialog window-modal and completes with its result; a dialog destroyed before it is
// answered counts as rejected.
QCoro::Task<int> awaitAnswer(QDialog* dialog);

}  // namespace vantory
