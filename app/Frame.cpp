#include "app/Frame.h"

#include "raster/Stretch.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Dededid {

bool SetPointerImage(FrameState& state, Raster::PixelBufferPtr image, Point hotspot) {
    state.hotspot = hotspot;
    state.pointerImage.reset();
    state.pointerSource.reset();
    if (!image) {
        return false;
    }
    Raster::PixelBufferPtr copy = Raster::CreateCopy(*image, true, false);
    if (!copy) {
        return false;
    }
    state.pointerImage = std::move(image);
    state.pointerSource = std::move(copy);
    return true;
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

bool ComposeFrame(FrameState& state, const FocusBounds& bounds, Raster::ColourEffect cursorColour,
                  const Pellomarck::CursorReport* report, Raster::PixelBuffer* frame,
                  Lens::_Base* lens) {
    const bool hasPointer = state.pointerImage && state.pointerSource;
    if (hasPointer) {
        Raster::Copy(*state.pointerSource, *state.pointerImage);
    }
    if (frame == nullptr || lens == nullptr) {
        return false;
    }
    Point focus{};
    if (report != nullptr && NewFocus(*report, focus)) {
        state.focusPoint.x = std::min(std::max(focus.x, bounds.left), bounds.right);
        state.focusPoint.y = std::min(std::max(focus.y, bounds.top), bounds.bottom);
    }
    if (hasPointer && report != nullptr) {
        Raster::ApplyColourEffect(*state.pointerImage, cursorColour);
        Raster::Composite(*frame, *state.pointerImage, Offset(report->pointerX, state.hotspot.x),
                          Offset(report->pointerY, state.hotspot.y));
    }
    lens->Render(*frame, state.focusPoint.x, state.focusPoint.y);
    return true;
}

} // namespace Dededid
