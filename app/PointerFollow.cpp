/*
 * Brings a frame's report in line with the pointer's position, using the drawn position that the
 * caller keeps between frames.
 */
#include "app/PointerFollow.h"

namespace Dededid {

Pellomarck::CursorReport FollowPointer(Point& drawn, const Pellomarck::CursorReport& report,
                                       Point cursor) {
    Pellomarck::CursorReport followed = report;
    if (report.kind == Pellomarck::Pointer) {
        drawn = Point{report.pointerX, report.pointerY};
        return followed;
    }
    // Drawn at (5, 5) with the cursor at (9, 5), the report becomes a Pointer report at (9, 5).
    if (cursor.x != drawn.x || cursor.y != drawn.y) {
        drawn = cursor;
        followed.kind = Pellomarck::Pointer;
    }
    followed.pointerX = drawn.x;
    followed.pointerY = drawn.y;
    return followed;
}

} // namespace Dededid
