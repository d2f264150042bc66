#include "app/StandardPointers.h"

#include "app/SystemCursors.h"
#include "raster/CursorImage.h"

#include <windows.h>

namespace Dededid {

namespace {

constexpr DWORD kArrowCursor = 32512; // OCR_NORMAL, also IDC_ARROW

} // namespace

Raster::PixelBufferPtr CapturePointer(CursorHandle cursor, Point& hotspot) {
    Raster::HotSpot spot{0, 0};
    Raster::PixelBufferPtr image =
        Raster::CaptureCursorImage(reinterpret_cast<HICON>(cursor), &spot);
    hotspot = {spot.x, spot.y};
    return image;
}

PointerShapes CaptureStandardPointers() {
    PointerShapes shapes;
    shapes.SetCapture(&CapturePointer);
    for (DWORD id : kReplacedCursors) {
        // The OCR_ values of the replaced cursors are also their IDC_ values.
        HCURSOR cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
        const CursorHandle handle = reinterpret_cast<CursorHandle>(cursor);
        Point hotspot{0, 0};
        Raster::PixelBufferPtr image =
            cursor != nullptr ? CapturePointer(handle, hotspot) : nullptr;
        if (id == kArrowCursor) {
            shapes.SetArrow(handle, std::move(image), hotspot);
        } else if (cursor != nullptr) {
            shapes.AddStandard(handle, std::move(image), hotspot);
        }
    }
    return shapes;
}

SystemPointer CurrentPointer() {
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetCursorInfo(&info)) {
        return SystemPointer{};
    }
    return {{(info.flags & CURSOR_SHOWING) != 0, reinterpret_cast<CursorHandle>(info.hCursor)},
            true,
            {info.ptScreenPos.x, info.ptScreenPos.y}};
}

} // namespace Dededid
