// Built with SSE2 enabled; called only when the processor has it.

#include "raster/EnlargeKernels.h"
#include "raster/RowKernels.h"
#include "raster/Simd.h"
#include "raster/Sse2Ops.h"

#include <emmintrin.h>

namespace Raster::Detail {

std::size_t TintRowSse2(std::uint8_t* row, std::size_t pixels, std::uint32_t colour) {
    return TintRowKernel<Sse2>(row, pixels, colour);
}

std::size_t InvertRowSse2(std::uint8_t* row, std::size_t pixels) {
    return InvertRowKernel<Sse2>(row, pixels);
}

std::size_t DoubleRowSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    std::size_t j = 0;
    for (; j + 8 <= width; j += 8) {
        // Source pixels j / 2 ... j / 2 + 3, each written twice.
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j),
                         _mm_unpacklo_epi32(pixels, pixels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j + 16),
                         _mm_unpackhi_epi32(pixels, pixels));
    }
    return j;
}

std::size_t FillRunsSse2(const std::uint8_t* in, std::uint8_t* out, const std::uint16_t* runStart,
                         std::size_t runs, std::size_t width) {
    if (width < 4) {
        return 0;
    }
    // Four pixels per store; a store may run into the next run, which
    // overwrites it, but never past the last column.
    const std::size_t lastStore = width - 4;
    for (std::size_t r = 0; r < runs; ++r) {
        std::int32_t value;
        __builtin_memcpy(&value, in + 4 * r, 4);
        const __m128i pixels = _mm_set1_epi32(value);
        const std::size_t end = runStart[r + 1];
        for (std::size_t j = runStart[r]; j < end; j += 4) {
            if (j > lastStore) {
                return j;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), pixels);
        }
    }
    return width;
}

} // namespace Raster::Detail

namespace Raster::Detail {

std::size_t BlendRowsSse2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                          std::size_t bytes, std::uint32_t weight) {
    return BlendRowsKernel<Sse2>(a, b, out, bytes, weight);
}

} // namespace Raster::Detail

namespace Raster::Detail {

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

} // namespace Raster::Detail
