/*
 * Sorts a point into the primary display, another one or none, and turns the run of these places
 * into crossing events, each given once, when the side flips.
 */
#include "app/MonitorLayout.h"

namespace Dededid {

namespace {

bool Contains(const Raster::Rect& rect, Point point) {
    // With displays meeting at x = 1920, the point 1920 lies only on the right one.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

} // namespace

PointerPlace PlaceOf(const MonitorLayout& layout, Point point) {
    if (layout.primary < 0 || layout.primary >= layout.count) {
        return PointerPlace::Nowhere;
    }
    if (Contains(layout.monitors[layout.primary], point)) {
        return PointerPlace::Primary;
    }
    for (int i = 0; i < layout.count && i < MonitorLayout::kMaxMonitors; ++i) {
        if (Contains(layout.monitors[i], point)) {
            return PointerPlace::OtherMonitor;
        }
    }
    return PointerPlace::Nowhere;
}

MonitorCrossing::Change MonitorCrossing::Update(PointerPlace place) {
    // Nowhere matches neither condition: Primary, OtherMonitor, Nowhere, Primary gives LeftPrimary
    // at the second place and ReturnedToPrimary at the fourth.
    if (place == PointerPlace::OtherMonitor && !outside) {
        outside = true;
        return Change::LeftPrimary;
    }
    if (place == PointerPlace::Primary && outside) {
        outside = false;
        return Change::ReturnedToPrimary;
    }
    return Change::None;
}

} // namespace Dededid
