#pragma once

// What a bug report may carry about this computer, gathered only when the user reports and sent
// only when the user agrees: the program's version, the window's size in physical pixels, the
// system's language and time zone, whether notifications are allowed, and the operating system
// with its version. Nothing that names the user or the machine.

#include "domain/records.h"

class QWidget;

namespace vantory {

// The details in their fixed order; unknown ones are left out. `view` is a widget of the program's
// window (the first top-level window when none is given).
Json collectDeviceDetails(bool notifications, const QWidget* view = nullptr);

}  // namespace vantory
