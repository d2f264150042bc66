/*
 * Computes each byte of an enlarged 32-bit picture on its own, straight from the source, keeping
 * nothing between pixels. A destination column and row are each turned into a place in the source,
 * and the source pixels around it are combined along the rows first, then down the column. Smooth
 * draws on two rows of two pixels, Sharp on five rows of five. Other formats and smoothing words
 * go to Stretch.
 */
#include "raster/EnlargeArithmetic.h"
#include "raster/PixelLayout.h"
#include "raster/reference/RasterReference.h"

namespace Raster::Reference {

namespace {

using Detail::LinearTap;
using Detail::SharpPlace;

// Channel c of the source pixel at (x, y), both held inside the buffer.
std::int32_t Channel(const PixelBuffer& source, std::int64_t x, std::int64_t y, std::size_t c) {
    // Edge pixels repeat outwards: with a width of 4, column -2 reads column 0 and column 5 reads
    // column 3. A width of 0 would give column -1, so callers must have ruled out empty buffers,
    // as Enlarge does.
    const std::int64_t column = x < 0 ? 0 : (x >= source.width ? source.width - 1 : x);
    const std::int64_t row = y < 0 ? 0 : (y >= source.height ? source.height - 1 : y);
    return source.bits[static_cast<std::size_t>(row) * source.pitch +
                       static_cast<std::size_t>(column) * 4 + c];
}

std::uint32_t SmoothChannel(const PixelBuffer& source, const LinearTap& across,
                            const LinearTap& down, std::size_t c) {
    const std::uint32_t x0 = across.first;
    // On the last column both taps name the same pixel, so the blend has no neighbour to mix in;
    // y1 does the same on the last row.
    const std::uint32_t x1 = across.first + 1 < source.width ? across.first + 1 : across.first;
    const std::uint32_t y0 = down.first;
    const std::uint32_t y1 = down.first + 1 < source.height ? down.first + 1 : down.first;
    // Along the row first, then between the two rows.
    const std::uint32_t top =
        Detail::Blend(static_cast<std::uint32_t>(Channel(source, x0, y0, c)),
                      static_cast<std::uint32_t>(Channel(source, x1, y0, c)), across.weight);
    const std::uint32_t bottom =
        Detail::Blend(static_cast<std::uint32_t>(Channel(source, x0, y1, c)),
                      static_cast<std::uint32_t>(Channel(source, x1, y1, c)), across.weight);
    return Detail::Blend(top, bottom, down.weight);
}

// The row's value along the row, then the five rows' values down the column.
std::uint32_t SharpChannel(const PixelBuffer& source, const SharpPlace& across,
                           const SharpPlace& down, std::int32_t acrossGain, std::int32_t downGain,
                           std::size_t c) {
    std::int32_t rows[5];
    for (std::int64_t o = -2; o <= 2; ++o) {
        // Signed 64-bit, so that near the top edge the row goes below 0 and Channel holds it at
        // row 0. An unsigned difference would wrap round and be held at the last row instead.
        const std::int64_t y = std::int64_t{down.nearest} + o;
        const std::int64_t x = across.nearest;
        const Detail::SharpTap tap = Detail::MakeSharpTap(
            Channel(source, x - 2, y, c), Channel(source, x - 1, y, c), Channel(source, x, y, c),
            Channel(source, x + 1, y, c), Channel(source, x + 2, y, c), acrossGain);
        // Offsets -2..2 land in slots 0..4, top row first, the order the tap below takes them in.
        rows[o + 2] =
            static_cast<std::int32_t>(Detail::SharpValue(tap, Detail::ScaledPhase(across.phase)));
    }
    // The five row results now stand in for source samples, with the gain and phase of the
    // vertical direction.
    const Detail::SharpTap tap =
        Detail::MakeSharpTap(rows[0], rows[1], rows[2], rows[3], rows[4], downGain);
    return Detail::SharpValue(tap, Detail::ScaledPhase(down.phase));
}

} // namespace

bool Enlarge(const PixelBuffer& source, PixelBuffer& destination, Smoothing smoothing) {
    if ((smoothing != Smoothing::Smooth && smoothing != Smoothing::Sharp) ||
        source.bitsPerPixel != 32 || destination.bitsPerPixel != 32) {
        return Reference::Stretch(source, destination);
    }
    if (!HasPixels(source) || !HasPixels(destination)) {
        return false;
    }
    const std::uint32_t sw = source.width;
    const std::uint32_t sh = source.height;
    const std::uint32_t dw = destination.width;
    const std::uint32_t dh = destination.height;
    for (std::uint32_t i = 0; i < dh; ++i) {
        for (std::uint32_t j = 0; j < dw; ++j) {
            std::uint8_t* out = destination.bits + std::size_t{i} * destination.pitch + 4u * j;
            // The fourth byte is interpolated like the other three.
            for (std::size_t c = 0; c < 4; ++c) {
                std::uint32_t value;
                if (smoothing == Smoothing::Smooth) {
                    value = SmoothChannel(source, Detail::MakeLinearTap(j, sw, dw),
                                          Detail::MakeLinearTap(i, sh, dh), c);
                } else {
                    value = SharpChannel(source, Detail::MakeSharpPlace(j, sw, dw),
                                         Detail::MakeSharpPlace(i, sh, dh),
                                         Detail::EdgeGain(sw, dw), Detail::EdgeGain(sh, dh), c);
                }
                out[c] = static_cast<std::uint8_t>(value);
            }
        }
    }
    return true;
}

} // namespace Raster::Reference
