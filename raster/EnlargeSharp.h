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
// Along a row: the taps of source pixels 0 ... pixels - 1 of a row
// that starts two pixels early and ends two late (padded), 16 16-bit words a
// pixel: base, step, lo, hi, four channels each.
std::size_t SharpTapsSse2(const std::uint8_t* padded, std::int16_t* taps, std::size_t pixels,
                          std::int32_t gain);
std::size_t SharpTapsAvx2(const std::uint8_t* padded, std::int16_t* taps, std::size_t pixels,
                          std::int32_t gain);
// Destination pixel j from the taps of source pixel nearest[j] at the four
// scaled phases at phases + 4 j, one 16-bit word a channel.
std::size_t SharpRowSse2(const std::int16_t* taps, const std::uint32_t* nearest,
                         const std::int16_t* phases, std::int16_t* out, std::size_t pixels);
std::size_t SharpRowAvx2(const std::int16_t* taps, const std::uint32_t* nearest,
                         const std::int16_t* phases, std::int16_t* out, std::size_t pixels);
// Down one band: count destination rows (pitch apart) whose nearest
// source row is rows[2], at their scaled phases; rows[0 ... 4] are the rows two
// above to two below, one 16-bit word a channel. Returns the pixels done in
// every row.
std::size_t SharpBandSse2(const std::int16_t* const rows[5], std::uint8_t* out, std::size_t pitch,
                          const std::int32_t* phases, std::size_t count, std::size_t pixels,
                          std::int32_t gain);
std::size_t SharpBandAvx2(const std::int16_t* const rows[5], std::uint8_t* out, std::size_t pitch,
                          const std::int32_t* phases, std::size_t count, std::size_t pixels,
                          std::int32_t gain);

} // namespace Raster::Detail
