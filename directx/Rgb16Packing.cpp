/*
 * Packs frames into 16-bit RGB by two routes that must give the same bytes. PackRgb16 sends 4-byte
 * pixels to the vector dispatch and 3-byte pixels to the table-driven rows, and leaves other sizes
 * to PackRgb16Reference, which does the arithmetic for each pixel. A change to rounding or field
 * positions has to be made in the tables, the vector kernels and the reference alike.
 */
#include "directx/Rgb16Packing.h"

#include "directx/PackingRows.h"
#include "directx/PackingSimd.h"

namespace Orvex::DirectX {

void PackRgb16Reference(const Raster::PixelBuffer& source, std::uint8_t* destination,
                        std::uint32_t destinationPitch, std::uint32_t greenMask) {
    const bool sixBitGreen = greenMask == GreenMask565;
    for (int r = 0; r < source.height; ++r) {
        const std::uint8_t* sourceRow = source.bits + static_cast<std::size_t>(r) * source.pitch;
        std::uint8_t* out = destination + static_cast<std::size_t>(r) * destinationPitch;
        for (int x = 0; x < source.width; ++x) {
            const std::uint8_t* pixel = sourceRow + x * source.bytesPerPixel;
            // Adding 127 before the division rounds to nearest: 128 gives (3968 + 127) / 255 = 16,
            // where plain truncation would give 15.
            const unsigned blue = (pixel[0] * 31u + 127) / 255;
            const unsigned red = (pixel[2] * 31u + 127) / 255;
            unsigned value;
            if (sixBitGreen) {
                const unsigned green = (pixel[1] * 63u + 127) / 255;
                value = red << 11 | green << 5 | blue;
            } else {
                const unsigned green = (pixel[1] * 31u + 127) / 255;
                value = red << 10 | green << 5 | blue;
            }
            // Low byte first, whatever the host's byte order: grey 128 in 5-6-5 is 0x8410, stored
            // as 0x10, 0x84.
            out[2 * x] = static_cast<std::uint8_t>(value);
            out[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
}

void PackRgb16(const Raster::PixelBuffer& source, std::uint8_t* destination,
               std::uint32_t destinationPitch, std::uint32_t greenMask) {
    const bool sixBitGreen = greenMask == GreenMask565;
    if (source.bytesPerPixel == 4) {
        Simd::PackRgb16From32(Simd::BestLevel(), source, destination, destinationPitch,
                              sixBitGreen);
    } else if (source.bytesPerPixel == 3) {
        const PackingRows::ChannelTables& tables =
            sixBitGreen ? PackingRows::tables565 : PackingRows::tables555;
        PackingRows::ForEachRow(source, destination, destinationPitch,
                                [&](const std::uint8_t* in, std::uint8_t* out) {
                                    PackingRows::PackRgb16Row<3>(in, out, source.width, tables);
                                });
    } else {
        // The row templates need a step fixed at compile time; the reference advances by
        // bytesPerPixel instead.
        PackRgb16Reference(source, destination, destinationPitch, greenMask);
    }
}

} // namespace Orvex::DirectX
