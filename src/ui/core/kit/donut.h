#pragma once

// The ring chart: one segment per value, clockwise from the top, an optional inner arc for the
// share of fees and tax, a centre disc holding any content, and fine radial notches.

#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

namespace vantory {

class Donut : public QWidget {
  Q_OBJECT

 public:
  explicit Donut(QWidget* parent = nullptr);

  void setValues(const std::vector<double>& values, const QStringList& labels);
  void setSelected(std::optional<int> index);
  void setDiameter(double diameter);
  void setThickness(double thickness);
  // Fees and tax as a share of 0–1; 0 hides the inner arc.
  void setFeeShare(double share);
  // A view placed in the centre disc (owned by the chart).
  void setCentre(QWidget* content);

  [[nodiscard]] const std::vector<double>& values() const { return values_; }
  [[nodiscard]] std::optional<int> selected() const { return selected_; }
  [[nodiscard]] double diameter() const { return diameter_; }
  [[nodiscard]] double thickness() const { return thickness_; }

  // The share of each value in percent (0 when the total is not above 0).
  [[nodiscard]] std::vector<double> shares() const;
  // The colour of the i-th value: seven colours, repeating.
  static QColor segmentColor(int index);
  // Diameter of the centre disc.
  [[nodiscard]] double centreDiameter() const;
  // What a screen reader announces: "Tech 60 %, Banks 40 % (selected), fees and tax 3 %".
  [[nodiscard]] QString accessibleLabel() const;

  [[nodiscard]] QSize sizeHint() const override;
  // Room around the ring for the raised segment and the notches.
  static constexpr int kMargin = 8;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void changedValues();
  std::vector<double> values_;
  QStringList labels_;
  std::optional<int> selected_;
  double diameter_ = 200;
  double thickness_ = 22;
  double feeShare_ = 0;
  QWidget* centre_ = nullptr;
};

}  // namespace vantory
