#pragma once
// The sharp enlargement (Smoothing::Sharp) and its vector kernels.
// Internal to the raster library. Portable code.

#include "raster/PixelBuffer.h"
#include "raster/Simd.h"

#include <cstddef>
#include <cstdint>

namespace Raster::Detail {

// Enlarges 32-bit source into 32-bit destination, both with pixels. False,
// destination untouched, when its working memory cannot be had.
bool EnlargeSharp(const PixelBuffer& source, PixelBuffer& destination, SimdLevel level);

// Kernels over whole groups of pixels (EnlargeSharp.cpp has their scalar
// twins); each returns how many pixels it did, the caller finishes the row.
// Each byte of row outside those of above and below, that is not strictly
// between them (all ones), or between (zero): down the columns the rows above
// and below, along a row the same row a pixel earlier and later. Returns the
// bytes done.
std::size_t SharpOutsideSse2(const std::uint8_t* above, const std::uint8_t* row,
                             const std::uint8_t* below, std::uint8_t* out, std::size_t bytes);
std::size_t SharpOutsideAvx2(const std::uint8_t* above, const std::uint8_t* row,
                             const std::uint8_t* below, std::uint8_t* out, std::size_t bytes);

// The taps of the source pixels of one row, pixel by pixel: lo and hi one
// byte a channel, base and step one 16-bit word a channel (four a pixel).
struct SharpPlanes {
    std::uint8_t* lo;
    std::uint8_t* hi;
    std::int16_t* base;
    std::int16_t* step;
};
// Along a row: the taps of source pixels 0 ... pixels - 1 from the row
// starting two pixels early (padded) and the masks of SharpOutside along it
// starting one pixel early.
std::size_t SharpAlongSse2(const std::uint8_t* padded, const std::uint8_t* outside,
                           const SharpPlanes& taps, std::size_t pixels, std::int32_t gain);
std::size_t SharpAlongAvx2(const std::uint8_t* padded, const std::uint8_t* outside,
                           const SharpPlanes& taps, std::size_t pixels, std::int32_t gain);
// Along a row enlarged exactly two or four times: the values of destination
// pixels 0 ... 2 pixels - 1 (or 4 pixels - 1) straight from the padded row
// and its masks. Returns the source pixels done.
std::size_t SharpAlongTwiceSse2(const std::uint8_t* padded, const std::uint8_t* outside,
                                std::uint8_t* out, std::size_t pixels);
std::size_t SharpAlongTwiceAvx2(const std::uint8_t* padded, const std::uint8_t* outside,
                                std::uint8_t* out, std::size_t pixels);
std::size_t SharpAlongFourTimesSse2(const std::uint8_t* padded, const std::uint8_t* outside,
                                    std::uint8_t* out, std::size_t pixels);
std::size_t SharpAlongFourTimesAvx2(const std::uint8_t* padded, const std::uint8_t* outside,
                                    std::uint8_t* out, std::size_t pixels);
// Destination pixel j from the taps of source pixel nearest[j] at the four
// scaled phases at phases + 4 j, one byte a channel. The AVX2 kernel takes the
// taps of four destination pixels (eight of lo and hi) from the eight 32-bit
// pieces of a plane that start at the first one's nearest pixel, as
// SharpRowIndices lays them out; the planes have room for eight pixels
// beyond the row's last.
std::size_t SharpRowSse2(const SharpPlanes& taps, const std::uint32_t* nearest,
                         const std::int16_t* phases, std::uint8_t* out, std::size_t pixels);
std::size_t SharpRowAvx2(const SharpPlanes& taps, const std::uint32_t* nearest,
                         const std::int32_t* wordIndices, const std::int32_t* pixelIndices,
                         const std::int16_t* phases, std::uint8_t* out, std::size_t pixels);
// Down one band: count destination rows (pitch apart) whose nearest source
// row is rows[1], at their scaled phases; rows[0 ... 2] are the rows from one
// above to one below, one byte a channel, and outside[0 ... 2] their masks
// from SharpOutside. Returns the pixels done in every row.
std::size_t SharpBandSse2(const std::uint8_t* const rows[3], const std::uint8_t* const outside[3],
                          std::uint8_t* out, std::size_t pitch, const std::int32_t* phases,
                          std::size_t count, std::size_t pixels, std::int32_t gain);
std::size_t SharpBandAvx2(const std::uint8_t* const rows[3], const std::uint8_t* const outside[3],
                          std::uint8_t* out, std::size_t pitch, const std::int32_t* phases,
                          std::size_t count, std::size_t pixels, std::int32_t gain);
// Down one or two bands (one source row after the other) of a picture
// enlarged exactly two or four times down: their rows, as SharpBand makes
// them, from rows[0 ... bands + 2], the rows from one above the first band's
// source row to two below the last, and outside[0 ... 1], the masks of the
// first two; the masks of the rows below each band (which the next bands
// need) are made into nextOutside[0 ... bands - 1] for the pixels done.
std::size_t SharpBandTwiceSse2(const std::uint8_t* const rows[],
                               const std::uint8_t* const outside[2],
                               std::uint8_t* const nextOutside[], std::uint8_t* out,
                               std::size_t pitch, std::size_t pixels, int bands);
std::size_t SharpBandTwiceAvx2(const std::uint8_t* const rows[],
                               const std::uint8_t* const outside[2],
                               std::uint8_t* const nextOutside[], std::uint8_t* out,
                               std::size_t pitch, std::size_t pixels, int bands);
std::size_t SharpBandFourTimesSse2(const std::uint8_t* const rows[],
                                   const std::uint8_t* const outside[2],
                                   std::uint8_t* const nextOutside[], std::uint8_t* out,
                                   std::size_t pitch, std::size_t pixels, int bands);
std::size_t SharpBandFourTimesAvx2(const std::uint8_t* const rows[],
                                   const std::uint8_t* const outside[2],
                                   std::uint8_t* const nextOutside[], std::uint8_t* out,
                                   std::size_t pitch, std::size_t pixels, int bands);

} // namespace Raster::Detail
