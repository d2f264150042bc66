#pragma once
// The pictures of the pointer shapes a frame may draw: the standard system
// pointers captured at start-up, a few programs' own pointers captured when
// first seen, and the arrow, drawn for any shape that cannot be captured.
// Portable code.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Dededid {

struct Point {
    std::int32_t x;
    std::int32_t y;
};

// The system's handle of a cursor, as a number.
using CursorHandle = std::uintptr_t;

// The pointer as the system shows it in one frame.
struct PointerShape {
    bool showing = true;
    CursorHandle handle = 0; // 0: not known, the arrow is drawn
    bool operator==(const PointerShape&) const = default;
};

// One pointer image ready to draw: the working image is restored from the
// pristine copy, recoloured and drawn in every frame that shows this shape.
struct PointerPicture {
    Point hotspot{0, 0};
    Raster::PixelBufferPtr pointerImage;
    Raster::PixelBufferPtr pointerSource;
    bool Drawable() const { return pointerImage && pointerSource; }
};

// Makes the picture from a capture. False, picture left empty, when there is
// no capture, the capture shows nothing (Raster::IsDrawableCursor) or its
// copy cannot be made.
bool MakePointerPicture(PointerPicture& picture, Raster::PixelBufferPtr image, Point hotspot);

// Reads a cursor by its handle; null when it cannot be read.
using CaptureCursorFunction = Raster::PixelBufferPtr (*)(CursorHandle cursor, Point& hotspot);

class PointerShapes {
public:
    static constexpr int kStandardCount = 13;
    static constexpr int kCachedCount = 4;

    // The arrow and its handle. The arrow is drawn for that handle, for
    // handle 0 and for every shape that could not be captured. False when
    // the image cannot be drawn (then no shape falls back to anything).
    bool SetArrow(CursorHandle handle, Raster::PixelBufferPtr image, Point hotspot);
    // A standard pointer by its handle. One whose capture cannot be drawn
    // is still kept: its handle draws the arrow. False when the capture
    // cannot be drawn or the table is full.
    bool AddStandard(CursorHandle handle, Raster::PixelBufferPtr image, Point hotspot);
    // How handles that are neither the arrow nor standard are read.
    void SetCapture(CaptureCursorFunction function) { capture = function; }

    // The picture to draw for the shape; null for none (the pointer is
    // hidden, or the arrow is missing too). Any other handle is captured the
    // first time it is seen and kept, a failed capture as well (it draws the
    // arrow); when all places are taken the least recently drawn one gives
    // way. Only the capture of a new handle allocates.
    PointerPicture* Choose(const PointerShape& shape);

    const PointerPicture& Arrow() const { return arrow; }

private:
    struct Standard {
        CursorHandle handle = 0;
        PointerPicture picture;
    };
    struct Cached {
        CursorHandle handle = 0;
        std::uint64_t lastUse = 0; // 0: the place is free
        PointerPicture picture;
    };

    PointerPicture* OrArrow(PointerPicture& picture);
    Cached& PlaceFor(CursorHandle handle);

    PointerPicture arrow;
    CursorHandle arrowHandle = 0;
    Standard standard[kStandardCount];
    int standardCount = 0;
    Cached cached[kCachedCount];
    std::uint64_t uses = 0;
    CaptureCursorFunction capture = nullptr;
};

} // namespace Dededid
