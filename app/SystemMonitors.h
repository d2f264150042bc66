#pragma once
// The displays of the desktop as the render thread sees them. Windows only.

#include "app/MonitorLayout.h"

namespace Dededid {

// Fills the layout with the system's displays; false when none is found.
using MonitorLayoutFunction = bool (*)(MonitorLayout& layout);
bool ReadMonitorLayout(MonitorLayout& layout);
// Tests give a made-up layout; answers the function used before (null: the system's).
MonitorLayoutFunction SetMonitorLayoutFunction(MonitorLayoutFunction function);

} // namespace Dededid
