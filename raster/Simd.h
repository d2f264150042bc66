#pragma once
// The vector paths of the pixel operations. On x86 the SSE2 and AVX2 kernels
// are built in files of their own with those instruction sets, and the best
// one the processor has is chosen once; the scalar paths stay available
// everywhere and handle the tails of rows.

#include <cstddef>
#include <cstdint>

namespace Raster::Detail {

enum class SimdLevel { None, Sse2, Avx2 };

// What the processor offers (none where no kernels are built).
SimdLevel AvailableSimd();
// Tests cap the level to check every path; SimdLevel::Avx2 lifts the cap.
void LimitSimd(SimdLevel level);
// The level the operations use: what is available, within the cap.
SimdLevel ActiveSimd();

// Kernels over whole groups of pixels; each returns how many pixels it did,
// the caller finishes the row. Tint: 32-bit pixels in place, colour bytes
// c0, c1, c2 as in the effect word.
std::size_t TintRowSse2(std::uint8_t* row, std::size_t pixels, std::uint32_t colour);
std::size_t TintRowAvx2(std::uint8_t* row, std::size_t pixels, std::uint32_t colour);
// Invert: 32-bit pixels in place, the fourth byte kept.
std::size_t InvertRowSse2(std::uint8_t* row, std::size_t pixels);
std::size_t InvertRowAvx2(std::uint8_t* row, std::size_t pixels);
// 32-bit destination column j takes source column j / 2.
std::size_t DoubleRowSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t width);
// 32-bit source column r fills destination columns runStart[r] ... runStart[r + 1] - 1,
// for r below runs; returns the first column not done (the caller finishes the row).
std::size_t FillRunsSse2(const std::uint8_t* in, std::uint8_t* out, const std::uint16_t* runStart,
                         std::size_t runs, std::size_t width);

// x / 255 for every x from 0 to 65535, as (x * 0x8081) >> 23; the vector
// kernels compute the same with a high 16-bit multiply and a shift by 7.
inline constexpr unsigned kReciprocal255 = 0x8081u;
inline constexpr unsigned DivideBy255(unsigned x) {
    return (x * kReciprocal255) >> 23;
}

} // namespace Raster::Detail
