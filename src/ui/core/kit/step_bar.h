#pragma once

// The steps of a task that takes several pages, in a row: a numbered mark and a label per step, the
// steps already done ticked, the current one in the accent colour, the ones ahead faint.

#include <QStringList>
#include <QWidget>

namespace vantory {

class StepBar : public QWidget {
  Q_OBJECT

 public:
  explicit StepBar(const QStringList& labels = {}, QWidget* parent = nullptr);

  void setLabels(const QStringList& labels);
  [[nodiscard]] const QStringList& labels() const { return labels_; }
  // The current step, 0-based; steps before it count as done.
  void setCurrent(int index);
  [[nodiscard]] int current() const { return current_; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

  static constexpr int kMark = 22;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void describe();
  QStringList labels_;
  int current_ = 0;
};

}  // namespace vantory
