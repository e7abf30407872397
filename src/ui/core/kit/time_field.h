#pragma once

// A time of day in hours and minutes (24-hour "HH:mm"), dressed as the kit's one-line inputs. The
// arrow keys, the mouse wheel and typing change it; `timeChanged` reports each change.

#include <QTimeEdit>

namespace vantory {

class PcTimeField : public QTimeEdit {
  Q_OBJECT

 public:
  explicit PcTimeField(const QTime& time = QTime(9, 0), QWidget* parent = nullptr);
  static constexpr int kHeight = 36;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
};

}  // namespace vantory
