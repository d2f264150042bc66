/*
 * Gathers everything beside the desktop that a composed picture depends on into one FrameInputs,
 * and compares two of them. The render thread builds the inputs before drawing, and FrameRest
 * holds those of the last presented picture, so equal inputs over an unchanged desktop let the
 * frame rest.
 */
#include "app/FrameRest.h"

#include <atomic>
#include <cstdint>
#include <cwchar>

namespace Dededid {

bool FrameInputs::operator==(const FrameInputs& other) const {
    // Equal pointers settle it, two nulls included. Otherwise the texts are compared, and only
    // when neither is null, since wcscmp must not be given one.
    const bool sameLens = lens == other.lens || (lens != nullptr && other.lens != nullptr &&
                                                 std::wcscmp(lens, other.lens) == 0);
    return sameLens && focus.x == other.focus.x && focus.y == other.focus.y &&
           pointerDrawn == other.pointerDrawn && pointer.x == other.pointer.x &&
           pointer.y == other.pointer.y && pointerShape == other.pointerShape &&
           zoom == other.zoom && backgroundTint == other.backgroundTint &&
           glassTint == other.glassTint && cursorColour == other.cursorColour &&
           smoothing == other.smoothing;
}

FrameInputs InputsOf(const FrameState& state, const FocusBounds& bounds,
                     Raster::ColourEffect cursorColour, const Pellomarck::CursorReport* report,
                     const Lens::_Base& lens, const Lens::LensSettings& settings) {
    FrameInputs inputs;
    inputs.focus = NextFocus(state, bounds, report);
    // Without a report the pointer fields keep their defaults, so a shape that changes while no
    // pointer is drawn makes no difference.
    if (report != nullptr) {
        inputs.pointerDrawn = true;
        inputs.pointer = {report->pointerX, report->pointerY};
        inputs.pointerShape = state.pointerShape;
    }
    inputs.zoom = settings.zoom;
    inputs.backgroundTint = settings.backgroundTint;
    inputs.glassTint = settings.glassTint;
    inputs.cursorColour = cursorColour;
    // Written by the window's thread while frames run, as the lenses read it.
    inputs.smoothing = Raster::SmoothingFromWord(
        static_cast<std::uint32_t>(std::atomic_ref<const Raster::Smoothing>(settings.smoothing)
                                       .load(std::memory_order_relaxed)));
    inputs.lens = lens.Name();
    return inputs;
}

} // namespace Dededid
