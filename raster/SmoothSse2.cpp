// The smooth enlargement's kernels, built with SSE2 enabled; called only when
// the processor has it.

#include "raster/EnlargeSmooth.h"
#include "raster/SmoothKernels.h"
#include "raster/Sse2Ops.h"

#include <emmintrin.h>

namespace Raster::Detail {

namespace {

// Both rows widened to 16-bit lanes, Blend() as a + ((b - a) w + 64) >> 7
// (the product fits 16 signed bits, and the shift rounds down as the
// division of the whole sum would): one multiply a lane. With Pair, the next
// row from the same differences.
template <bool Pair>
std::size_t MultiplyRowsSse2(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes,
                             std::uint8_t* out, std::uint32_t weight, std::uint8_t* nextOut,
                             std::uint32_t nextWeight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i nextTake = _mm_set1_epi16(static_cast<short>(nextWeight));
    const __m128i half = _mm_set1_epi16(64);
    std::size_t x = 0;
    for (; x + 16 <= bytes; x += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i firstLow = _mm_unpacklo_epi8(first, zero);
        const __m128i firstHigh = _mm_unpackhi_epi8(first, zero);
        const __m128i changeLow = _mm_sub_epi16(_mm_unpacklo_epi8(second, zero), firstLow);
        const __m128i changeHigh = _mm_sub_epi16(_mm_unpackhi_epi8(second, zero), firstHigh);
        const auto blend = [&](__m128i weights) {
            const auto half16 = [&](__m128i from, __m128i change) {
                return _mm_add_epi16(
                    from, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(change, weights), half), 7));
            };
            return _mm_packus_epi16(half16(firstLow, changeLow), half16(firstHigh, changeHigh));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), blend(take));
        if constexpr (Pair) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(nextOut + x), blend(nextTake));
        }
    }
    return x;
}

} // namespace

std::size_t BlendRowsSse2(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes,
                          std::uint8_t* out, std::uint32_t weight, std::uint8_t* nextOut,
                          std::uint32_t nextWeight) {
    if (nextOut == nullptr) {
        return weight % 32 == 0 ? AverageRowsKernel<Sse2>(a, b, out, bytes, weight)
                                : MultiplyRowsSse2<false>(a, b, bytes, out, weight, nullptr, 0);
    }
    if (weight == 32 && nextWeight == 96) {
        return AverageRowPairKernel<Sse2>(a, b, bytes, out, nextOut);
    }
    return MultiplyRowsSse2<true>(a, b, bytes, out, weight, nextOut, nextWeight);
}

std::size_t SmoothRowSse2(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* firsts,
                          const std::int16_t* weights, std::size_t pixels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(64);
    // Pixel j times its weights: (128 - w) for the first pixel's channels,
    // w for the second's, summed across the two halves.
    const auto blend = [&](std::size_t j) {
        const __m128i pair = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * std::size_t{firsts[j]})),
            zero);
        return _mm_mullo_epi16(pair,
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * j)));
    };
    std::size_t j = 0;
    for (; j + 4 <= pixels; j += 4) {
        const __m128i m0 = blend(j);
        const __m128i m1 = blend(j + 1);
        const __m128i m2 = blend(j + 2);
        const __m128i m3 = blend(j + 3);
        const __m128i first = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(m0, m1), _mm_unpackhi_epi64(m0, m1)),
                          half),
            7);
        const __m128i second = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(m2, m3), _mm_unpackhi_epi64(m2, m3)),
                          half),
            7);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), _mm_packus_epi16(first, second));
    }
    return j;
}

std::size_t SmoothDoubleSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
    std::size_t m = 0;
    for (; m + 5 <= pixels; m += 4) {
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * m));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * m + 4));
        const __m128i down = AverageDown8<Sse2>(left, right);
        const __m128i nearLeft = _mm_avg_epu8(left, down);
        const __m128i nearRight = _mm_avg_epu8(right, down);
        // Pixels 2 m + 1, 2 m + 2, ... alternate between the two.
        auto* at = reinterpret_cast<__m128i*>(out + 8 * m + 4);
        _mm_storeu_si128(at, _mm_unpacklo_epi32(nearLeft, nearRight));
        _mm_storeu_si128(at + 1, _mm_unpackhi_epi32(nearLeft, nearRight));
    }
    return m;
}

} // namespace Raster::Detail
