#include "raster/CursorPixels.h"

#include "raster/CursorBits.h"
#include "raster/PixelLayout.h"

#include <cstring>

namespace Raster {

namespace {

bool Has32BitPixels(const PixelBuffer& buffer) {
    return HasPixels(buffer) && buffer.bitsPerPixel == 32;
}

std::uint32_t Read(const PixelBuffer& buffer, std::int64_t x, std::int64_t y) {
    std::uint32_t value;
    std::memcpy(&value, buffer.bits + std::size_t(y) * buffer.pitch + std::size_t(x) * 4, 4);
    return value;
}

} // namespace

bool IsDrawableCursor(const PixelBuffer& cursor) {
    if (!Has32BitPixels(cursor) || (cursor.width == 1 && cursor.height == 1)) {
        return false;
    }
    for (std::int32_t y = 0; y < cursor.height; ++y) {
        for (std::int32_t x = 0; x < cursor.width; ++x) {
            if (Read(cursor, x, y) >> 24 != 0xFF) {
                return true;
            }
        }
    }
    return false;
}

bool ResolveInvertingPixels(PixelBuffer& cursor, const PixelBuffer& frame, std::int32_t x,
                            std::int32_t y, bool invert) {
    if (!Has32BitPixels(cursor) || !Has32BitPixels(frame)) {
        return false;
    }
    const std::uint32_t flip = invert ? 0x00FFFFFFu : 0u;
    for (std::int32_t cy = 0; cy < cursor.height; ++cy) {
        std::uint8_t* row = cursor.bits + std::size_t(cy) * cursor.pitch;
        const std::int64_t fy = std::int64_t(y) + cy;
        for (std::int32_t cx = 0; cx < cursor.width; ++cx) {
            std::uint8_t* pixel = row + std::size_t(cx) * 4;
            if (pixel[3] != kCursorInvertingKey) {
                continue;
            }
            const std::int64_t fx = std::int64_t(x) + cx;
            std::uint32_t value = kCursorTransparent;
            if (fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height) {
                value = (Read(frame, fx, fy) ^ flip) & 0x00FFFFFFu;
            }
            std::memcpy(pixel, &value, 4);
        }
    }
    return true;
}

} // namespace Raster
