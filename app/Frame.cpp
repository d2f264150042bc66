#include "app/Frame.h"

#include "raster/CursorPixels.h"
#include "raster/Stretch.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Dededid {

bool SetPointerImage(FrameState& state, Raster::PixelBufferPtr image, Point hotspot) {
    state.pointers = PointerShapes{};
    return state.pointers.SetArrow(0, std::move(image), hotspot);
}

namespace {

bool NewFocus(const Pellomarck::CursorReport& report, Point& point) {
    switch (report.kind) {
    case Pellomarck::Pointer:
        point = {report.pointerX, report.pointerY};
        return true;
    case Pellomarck::Caret:
        point = {report.caretX, report.caretY};
        return true;
    case Pellomarck::FocusWindow:
        point = {report.focusX, report.focusY};
        return true;
    default:
        return false;
    }
}

// position - hotspot, kept inside the 32-bit range (the report comes from
// another process).
std::int32_t Offset(std::int32_t position, std::int32_t hotspot) {
    const std::int64_t value = std::int64_t(position) - hotspot;
    return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

Point NextFocus(const FrameState& state, const FocusBounds& bounds,
                const Pellomarck::CursorReport* report) {
    Point focus{};
    if (report == nullptr || !NewFocus(*report, focus)) {
        return state.focusPoint;
    }
    return {std::min(std::max(focus.x, bounds.left), bounds.right),
            std::min(std::max(focus.y, bounds.top), bounds.bottom)};
}

bool ComposeFrame(FrameState& state, const FocusBounds& bounds, Raster::ColourEffect cursorColour,
                  const Pellomarck::CursorReport* report, Raster::PixelBuffer* frame,
                  Lens::_Base* lens) {
    PointerPicture* pointer = state.pointers.Choose(state.pointerShape);
    if (pointer != nullptr) {
        Raster::Copy(*pointer->pointerSource, *pointer->pointerImage);
    }
    if (frame == nullptr || lens == nullptr) {
        return false;
    }
    state.focusPoint = NextFocus(state, bounds, report);
    if (pointer != nullptr && report != nullptr) {
        Raster::PixelBuffer& image = *pointer->pointerImage;
        const std::int32_t x = Offset(report->pointerX, pointer->hotspot.x);
        const std::int32_t y = Offset(report->pointerY, pointer->hotspot.y);
        // An inversion of the whole image would turn inverted pixels back into
        // the screen's own, so those are taken as they are then.
        Raster::ResolveInvertingPixels(image, *frame, x, y, !Raster::IsInversion(cursorColour));
        Raster::ApplyColourEffect(image, cursorColour);
        Raster::Composite(*frame, image, x, y);
    }
    lens->Render(*frame, state.focusPoint.x, state.focusPoint.y);
    return true;
}

} // namespace Dededid
