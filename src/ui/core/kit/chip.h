#pragma once

// A small choice chip: a rounded outline holding a short label; the selected chip is filled with
// the accent tint and outlined and written in the accent colour.

#include <QAbstractButton>
#include <QString>

namespace vantory {

class PcChip : public QAbstractButton {
  Q_OBJECT

 public:
  explicit PcChip(const QString& label, QWidget* parent = nullptr);

  void setSelected(bool selected);
  [[nodiscard]] bool selected() const { return selected_; }

  [[nodiscard]] QSize sizeHint() const override;
  static constexpr int kHeight = 26;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_ = false;
};

}  // namespace vantory
