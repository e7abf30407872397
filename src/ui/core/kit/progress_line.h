#pragma once

// A thin bar that shows how far a long piece of work has come: filled to done ÷ total, or, while the
// total is not known, a short segment that travels along the track.

#include <QTimer>
#include <QWidget>

namespace vantory {

class ProgressLine : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressLine(QWidget* parent = nullptr);

  // `total` 0: the amount is not known yet.
  void setProgress(qint64 done, qint64 total);
  [[nodiscard]] qint64 done() const { return done_; }
  [[nodiscard]] qint64 total() const { return total_; }
  // The filled part, from 0 to 1; none while the total is not known.
  [[nodiscard]] double fraction() const;

  [[nodiscard]] QSize sizeHint() const override { return {200, kHeight}; }
  static constexpr int kHeight = 4;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateTimer();
  qint64 done_ = 0;
  qint64 total_ = 0;
  int phase_ = 0;  // of the travelling segment, in steps of the timer
  QTimer timer_;
};

}  // namespace vantory
