#pragma once

// Where the price stands in its 52-week range: the line "52-week range" with the distance from the
// high at the right, a track from the low to the high with the day's range as a band and the price
// as a marker, and the low and the high written below.

#include <QString>
#include <QWidget>
#include <optional>

namespace vantory {

struct Quote;

class Range52Bar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 64;
  static constexpr double kMinBand = 4;
  static constexpr double kMarker = 4;

  explicit Range52Bar(QWidget* parent = nullptr);
  void setQuote(const Quote& quote);

  // The texts shown, in the current language.
  [[nodiscard]] QString titleText() const;
  [[nodiscard]] QString fromHighText() const;
  [[nodiscard]] QString lowText() const;
  [[nodiscard]] QString highText() const;
  // A value's place on the track from 0 (the low) to 1 (the high), clamped; a span of 0 counts as 1.
  [[nodiscard]] static double share(double value, double low, double high);
  // The day's band on a track of `width` pixels: left edge and width, at least kMinBand wide.
  [[nodiscard]] std::pair<double, double> band(double width) const;

  [[nodiscard]] QSize sizeHint() const override { return {400, kHeight}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {160, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  double price_ = 0;
  double low_ = 0;
  double high_ = 0;
  std::optional<double> dayLow_;
  std::optional<double> dayHigh_;
  QString currency_;
};

}  // namespace vantory
