#pragma once
// Pointer moves that reach no hook: another program's SetCursorPos, moves
// while an elevated window has the input, every move once the system has
// removed a low-level hook. Each frame compares the pointer's position with
// where it last drew the arrow. Portable code.

#include "app/Frame.h"
#include "hooklib/CursorReport.h"

namespace Dededid {

// The report a frame is composed with. A pointer report is taken as it is,
// and its position becomes the drawn one. Any other report gets the drawn
// pointer position in place of its own, which may be older than the last
// unreported move; and when the pointer (cursor) is no longer where it was
// drawn, the report becomes a pointer report at cursor, as if the hook had
// seen the move. drawn is updated to where the arrow goes in this frame.
Pellomarck::CursorReport FollowPointer(Point& drawn, const Pellomarck::CursorReport& report,
                                       Point cursor);

} // namespace Dededid
