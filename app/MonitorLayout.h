#pragma once
// Which display the pointer is on, and when it leaves the primary display
// for another one or comes back. Portable code.

#include "app/PointerShapes.h"
#include "raster/PixelBuffer.h"

namespace Dededid {

struct MonitorLayout {
    static constexpr int kMaxMonitors = 16;
    Raster::Rect monitors[kMaxMonitors]{}; // right and bottom exclusive
    int count = 0;
    int primary = -1; // index of the primary display; -1: none known
};

enum class PointerPlace {
    Primary,
    OtherMonitor,
    Nowhere, // on no display of the layout (a position not yet clamped)
};

PointerPlace PlaceOf(const MonitorLayout& layout, Point point);

// Follows the pointer frame by frame. It starts on the primary display (the
// system pointers are replaced there); a place on no display changes nothing.
class MonitorCrossing {
public:
    enum class Change { None, LeftPrimary, ReturnedToPrimary };
    Change Update(PointerPlace place);
    bool OutsidePrimary() const { return outside; }

private:
    bool outside = false;
};

} // namespace Dededid
