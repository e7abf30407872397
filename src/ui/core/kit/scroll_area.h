#pragma once

// A scroll area that shows what lies beneath it: no frame, no fill, and no horizontal bar, for
// content that scrolls up and down on a panel's or a sheet's own surface.

class QScrollArea;
class QWidget;

namespace vantory {

QScrollArea* clearScrollArea(QWidget* parent = nullptr);

}  // namespace vantory
