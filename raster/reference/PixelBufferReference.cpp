/*
 * Copies, crops and fills pixel rectangles one byte at a time. Every operation tests its buffers
 * first, because PixelAt forms addresses without any bounds check. The pixel loops write pixel
 * bytes only and leave row padding alone; Copy's single-block path also carries the padding
 * between rows.
 */
#include "raster/PixelLayout.h"
#include "raster/reference/RasterReference.h"

namespace Raster::Reference {

namespace {

std::uint8_t* PixelAt(const PixelBuffer& buffer, std::size_t x, std::size_t y) {
    return buffer.bits + y * buffer.pitch + x * buffer.bytesPerPixel;
}

} // namespace

bool Copy(const PixelBuffer& source, PixelBuffer& destination) {
    // Sizes are compared before emptiness, so a mismatch fails even when a buffer has no pixels.
    if (source.width != destination.width || source.height != destination.height) {
        return false;
    }
    if (!HasPixels(source) || !HasPixels(destination)) {
        return true;
    }
    if (source.bitsPerPixel == destination.bitsPerPixel && source.pitch == destination.pitch) {
        // One block, the padding between rows included, ending with the last row.
        const std::size_t bytes = std::size_t{source.pitch} * (source.height - 1u) +
                                  std::size_t{source.width} * source.bytesPerPixel;
        // For 5 x 3 pixels of 3 bytes at pitch 16 this is 16 * 2 + 15 = 47 bytes, so nothing is
        // touched after the last pixel.
        for (std::size_t i = 0; i < bytes; ++i) {
            destination.bits[i] = source.bits[i];
        }
        return true;
    }
    for (std::size_t y = 0; y < source.height; ++y) {
        for (std::size_t x = 0; x < source.width; ++x) {
            const std::uint8_t* in = PixelAt(source, x, y);
            std::uint8_t* out = PixelAt(destination, x, y);
            for (std::size_t k = 0; k < destination.bytesPerPixel; ++k) {
                // Between depths the low bytes carry over: 24 to 32 bits zeroes the fourth byte,
                // 32 to 24 drops it.
                out[k] = k < source.bytesPerPixel ? in[k] : 0;
            }
        }
    }
    return true;
}

bool Crop(const PixelBuffer& source, const Rect& rect, PixelBuffer& destination) {
    if (source.bitsPerPixel != destination.bitsPerPixel || !HasPixels(source) ||
        !HasPixels(destination)) {
        return false;
    }
    // Widening before the subtraction keeps extreme edges from overflowing; a reversed rectangle
    // gives a negative extent, which matches no size.
    if (std::int64_t{rect.right} - rect.left != destination.width ||
        std::int64_t{rect.bottom} - rect.top != destination.height) {
        return false;
    }
    if (rect.left < 0 || rect.top < 0 || rect.right > source.width || rect.bottom > source.height) {
        return false;
    }
    for (std::size_t i = 0; i < destination.height; ++i) {
        for (std::size_t j = 0; j < destination.width; ++j) {
            // The sums are unsigned, which is sound only because negative edges were refused
            // above.
            const std::uint8_t* in = PixelAt(source, rect.left + j, rect.top + i);
            std::uint8_t* out = PixelAt(destination, j, i);
            for (std::size_t k = 0; k < destination.bytesPerPixel; ++k) {
                out[k] = in[k];
            }
        }
    }
    return true;
}

void Fill(PixelBuffer& buffer, std::uint32_t value) {
    if (!HasPixels(buffer)) {
        return;
    }
    for (std::size_t y = 0; y < buffer.height; ++y) {
        for (std::size_t x = 0; x < buffer.width; ++x) {
            std::uint8_t* out = PixelAt(buffer, x, y);
            for (std::size_t k = 0; k < buffer.bytesPerPixel; ++k) {
                out[k] = static_cast<std::uint8_t>(value >> (8 * k));
            }
        }
    }
}

} // namespace Raster::Reference
