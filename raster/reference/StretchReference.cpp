/*
 * Scales an image by point sampling, lays one image over another with clipping, and draws a
 * one-pixel frame. All three address pixels through PixelAt, which checks no bounds, so each tests
 * its buffers or clips first. Row padding is never written. A buffer without pixels makes Stretch
 * fail, while the other two treat it as nothing to do.
 */
#include "raster/PixelLayout.h"
#include "raster/reference/RasterReference.h"

namespace Raster::Reference {

namespace {

std::uint8_t* PixelAt(const PixelBuffer& buffer, std::size_t x, std::size_t y) {
    return buffer.bits + y * buffer.pitch + x * buffer.bytesPerPixel;
}

void PutPixel(PixelBuffer& buffer, std::size_t x, std::size_t y, std::uint32_t value) {
    std::uint8_t* out = PixelAt(buffer, x, y);
    for (std::size_t k = 0; k < buffer.bytesPerPixel; ++k) {
        out[k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

} // namespace

bool Stretch(const PixelBuffer& source, PixelBuffer& destination) {
    if (source.bitsPerPixel != destination.bitsPerPixel) {
        return false;
    }
    if (!HasPixels(source) || !HasPixels(destination)) {
        return false;
    }
    // The ratio is rounded to float and widened again for the product, and that rounding decides
    // which pixel is read. From 10 columns to 6 the float lies just below 5/3, so column 3 lands
    // just under 5 and truncates to source column 4. A ratio kept in double could pick
    // differently.
    const float rx = static_cast<float>(static_cast<double>(source.width) / destination.width);
    const float ry = static_cast<float>(static_cast<double>(source.height) / destination.height);
    for (std::size_t i = 0; i < destination.height; ++i) {
        const auto sy = static_cast<std::size_t>(static_cast<double>(i) * static_cast<double>(ry));
        for (std::size_t j = 0; j < destination.width; ++j) {
            const auto sx =
                static_cast<std::size_t>(static_cast<double>(j) * static_cast<double>(rx));
            const std::uint8_t* in = PixelAt(source, sx, sy);
            std::uint8_t* out = PixelAt(destination, j, i);
            for (std::size_t k = 0; k < destination.bytesPerPixel; ++k) {
                out[k] = in[k];
            }
        }
    }
    return true;
}

bool Composite(PixelBuffer& destination, const PixelBuffer& source, std::int32_t x,
               std::int32_t y) {
    // Unequal depths are refused only when both are below 24 bits: 8 onto 16 fails, 16 onto 32
    // goes on.
    if (source.bitsPerPixel < 24 && destination.bitsPerPixel < 24 &&
        source.bitsPerPixel != destination.bitsPerPixel) {
        return false;
    }
    if (!HasPixels(source) || !HasPixels(destination)) {
        return true;
    }
    // Only 32-bit pixels have the fourth byte that the key test reads.
    const bool keyed = !source.opaque && source.bitsPerPixel == 32;
    for (std::int64_t i = 0; i < source.height; ++i) {
        // 64-bit signed sums cannot overflow and can go negative. With y = -3, source rows 0 to 2
        // are skipped and row 3 lands on row 0.
        const std::int64_t row = y + i;
        if (row < 0 || row >= destination.height) {
            continue;
        }
        for (std::int64_t j = 0; j < source.width; ++j) {
            const std::int64_t column = x + j;
            if (column < 0 || column >= destination.width) {
                continue;
            }
            const std::uint8_t* in = PixelAt(source, std::size_t(j), std::size_t(i));
            // Only exactly 0xFF skips a pixel; any other value copies it whole, without blending.
            if (keyed && in[3] == 0xFF) {
                continue;
            }
            std::uint8_t* out = PixelAt(destination, std::size_t(column), std::size_t(row));
            for (std::size_t k = 0; k < destination.bytesPerPixel; ++k) {
                out[k] = k < source.bytesPerPixel ? in[k] : 0;
            }
        }
    }
    return true;
}

bool DrawBevel(PixelBuffer& buffer, BevelColourValues colours) {
    if (!HasPixels(buffer)) {
        return true;
    }
    const std::uint32_t highlight = PixelFromColourValue(colours.highlight);
    const std::uint32_t shadow = PixelFromColourValue(colours.shadow);
    const std::size_t right = buffer.width - 1u;
    const std::size_t bottom = buffer.height - 1u;
    for (std::size_t x = 0; x < buffer.width; ++x) {
        PutPixel(buffer, x, 0, highlight);
        PutPixel(buffer, x, bottom, shadow);
    }
    // The columns come second and so settle the corners: bottom-left ends as highlight, top-right
    // as shadow. A 1 x 1 buffer ends as shadow, the last write.
    for (std::size_t y = 0; y < buffer.height; ++y) {
        PutPixel(buffer, 0, y, highlight);
        PutPixel(buffer, right, y, shadow);
    }
    return true;
}

} // namespace Raster::Reference
