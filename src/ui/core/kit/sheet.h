#pragma once

// The modal sheet that rises from the bottom of the window (a frameless dialog with the surface
// fill, rounded at the top), and the short notice that shows at the foot of a window and goes by
// itself.

#include <QDialog>
#include <QString>

namespace vantory {

class PcSheetFrame : public QDialog {
  Q_OBJECT

 public:
  explicit PcSheetFrame(QWidget* parent, qreal radius = 20);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal radius_;
};

// Opens `content` in a sheet over the window of `context`, scrolling when taller than nine tenths
// of it, at most 560 wide; the sheet deletes itself when closed.
PcSheetFrame* openBottomSheet(QWidget* context, QWidget* content, const QString& objectName);

// A notice at the foot of the window beneath `context` (never on a sheet that is closing).
void showNotice(QWidget* context, const QString& text);

}  // namespace vantory
