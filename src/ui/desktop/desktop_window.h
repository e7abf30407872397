#pragma once

// Floating windows: every secondary view opens as a window over the main window, on a dimmed
// barrier, with rounded corners, a border, and a close button.

#include <QSize>
#include <QWidget>

class QToolButton;

namespace vantory {

// The frame of a floating window: the view fills it; a close button lies over it 6 pixels from the
// top and right edges.
class DesktopWindow : public QWidget {
  Q_OBJECT

 public:
  DesktopWindow(QWidget* view, double requestedWidth, QWidget* parent = nullptr);

  // The window's size in a main window of `mainSize`: at most the requested width and 820 high,
  // and at least 32 pixels away from each edge.
  static QSize sizeFor(double requestedWidth, const QSize& mainSize);

  [[nodiscard]] double requestedWidth() const { return requestedWidth_; }
  [[nodiscard]] QWidget* view() const { return view_; }
  [[nodiscard]] QToolButton* closeButton() const { return close_; }

  static constexpr qreal kRadius = 16;
  static constexpr int kMaxHeight = 820;
  static constexpr int kEdge = 32;

 Q_SIGNALS:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void restyleClose();
  QWidget* view_;
  double requestedWidth_;
  QToolButton* close_;
  QWidget* outline_;
};

// A page shown as a floating window: a dimmed barrier over everything beneath (a click on it
// closes the window) and the window centred on it. Laid out again with the main window.
class DialogPage : public QWidget {
  Q_OBJECT

 public:
  DialogPage(QWidget* view, double width, const QString& key, QWidget* parent);

  [[nodiscard]] const QString& key() const { return key_; }
  [[nodiscard]] bool canPop() const { return true; }
  [[nodiscard]] DesktopWindow* window() const { return window_; }

 Q_SIGNALS:
  void dismissed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  DesktopWindow* window_;
  QString key_;
};

}  // namespace vantory
