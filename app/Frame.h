#pragma once
// What the render thread carries from frame to frame, and the one step that
// turns a captured screen into the picture to present. Portable code.

#include "hooklib/CursorReport.h"
#include "lens/Lens.h"
#include "raster/ColourEffect.h"
#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Dededid {

struct Point {
    std::int32_t x;
    std::int32_t y;
};

// Inclusive limits of the focus point: a point may lie on the column just
// right of the screen or on the row just below it.
struct FocusBounds {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

struct FrameState {
    Point focusPoint{0, 0};
    Point hotspot{0, 0};
    Raster::PixelBufferPtr pointerImage;  // restored, recoloured and drawn every frame
    Raster::PixelBufferPtr pointerSource; // pristine copy of the same image
};

// Gives the state a pointer image and its pristine copy; false (state left
// without images) when the image is missing or the copy cannot be made.
bool SetPointerImage(FrameState& state, Raster::PixelBufferPtr image, Point hotspot);

// Restores the pointer image, moves the focus point by the report, draws the
// recoloured pointer into the frame at the last pointer position and lets the
// lens draw into the frame. Without a report (no hook library) the focus point
// stays and no pointer is drawn. False, with nothing drawn and the focus
// point unchanged, when there is no frame or no lens.
bool ComposeFrame(FrameState& state, const FocusBounds& bounds, Raster::ColourEffect cursorColour,
                  const Pellomarck::CursorReport* report, Raster::PixelBuffer* frame,
                  Lens::_Base* lens);

} // namespace Dededid
