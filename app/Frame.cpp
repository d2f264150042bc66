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

namespace {

// Restores the image of the current pointer shape; null when it has none.
PointerPicture* FreshPointer(FrameState& state) {
    PointerPicture* pointer = state.pointers.Choose(state.pointerShape);
    if (pointer != nullptr) {
        Raster::Copy(*pointer->pointerSource, *pointer->pointerImage);
    }
    return pointer;
}

// Where the pointer's image lies in the frame: its top-left pixel.
Point PointerCorner(const PointerPicture& pointer, const Pellomarck::CursorReport& report) {
    return {Offset(report.pointerX, pointer.hotspot.x), Offset(report.pointerY, pointer.hotspot.y)};
}

void DrawPointer(PointerPicture& pointer, Point corner, Raster::ColourEffect cursorColour,
                 Raster::PixelBuffer& frame) {
    Raster::PixelBuffer& image = *pointer.pointerImage;
    // An inversion of the whole image would turn inverted pixels back into
    // the screen's own, so those are taken as they are then.
    Raster::ResolveInvertingPixels(image, frame, corner.x, corner.y,
                                   !Raster::IsInversion(cursorColour));
    Raster::ApplyColourEffect(image, cursorColour);
    Raster::Composite(frame, image, corner.x, corner.y);
}

// The part of the frame an image of this size at corner covers; empty when
// none.
Raster::Rect Covered(const Raster::PixelBuffer& frame, const Raster::PixelBuffer& image,
                     Point corner) {
    const std::int64_t left = std::max<std::int64_t>(corner.x, 0);
    const std::int64_t top = std::max<std::int64_t>(corner.y, 0);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t(corner.x) + image.width, frame.width);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t(corner.y) + image.height, frame.height);
    if (left >= right || top >= bottom) {
        return {0, 0, 0, 0};
    }
    return {std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
}

// Whether the slot's buffer has room for width x height pixels of this
// format; kept from frame to frame so a pointer at the edge allocates nothing.
bool Holds(const Raster::PixelBufferPtr& slot, std::int32_t width, std::int32_t height,
           std::uint8_t bitsPerPixel) {
    return slot && slot->bits != nullptr && slot->bitsPerPixel == bitsPerPixel &&
           slot->width >= width && slot->height >= height;
}

} // namespace

bool ComposeFrame(FrameState& state, const FocusBounds& bounds, Raster::ColourEffect cursorColour,
                  const Pellomarck::CursorReport* report, Raster::PixelBuffer* frame,
                  Lens::_Base* lens) {
    PointerPicture* pointer = FreshPointer(state);
    if (frame == nullptr || lens == nullptr) {
        return false;
    }
    state.focusPoint = NextFocus(state, bounds, report);
    if (pointer != nullptr && report != nullptr) {
        DrawPointer(*pointer, PointerCorner(*pointer, *report), cursorColour, *frame);
    }
    lens->Render(*frame, state.focusPoint.x, state.focusPoint.y);
    return true;
}

bool ComposeFrameInto(FrameState& state, const FocusBounds& bounds,
                      Raster::ColourEffect cursorColour, const Pellomarck::CursorReport* report,
                      Raster::PixelBuffer& source, Raster::PixelBuffer& target, Lens::_Base* lens) {
    if (source.bits == target.bits) {
        return ComposeFrame(state, bounds, cursorColour, report, &target, lens);
    }
    PointerPicture* pointer = FreshPointer(state);
    if (lens == nullptr) {
        return false;
    }
    Raster::Rect under{0, 0, 0, 0};
    Point corner{0, 0};
    const bool drawsPointer = pointer != nullptr && report != nullptr;
    if (drawsPointer) {
        corner = PointerCorner(*pointer, *report);
        under = Covered(source, *pointer->pointerImage, corner);
    }
    const std::int32_t underWidth = under.right - under.left;
    const std::int32_t underHeight = under.bottom - under.top;
    Raster::PixelBuffer saved{};
    if (underWidth > 0) {
        if (!Holds(state.underPointer, underWidth, underHeight, source.bitsPerPixel)) {
            Raster::EnsureSize(state.underPointer, std::uint16_t(underWidth),
                               std::uint16_t(underHeight), source.bitsPerPixel);
        }
        if (state.underPointer) {
            saved = *state.underPointer; // the corner of it that is needed now
            saved.width = std::uint16_t(underWidth);
            saved.height = std::uint16_t(underHeight);
            saved.borrowed = 1;
        }
        if (!state.underPointer || !Raster::Crop(source, under, saved)) {
            // Nowhere to keep the desktop's pixels: the picture is made in
            // target from a copy of source instead.
            return Raster::Copy(source, target) &&
                   ComposeFrame(state, bounds, cursorColour, report, &target, lens);
        }
    }
    state.focusPoint = NextFocus(state, bounds, report);
    if (drawsPointer) {
        DrawPointer(*pointer, corner, cursorColour, source);
    }
    // A desktop brought up to date over its whole area has pushed target's
    // lines out of the caches: the lens writes them past the caches then, so
    // they are not read first, and the desktop's own lines stay cached.
    const std::uint8_t storesPastCaches = target.storesPastCaches;
    target.storesPastCaches = source.sweptCaches;
    source.sweptCaches = 0;
    const bool drawn = lens->RenderInto(source, target, state.focusPoint.x, state.focusPoint.y);
    target.storesPastCaches = storesPastCaches;
    if (underWidth > 0) {
        Raster::Composite(source, saved, under.left, under.top);
    }
    return drawn;
}

} // namespace Dededid
