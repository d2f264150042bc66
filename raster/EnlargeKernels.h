#pragma once
// The row kernels of the smooth enlargement written once for every vector
// width, as RowKernels.h. Channels are worked on as 16-bit lanes; bytes are
// widened with the unpack pair and narrowed again with the saturating pack,
// which undo each other per 128-bit lane. The arithmetic is that of
// EnlargeArithmetic.h, lane for lane.

#include "raster/Simd.h"

#include <cstddef>
#include <cstdint>

namespace Raster::Detail {

// out = Blend(a, b, weight) for every byte of the rows; weight 1 ... 127.
template <class V>
std::size_t BlendRowsKernel(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                            std::size_t bytes, std::uint32_t weight) {
    constexpr std::size_t step = 4 * V::kPixels;
    const auto zero = V::Set32(0);
    const auto keep = V::Set16(static_cast<std::uint16_t>(128u - weight));
    const auto take = V::Set16(static_cast<std::uint16_t>(weight));
    const auto half = V::Set16(64);
    std::size_t x = 0;
    for (; x + step <= bytes; x += step) {
        const auto first = V::Load(a + x);
        const auto second = V::Load(b + x);
        const auto low =
            V::ShiftRight16(V::Add16(V::Add16(V::MultiplyLow16(V::UnpackLow8(first, zero), keep),
                                              V::MultiplyLow16(V::UnpackLow8(second, zero), take)),
                                     half),
                            7);
        const auto high =
            V::ShiftRight16(V::Add16(V::Add16(V::MultiplyLow16(V::UnpackHigh8(first, zero), keep),
                                              V::MultiplyLow16(V::UnpackHigh8(second, zero), take)),
                                     half),
                            7);
        V::Store(out + x, V::PackUnsigned16(low, high));
    }
    return x;
}

} // namespace Raster::Detail
