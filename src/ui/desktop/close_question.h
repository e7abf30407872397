#pragma once

#include <QDialog>
#include <functional>

namespace vantory {

// Asked the first time the window is closed while a tray icon is shown: keep running in the tray,
// or quit. Dismissing it (Escape, the title bar's close button) answers nothing.
class CloseQuestion : public QDialog {
  Q_OBJECT

 public:
  // The dialog's result for "Quit" (Accepted is "Keep running", Rejected a dismissal).
  static constexpr int kQuit = 2;
  explicit CloseQuestion(QWidget* parent = nullptr);
};

// Opens the question over `parent` without blocking; `answer(true)` for "Keep running", `answer(false)`
// for "Quit", and no call when it is dismissed.
CloseQuestion* askClose(QWidget* parent, std::function<void(bool toTray)> answer);

}  // namespace vantory
