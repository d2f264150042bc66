/*
 * Turns pairs of RGB-like pixels into four bytes each: one luma per pixel and two chroma values
 * shared by the pair. PackYuv picks a row packer by pixel size, while PackYuvReference does the
 * same arithmetic pixel by pixel and also takes the pixel sizes that have no packer. Neither keeps
 * state between calls.
 */
#include "directx/YuvPacking.h"

#include "directx/PackingRows.h"
#include "directx/PackingSimd.h"

namespace Orvex::DirectX {

namespace {

// Studio-range weights applied to the bytes in memory order (first byte 66 in
// luma). >> on a negative int is an arithmetic shift (rounds toward minus
// infinity).
int Luma(const std::uint8_t* pixel) {
    // Runs from 16 for black to 235 for white: 220 * 255 + 128 = 56228, >> 8 gives 219, plus 16.
    return ((66 * pixel[0] + 129 * pixel[1] + 25 * pixel[2] + 128) >> 8) + 16;
}

int FirstChroma(const std::uint8_t* pixel) {
    // The weights sum to zero, so any grey gives 128; the extremes are 16 and 240, so the later
    // cast to a byte loses nothing.
    return ((112 * pixel[0] - 94 * pixel[1] - 18 * pixel[2] + 128) >> 8) + 128;
}

int SecondChroma(const std::uint8_t* pixel) {
    return ((-38 * pixel[0] - 74 * pixel[1] + 112 * pixel[2] + 128) >> 8) + 128;
}

} // namespace

void PackYuvReference(const Raster::PixelBuffer& source, std::uint8_t* destination,
                      std::uint32_t destinationPitch, std::uint32_t fourCc) {
    for (int r = 0; r < source.height; ++r) {
        const std::uint8_t* sourceRow = source.bits + static_cast<std::size_t>(r) * source.pitch;
        std::uint8_t* out = destination + static_cast<std::size_t>(r) * destinationPitch;
        // Stopping at width - 1 keeps right inside the row: width 5 packs columns 0 to 3, and
        // width 1 packs nothing.
        for (int j = 0; j < source.width - 1; j += 2) {
            const std::uint8_t* left = sourceRow + j * source.bytesPerPixel;
            const std::uint8_t* right = left + source.bytesPerPixel;
            const int yLeft = Luma(left);
            const int yRight = Luma(right);
            // Each pixel's chroma is rounded before the mean, and the mean rounds down: 128 and
            // 131 give 129. Averaging the pixels first could differ by one.
            const int c1 = (FirstChroma(left) + FirstChroma(right)) >> 1;
            const int c2 = (SecondChroma(left) + SecondChroma(right)) >> 1;
            if (fourCc == FourCcUyvy) {
                out[0] = static_cast<std::uint8_t>(c1);
                out[1] = static_cast<std::uint8_t>(yLeft);
                out[2] = static_cast<std::uint8_t>(c2);
                out[3] = static_cast<std::uint8_t>(yRight);
            } else {
                out[0] = static_cast<std::uint8_t>(yLeft);
                out[1] = static_cast<std::uint8_t>(c2);
                out[2] = static_cast<std::uint8_t>(yRight);
                out[3] = static_cast<std::uint8_t>(c1);
            }
            out += 4;
        }
    }
}

void PackYuv(const Raster::PixelBuffer& source, std::uint8_t* destination,
             std::uint32_t destinationPitch, std::uint32_t fourCc) {
    const bool uyvy = fourCc == FourCcUyvy;
    if (source.bytesPerPixel == 4) {
        Simd::PackYuv32(Simd::BestLevel(), source, destination, destinationPitch, uyvy);
    } else if (source.bytesPerPixel == 3) {
        // The overlay's fallback frame, once.
        PackingRows::ForEachRow(
            source, destination, destinationPitch, [&](const std::uint8_t* in, std::uint8_t* out) {
                // The last argument counts pairs, so an odd column drops out here as in the
                // reference.
                uyvy ? PackingRows::PackYuvRow<3, true>(in, out, source.width / 2)
                     : PackingRows::PackYuvRow<3, false>(in, out, source.width / 2);
            });
    } else {
        PackYuvReference(source, destination, destinationPitch, fourCc);
    }
}

} // namespace Orvex::DirectX
