#include "raster/CursorBits.h"

#include <cstring>

namespace Raster {

std::uint32_t DibStride(std::uint16_t bitsPerPixel, std::int32_t width) {
    const std::uint64_t bits = std::uint64_t(bitsPerPixel) * std::uint64_t(width < 0 ? 0 : width);
    return std::uint32_t((bits + 31) / 32 * 4);
}

std::uint32_t ColourTableBytes(std::uint16_t bitsPerPixel) {
    switch (bitsPerPixel) {
    case 16:
    case 32:
        return 3 * 4;
    case 24:
        return 0;
    default:
        return bitsPerPixel < 16 ? 4u << bitsPerPixel : 0;
    }
}

bool MaskBit(const BitmapBits& mask, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = mask.bits + std::size_t(y) * DibStride(mask.bitsPerPixel, mask.width);
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

namespace {

bool Usable(const BitmapBits& bitmap) {
    return bitmap.bits != nullptr && bitmap.width > 0 && bitmap.height > 0;
}

} // namespace

PixelBufferPtr DecodeCursor(const BitmapBits& mask, const BitmapBits* colour) {
    if (!Usable(mask) || mask.bitsPerPixel != 1) {
        return nullptr;
    }
    const std::int32_t width = mask.width;
    const std::int32_t height = colour != nullptr ? mask.height : mask.height / 2;
    if (colour != nullptr) {
        const bool deep = colour->bitsPerPixel == 24 || colour->bitsPerPixel == 32;
        if (!Usable(*colour) || !deep || colour->width < width || colour->height < height) {
            return nullptr;
        }
    }
    if (height <= 0 || width > 0xFFFF || height > 0xFFFF) {
        return nullptr;
    }
    PixelBufferPtr image = CreateBuffer();
    if (!image || !Allocate(*image, 32, std::uint16_t(width), std::uint16_t(height), false)) {
        return nullptr;
    }
    Fill(*image, kCursorTransparent);

    const std::uint32_t colourStride =
        colour != nullptr ? DibStride(colour->bitsPerPixel, colour->width) : 0;
    const std::uint32_t colourStep = colour != nullptr ? colour->bitsPerPixel / 8u : 0;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* out = image->bits + std::size_t(y) * image->pitch;
        for (std::int32_t x = 0; x < width; ++x, out += 4) {
            if (MaskBit(mask, x, y)) {
                // The monochrome I-beam draws mostly with these: screen XOR 1.
                if (colour == nullptr && MaskBit(mask, x, y + height)) {
                    std::memcpy(out, &kCursorInverting, 4);
                }
                continue;
            }
            if (colour != nullptr) {
                const std::uint8_t* in =
                    colour->bits + std::size_t(y) * colourStride + std::size_t(x) * colourStep;
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 0;
            } else {
                const std::uint32_t value = MaskBit(mask, x, y + height) ? 0x00FFFFFFu : 0u;
                std::memcpy(out, &value, 4);
            }
        }
    }
    return image;
}

} // namespace Raster
