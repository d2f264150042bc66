#pragma once
// Reading the pointers the system shows: the pictures of the standard
// pointers (before they are replaced), a program's own pointer by its handle,
// and the shape of the moment. Windows only.

#include "app/PointerShapes.h"

namespace Dededid {

// The arrow and the other standard pointers that are replaced, each by the
// handle the system gives it; any other handle is captured when it is first
// drawn. Call while the standard pointers still show their real pictures.
PointerShapes CaptureStandardPointers();
// CaptureCursorImage of the handle.
Raster::PixelBufferPtr CapturePointer(CursorHandle cursor, Point& hotspot);
// GetCursorInfo: handle and visibility, and where the pointer is on the
// screen. When it fails, the arrow (handle 0) at no known place.
struct SystemPointer {
    PointerShape shape;
    bool placed = false;
    Point position{0, 0}; // as GetCursorInfo gives it
};
SystemPointer CurrentPointer();

} // namespace Dededid
