#pragma once

// A small rounded choice button: body 12, muted on the input fill; when selected the text takes
// the accent on the accent tint. Rows of chips pick one value among a few.

#include <QAbstractButton>
#include <QString>

namespace vantory {

class PcChip : public QAbstractButton {
  Q_OBJECT

 public:
  explicit PcChip(const QString& text, QWidget* parent = nullptr);
  void setSelected(bool selected);
  [[nodiscard]] bool selected() const { return selected_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_ = false;
};

}  // namespace vantory
