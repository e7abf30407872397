#pragma once

// A short notice at the foot of the window ("Tax set to 25 %"), gone after a few seconds.

#include <QString>

class QWidget;

namespace vantory {

// Shown over the window of `context`; over the window beneath when that is a closing dialog, so
// that the notice outlives it. `objectName` names the notice's label.
void showNotice(QWidget* context, const QString& text, const QString& objectName = QStringLiteral("notice"));

}  // namespace vantory
