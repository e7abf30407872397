#pragma once

// Rows of one height in a scrolled list, made only as far as they are seen: from the top down to two
// rows below the visible part (before the list is shown, of the view as it then is), with a spacer
// the height of the rows not made yet, so that the scroll range is that of the whole list. A list of
// hundreds of holdings or tickers then costs a start only the rows on screen.
//
// The owner makes, writes and places the rows; this keeps the arithmetic, the spacer's height and the
// hooks that ask for more rows when the list scrolls or its view changes size.

#include <QObject>
#include <cstddef>
#include <functional>

class QLayout;
class QScrollArea;
class QSpacerItem;

namespace vantory {

class LazyRows : public QObject {
 public:
  // `scroll` shows the list laid out by `layout`, in which `spacer` stands for the rows not made.
  // `place` makes rows as far as they are due; it is called when the list scrolls or its view changes
  // size.
  LazyRows(QScrollArea* scroll, QLayout* layout, QSpacerItem* spacer, std::function<void()> place,
           QObject* parent);

  // The spacer, when the owner has made the layout again.
  void setSpacer(QSpacerItem* spacer) { spacer_ = spacer; }

  // Whether, with `made` rows made, one more is due: until `atLeast`, then as far as seen. The first
  // row is always due, since it tells the pitch.
  [[nodiscard]] bool due(std::size_t made, std::size_t atLeast = 0) const;

  // The first row made tells the pitch: its height and `gap` below it (the layout's spacing, a rule).
  void measure(const QWidget& row, int gap);
  [[nodiscard]] int pitch() const { return pitch_; }

  // Gives the spacer the height of `unmade` rows, unless `changed` is false and it has that height
  // already; while the list is shown it is laid out at once, so no new row is painted before it has
  // its place.
  void reserve(std::size_t unmade, bool changed = true);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The bottom of what is seen of the list, in its own coordinates.
  [[nodiscard]] int seenBottom() const;

  QScrollArea* scroll_;
  QLayout* layout_;
  QSpacerItem* spacer_;
  std::function<void()> place_;
  int pitch_ = 0;
};

}  // namespace vantory
