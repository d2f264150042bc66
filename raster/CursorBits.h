#pragma once
// Turning the bitmaps of a cursor into a 32-bit pixel buffer: the row and bit
// arithmetic of device-independent bitmaps. Portable code: the Windows side
// (raster/CursorImage.h) only reads the bitmaps.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Raster {

// Pixels of a device-independent bitmap, rows top-down, each row starting on a
// 32-bit boundary (see DibStride).
struct BitmapBits {
    const std::uint8_t* bits;
    std::int32_t width;
    std::int32_t height; // positive
    std::uint16_t bitsPerPixel;
};

// Bytes from one row to the next: ((bitsPerPixel * width + 31) / 32) * 4.
std::uint32_t DibStride(std::uint16_t bitsPerPixel, std::int32_t width);
// Bytes of the colour table after a 40-byte header: the three masks for 16
// and 32 bits, none for 24, 2^n entries of 4 bytes for n bits otherwise.
std::uint32_t ColourTableBytes(std::uint16_t bitsPerPixel);
// Bit (7 - x mod 8) of byte x / 8 of row y: most significant bit first.
bool MaskBit(const BitmapBits& mask, std::int32_t x, std::int32_t y);

// Transparent pixels carry this value (fourth byte 0xFF).
inline constexpr std::uint32_t kCursorTransparent = 0xFF0000FFu;
// Pixels that invert the screen under them carry fourth byte 0xFE; the colour
// bytes say nothing (raster/CursorPixels.h turns them into the inverse of a
// frame's pixels before the image is drawn).
inline constexpr std::uint32_t kCursorInverting = 0xFEFFFFFFu;
inline constexpr std::uint8_t kCursorInvertingKey = 0xFE;

// The cursor as a new 32-bit, non-opaque buffer. With a colour bitmap (24 or 32
// bits per pixel, at least the mask's size) the image is the mask's size and a
// pixel whose AND bit is clear takes the colour's blue, green and red with
// fourth byte 0. Without one the mask holds the AND plane above the XOR plane,
// the image is half the mask's height, AND 0 gives black (XOR 0) or white
// (XOR 1), and AND 1 with XOR 1 an inverting pixel. Pixels whose AND bit is
// set are otherwise transparent. Null when the
// bitmaps do not fit these rules or memory runs out.
PixelBufferPtr DecodeCursor(const BitmapBits& mask, const BitmapBits* colour);

} // namespace Raster
