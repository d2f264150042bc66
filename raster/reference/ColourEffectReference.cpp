/*
 * Recolours a buffer in place, pixel by pixel, as the plain result the fuzzer compares byte for
 * byte. One effect word picks a tint or an inversion; both leave buffers below 24 bits unchanged
 * and never write a pixel's fourth byte.
 */
#include "raster/PixelLayout.h"
#include "raster/reference/RasterReference.h"

namespace Raster::Reference {

void ApplyColourEffect(PixelBuffer& buffer, std::uint32_t effect) {
    // A top byte of 0 tints, so the word 0 tints to black; 0xFF000001 inverts, and 0xFF000000
    // changes nothing.
    if ((effect & 0xFF000000u) == 0) {
        Tint(buffer, effect);
    } else if ((effect & 0x00FFFFFFu) != 0) {
        Invert(buffer);
    }
}

void Tint(PixelBuffer& buffer, std::uint32_t colour) {
    if (buffer.bitsPerPixel < 24 || !HasPixels(buffer)) {
        return;
    }
    const unsigned c0 = colour & 0xFFu;
    const unsigned c1 = (colour >> 8) & 0xFFu;
    const unsigned c2 = (colour >> 16) & 0xFFu;
    for (std::size_t y = 0; y < buffer.height; ++y) {
        for (std::size_t x = 0; x < buffer.width; ++x) {
            std::uint8_t* pixel = buffer.bits + y * buffer.pitch + x * buffer.bytesPerPixel;
            // The weights add up to 256, so white gives 255 * 256 >> 8 = 255. Taken before the
            // writes below replace the bytes it reads.
            const unsigned level = (55u * pixel[0] + 181u * pixel[1] + 20u * pixel[2]) >> 8;
            pixel[0] = static_cast<std::uint8_t>(c0 * level / 255u);
            pixel[1] = static_cast<std::uint8_t>(c1 * level / 255u);
            pixel[2] = static_cast<std::uint8_t>(c2 * level / 255u);
        }
    }
}

void Invert(PixelBuffer& buffer) {
    if (buffer.bitsPerPixel < 24 || !HasPixels(buffer)) {
        return;
    }
    for (std::size_t y = 0; y < buffer.height; ++y) {
        for (std::size_t x = 0; x < buffer.width; ++x) {
            std::uint8_t* pixel = buffer.bits + y * buffer.pitch + x * buffer.bytesPerPixel;
            for (std::size_t k = 0; k < 3; ++k) {
                pixel[k] = static_cast<std::uint8_t>(255u - pixel[k]);
            }
        }
    }
}

} // namespace Raster::Reference
