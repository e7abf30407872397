#include "ui/core/kit/lazy_rows.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <utility>

namespace vantory {

LazyRows::LazyRows(QScrollArea* scroll, QLayout* layout, QSpacerItem* spacer, std::function<void()> place,
                   QObject* parent)
    : QObject(parent), scroll_(scroll), layout_(layout), spacer_(spacer), place_(std::move(place)) {
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place_(); });
  scroll_->viewport()->installEventFilter(this);
}

int LazyRows::seenBottom() const {
  // Before the list is shown its view may not have its size yet; the size it is shown with reaches
  // the resize hook before the first frame, which makes the rows then due.
  return scroll_->verticalScrollBar()->value() + scroll_->viewport()->height();
}

bool LazyRows::due(std::size_t made, std::size_t atLeast) const {
  if (made < atLeast || pitch_ == 0) return true;
  return static_cast<int>(made) * pitch_ < seenBottom() + 2 * pitch_;
}

void LazyRows::measure(const QWidget& row, int gap) {
  // A row without a size of its own leaves the pitch unknown: then every row is made.
  if (pitch_ == 0) pitch_ = std::max(0, row.minimumSizeHint().height() + gap);
}

void LazyRows::reserve(std::size_t unmade, bool changed) {
  const int height = static_cast<int>(unmade) * pitch_;
  if (!changed && spacer_->sizeHint().height() == height) return;
  spacer_->changeSize(0, height, QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout_->invalidate();
  if (scroll_->widget() != nullptr && scroll_->widget()->isVisible()) scroll_->widget()->layout()->activate();
}

bool LazyRows::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) place_();
  return QObject::eventFilter(watched, event);
}

}  // namespace vantory
