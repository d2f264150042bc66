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
std::size_t DoubleRowAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t width);
// The same with stores that go past the caches (non-temporal); out must lie
// on a 16-byte (SSE2) or 32-byte (AVX2) boundary. FenceStoresSse2 orders
// those stores before every later store, so that another thread that takes
// the picture after a lock sees them.
std::size_t DoubleRowPastCachesSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t width);
std::size_t DoubleRowPastCachesAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t width);
void FenceStoresSse2();
// 32-bit source column r fills destination columns runStart[r] ... runStart[r + 1] - 1,
// for r below runs; returns the first column not done (the caller finishes the row).
std::size_t FillRunsSse2(const std::uint8_t* in, std::uint8_t* out, const std::uint16_t* runStart,
                         std::size_t runs, std::size_t width);
// Compares a and b in blocks of kEqualBlock bytes; returns the start of the
// first block that differs, or where the whole blocks end when none does.
inline constexpr std::size_t kEqualBlock = 64;
std::size_t EqualBlocksSse2(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes);
std::size_t EqualBlocksAvx2(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes);

// The tint's channel c * L / 255 (rounded down, c and L 0 ... 255) as
// ((L << ScaledChannelShift(c)) * ScaledChannelFactor(c)) >> 16, all within 16
// bits: for c below 255 the factor c * 65536 / 255 + 1 and no shift; for 255,
// whose factor would not fit, L * 256 times 257.
inline constexpr unsigned ScaledChannelShift(unsigned c) {
    return c == 255 ? 8 : 0;
}
inline constexpr unsigned ScaledChannelFactor(unsigned c) {
    return c == 255 ? 257 : c * 65536 / 255 + 1;
}
inline constexpr unsigned ScaleChannel(unsigned c, unsigned level) {
    return ((level << ScaledChannelShift(c)) * ScaledChannelFactor(c)) >> 16;
}
// A tint colour whose three channels are each 0 or 255.
inline constexpr bool IsMaskColour(std::uint32_t colour) {
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = colour >> shift & 0xFFu;
        if (c != 0 && c != 0xFFu) {
            return false;
        }
    }
    return true;
}

} // namespace Raster::Detail
