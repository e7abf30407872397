#pragma once

// A tile of a settings list: a title with its current value beneath, on the surface colour with a
// border. With an action the whole tile is a button (hover tint, a chevron pointing on, Enter and
// Space press it); without one it only informs.

#include <QString>
#include <QWidget>
#include <functional>

namespace vantory {

class TextLine;

class SettingTile : public QWidget {
  Q_OBJECT

 public:
  SettingTile(const QString& title, const QString& value, std::function<void()> action = {},
              QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setValue(const QString& value);
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString value() const;
  [[nodiscard]] bool actionable() const { return static_cast<bool>(action_); }
  // Runs the action, as a click does.
  void activate();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TextLine* title_;
  TextLine* value_;
  std::function<void()> action_;
};

}  // namespace vantory
