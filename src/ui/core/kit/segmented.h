#pragma once

// A segmented switch: a track divided into equal segments, the selected one raised.

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace vantory {

class Segmented : public QWidget {
  Q_OBJECT

 public:
  Segmented(const QStringList& values, const QStringList& labels, const QString& selected,
            QWidget* parent = nullptr);

  void setSelected(const QString& value);
  [[nodiscard]] const QString& selected() const { return selected_; }
  void setLabels(const QStringList& labels);
  [[nodiscard]] QAbstractButton* segment(int index) const { return segments_.at(static_cast<size_t>(index)); }
  [[nodiscard]] int count() const { return static_cast<int>(segments_.size()); }

  [[nodiscard]] QSize sizeHint() const override;
  static constexpr int kInset = 3;
  static constexpr int kSegmentHeight = 40;

 Q_SIGNALS:
  // A tap on a segment, also when it is already selected.
  void changeRequested(const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutSegments();
  QStringList values_;
  QString selected_;
  std::vector<QAbstractButton*> segments_;
};

}  // namespace vantory
