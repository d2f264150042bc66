#pragma once
// What the render thread carries from frame to frame, and the one step that
// turns a captured screen into the picture to present. Portable code.

#include "app/PointerShapes.h"
#include "hooklib/CursorReport.h"
#include "lens/Lens.h"
#include "raster/ColourEffect.h"
#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Dededid {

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
    // The pointer the system shows, set before each frame; a frame whose
    // shape differs from the last one's changes the picture.
    PointerShape pointerShape;
    PointerShapes pointers;
    // The desktop's pixels under the pointer while the pointer is drawn into
    // a picture that must stay the desktop's (ComposeFrameInto).
    Raster::PixelBufferPtr underPointer;
};

// Gives the state the arrow as its only pointer image (for every shape);
// false (state left without images) when the image is missing, shows nothing
// or its copy cannot be made.
bool SetPointerImage(FrameState& state, Raster::PixelBufferPtr image, Point hotspot);

// The focus point a frame with this report takes: the report's point of its
// kind, clamped to the bounds; the state's point without news.
Point NextFocus(const FrameState& state, const FocusBounds& bounds,
                const Pellomarck::CursorReport* report);

// Restores the image of the current pointer shape, moves the focus point by
// the report, draws the recoloured pointer into the frame at the last
// pointer position, its hot spot there, and lets the lens draw into the
// frame. Inverting pixels of the pointer show the inverse of the frame's
// pixels under them (a tint then washes them like the rest of the pointer).
// Without a report (no hook library) the focus point stays and no pointer is
// drawn. False, with nothing drawn and the focus point unchanged, when there
// is no frame or no lens.
bool ComposeFrame(FrameState& state, const FocusBounds& bounds, Raster::ColourEffect cursorColour,
                  const Pellomarck::CursorReport* report, Raster::PixelBuffer* frame,
                  Lens::_Base* lens);

// ComposeFrame's picture drawn into target from the pixels of source, which
// holds them again afterwards: the pointer is drawn into source, the pixels
// under it saved first and put back once the lens has drawn, so the lens
// reads source and writes target in one pass. Target may be source itself,
// the same memory (ComposeFrame). False, with nothing drawn and the focus
// point unchanged, when there is no lens; false also when the lens refused
// to draw (target not source's size and format, no settings). A source
// marked sweptCaches has the lens store target past the caches, and its
// mark cleared.
bool ComposeFrameInto(FrameState& state, const FocusBounds& bounds,
                      Raster::ColourEffect cursorColour, const Pellomarck::CursorReport* report,
                      Raster::PixelBuffer& source, Raster::PixelBuffer& target, Lens::_Base* lens);

} // namespace Dededid
