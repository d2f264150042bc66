#pragma once
// The row kernels of the smooth enlargement written once for every vector
// width, as RowKernels.h, over the lane operations of Sse2Ops.h and
// Avx2Ops.h.

#include <cstddef>
#include <cstdint>

namespace Raster::Detail {

// The average of a and b rounding down, byte for byte.
template <class V> typename V::Vector AverageDown8(typename V::Vector a, typename V::Vector b) {
    return V::Sub8(V::Average8(a, b), V::And(V::Xor(a, b), V::Set16(0x0101)));
}

// Blend() at weights 32, 64 and 96 from byte averages (rounding up), equal
// to it for every pair of bytes: with f the average rounded down,
// Blend(a, b, 64) = avg(a, b), Blend(a, b, 32) = avg(a, f) and
// Blend(a, b, 96) = avg(b, f). No multiplies, so these rows cost little
// more than their stores.
template <class V>
std::size_t AverageRowsKernel(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                              std::size_t bytes, std::uint32_t weight) {
    using Vector = typename V::Vector;
    const auto rows = [&](auto blend) {
        constexpr std::size_t step = 4 * V::kPixels;
        std::size_t x = 0;
        for (; x + step <= bytes; x += step) {
            V::Store(out + x, blend(V::Load(a + x), V::Load(b + x)));
        }
        return x;
    };
    if (weight == 64) {
        return rows([](Vector first, Vector second) { return V::Average8(first, second); });
    }
    if (weight == 32) {
        return rows([](Vector first, Vector second) {
            return V::Average8(first, AverageDown8<V>(first, second));
        });
    }
    return rows([](Vector first, Vector second) {
        return V::Average8(second, AverageDown8<V>(first, second));
    });
}

// Two destination rows between the same two source rows at weights 32 and 96
// (enlarged exactly twice), from one rounded-down average.
template <class V>
std::size_t AverageRowPairKernel(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes,
                                 std::uint8_t* out, std::uint8_t* nextOut) {
    constexpr std::size_t step = 4 * V::kPixels;
    std::size_t x = 0;
    for (; x + step <= bytes; x += step) {
        const auto first = V::Load(a + x);
        const auto second = V::Load(b + x);
        const auto down = AverageDown8<V>(first, second);
        V::Store(out + x, V::Average8(first, down));
        V::Store(nextOut + x, V::Average8(second, down));
    }
    return x;
}

} // namespace Raster::Detail
