#pragma once
// The smooth enlargement (Smoothing::Smooth) and its vector kernels.
// Internal to the raster library. Portable code.

#include "raster/PixelBuffer.h"
#include "raster/Simd.h"

#include <cstddef>
#include <cstdint>

namespace Raster::Detail {

// Enlarges 32-bit source into 32-bit destination, both with pixels. False,
// destination untouched, when its working memory cannot be had.
bool EnlargeSmooth(const PixelBuffer& source, PixelBuffer& destination, SimdLevel level);

// Kernels over whole groups of pixels (EnlargeSmooth.cpp has their scalar
// twins); each returns how many pixels (or bytes) it did, the caller finishes
// the row.
//
// Along a row, any ratio: destination pixel j blends source pixels firsts[j]
// and firsts[j] + 1 (the row has one pixel more than it uses) by the 16-bit
// weights at weights + 8 j: 128 - w four times, then w four times. The AVX2
// kernel takes the byte pairs -w, w, four times, at pairs + 8 j.
std::size_t SmoothRowSse2(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* firsts,
                          const std::int16_t* weights, std::size_t pixels);
std::size_t SmoothRowAvx2(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* firsts,
                          const std::int8_t* pairs, std::size_t pixels);

// Along a row enlarged enough that every four destination pixels take their
// source pixels from four neighbours: destination pixels 8 b ... 8 b + 7 from
// the 16-byte windows of the row at byte offsets windows[2 b] (pixels
// 8 b ... 8 b + 3) and windows[2 b + 1] (the next four), by the 128 bytes at
// blocks + 128 b, SmoothBlock's layout.
struct SmoothBlock {
    // Byte shuffles that lay out, in the window of each 128-bit lane, the
    // channel pairs (first, second) of two destination pixels: pixels 0, 1
    // (lane 0) and 4, 5 (lane 1) in the first, 2, 3 and 6, 7 in the second.
    std::int8_t pairs[2][32];
    // The multiply-add weights of those pairs, 128 - w and w, both at most
    // 127: a weight of 0 is taken as 1 with the second pixel the first.
    std::int8_t weights[2][32];
};
std::size_t SmoothWindowsAvx2(const std::uint8_t* in, std::uint8_t* out,
                              const std::uint32_t* windows, const SmoothBlock* blocks,
                              std::size_t pixels);

// Along a row enlarged exactly twice: destination pixels 2 m + 1 and 2 m + 2
// lie a quarter of the way from source pixel m to m + 1 and a quarter of the
// way back (weights 32 and 96). For m = 0, 1, ... up to the number returned,
// which leaves out at least the last source pixel.
std::size_t SmoothDoubleSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);
std::size_t SmoothDoubleAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);

// Down: every byte Blend(a, b, weight) into out and, where nextOut is not
// null, Blend(a, b, nextWeight) into nextOut (the next destination row
// between the same two source rows) in the same pass; weights 1 ... 127.
// Returns the bytes done in each row.
std::size_t BlendRowsSse2(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes,
                          std::uint8_t* out, std::uint32_t weight, std::uint8_t* nextOut,
                          std::uint32_t nextWeight);
std::size_t BlendRowsAvx2(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes,
                          std::uint8_t* out, std::uint32_t weight, std::uint8_t* nextOut,
                          std::uint32_t nextWeight);

} // namespace Raster::Detail
