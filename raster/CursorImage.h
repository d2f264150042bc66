#pragma once
// Reading a cursor's bitmaps through GDI into a 32-bit pixel buffer. Windows
// only; the pixel rules are in raster/CursorBits.h.

#include "raster/PixelBuffer.h"

#include <cstdint>
#include <memory>
#include <windows.h>

namespace Raster {

struct HotSpot {
    std::int32_t x;
    std::int32_t y;
};

struct FreeDeleter {
    void operator()(void* memory) const;
};

// A bitmap's pixels as a top-down device-independent bitmap.
struct BitmapPixels {
    BITMAP description{};
    std::int32_t width = 0;
    std::int32_t height = 0; // positive
    std::uint16_t bitsPerPixel = 0;
    std::unique_ptr<std::uint8_t, FreeDeleter> bits;
};

// Reads the bitmap at its own depth, or at bitsPerPixel when that is not 0.
// False when the bitmap cannot be described or memory runs out.
bool ReadBitmapBits(HDC dc, HBITMAP bitmap, BitmapPixels& out, std::uint16_t bitsPerPixel = 0);

// The cursor (or icon) as a new 32-bit buffer whose transparent pixels have
// fourth byte 0xFF; its hot spot in *hotSpot when given. Null when the cursor
// cannot be read, also when no device context can be made to read it with.
PixelBufferPtr CaptureCursorImage(HICON cursor, HotSpot* hotSpot);

// Makes the device context the cursor's bitmaps are read through (the
// display's by default); the caller deletes it with DeleteDC.
using CursorDcFunction = HDC (*)();
// Puts in another maker (null for the default) and answers the previous one.
// For tests; not to be changed while a cursor is being read.
CursorDcFunction SetCursorDcFunction(CursorDcFunction function);

} // namespace Raster
