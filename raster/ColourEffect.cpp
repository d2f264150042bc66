#include "raster/ColourEffect.h"

#include "raster/PixelLayout.h"
#include "raster/Simd.h"

#include <bit>
#include <cstring>

namespace Raster {

static_assert(std::endian::native == std::endian::little,
              "32-bit pixels are read as little-endian words");

namespace {

// Calls rowFunction(row, pixels) for every row; a buffer without padding is one long row.
template <typename RowFunction> void ForEachRow(PixelBuffer& buffer, RowFunction rowFunction) {
    if (buffer.pitch == RowBytes(buffer)) {
        rowFunction(buffer.bits, std::size_t{buffer.width} * buffer.height);
        return;
    }
    std::uint8_t* row = buffer.bits;
    for (std::size_t y = 0; y < buffer.height; ++y, row += buffer.pitch) {
        rowFunction(row, std::size_t{buffer.width});
    }
}

inline std::uint32_t Luminance(std::uint32_t b0, std::uint32_t b1, std::uint32_t b2) {
    return (55u * b0 + 181u * b1 + 20u * b2) >> 8;
}

} // namespace

void ApplyColourEffect(PixelBuffer& buffer, ColourEffect effect) {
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
    // The washed channels for every luminance, each an exact division by 255.
    const std::uint32_t c0 = colour & 0xFFu;
    const std::uint32_t c1 = (colour >> 8) & 0xFFu;
    const std::uint32_t c2 = (colour >> 16) & 0xFFu;
    std::uint32_t washed[256];
    for (std::uint32_t luminance = 0; luminance < 256; ++luminance) {
        washed[luminance] =
            (c0 * luminance / 255u) | (c1 * luminance / 255u) << 8 | (c2 * luminance / 255u) << 16;
    }
    if (buffer.bytesPerPixel == 4) {
        const Detail::SimdLevel level = Detail::ActiveSimd();
        ForEachRow(buffer, [&](std::uint8_t* row, std::size_t pixels) {
            std::size_t x = 0;
            if (level == Detail::SimdLevel::Avx2) {
                x = Detail::TintRowAvx2(row, pixels, colour);
            } else if (level == Detail::SimdLevel::Sse2) {
                x = Detail::TintRowSse2(row, pixels, colour);
            }
            for (; x < pixels; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, row + 4 * x, 4);
                const std::uint32_t luminance =
                    Luminance(pixel & 0xFFu, (pixel >> 8) & 0xFFu, (pixel >> 16) & 0xFFu);
                pixel = (pixel & 0xFF000000u) | washed[luminance];
                std::memcpy(row + 4 * x, &pixel, 4);
            }
        });
        return;
    }
    ForEachRow(buffer, [&washed](std::uint8_t* row, std::size_t pixels) {
        for (std::size_t x = 0; x < pixels; ++x) {
            std::uint8_t* pixel = row + 3 * x;
            const std::uint32_t value = washed[Luminance(pixel[0], pixel[1], pixel[2])];
            pixel[0] = static_cast<std::uint8_t>(value);
            pixel[1] = static_cast<std::uint8_t>(value >> 8);
            pixel[2] = static_cast<std::uint8_t>(value >> 16);
        }
    });
}

void Invert(PixelBuffer& buffer) {
    if (buffer.bitsPerPixel < 24 || !HasPixels(buffer)) {
        return;
    }
    if (buffer.bytesPerPixel == 4) {
        const Detail::SimdLevel level = Detail::ActiveSimd();
        ForEachRow(buffer, [level](std::uint8_t* row, std::size_t pixels) {
            std::size_t x = 0;
            if (level == Detail::SimdLevel::Avx2) {
                x = Detail::InvertRowAvx2(row, pixels);
            } else if (level == Detail::SimdLevel::Sse2) {
                x = Detail::InvertRowSse2(row, pixels);
            }
            for (; x < pixels; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, row + 4 * x, 4);
                pixel ^= 0x00FFFFFFu;
                std::memcpy(row + 4 * x, &pixel, 4);
            }
        });
        return;
    }
    // Every byte of a 24-bit pixel is a colour byte.
    ForEachRow(buffer, [](std::uint8_t* row, std::size_t pixels) {
        for (std::size_t i = 0; i < 3 * pixels; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] ^ 0xFFu);
        }
    });
}

} // namespace Raster
