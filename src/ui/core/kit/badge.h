#pragma once

// A pill 26 high with a short text in mono 11, muted; sits beside a panel's title.

#include <QString>
#include <QWidget>

namespace vantory {

class PcBadge : public QWidget {
  Q_OBJECT

 public:
  explicit PcBadge(const QString& text, QWidget* parent = nullptr);
  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace vantory
