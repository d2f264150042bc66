// Built with SSE2 enabled; called only when the processor has it.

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

namespace {

// Past the caches the stores must lie on 16-byte boundaries.
template <bool PastCaches>
std::size_t DoubleRow(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    const auto store = [](std::uint8_t* to, __m128i value) {
        if constexpr (PastCaches) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(to), value);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), value);
        }
    };
    std::size_t j = 0;
    for (; j + 8 <= width; j += 8) {
        // Source pixels j / 2 ... j / 2 + 3, each written twice.
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * j));
        store(out + 4 * j, _mm_unpacklo_epi32(pixels, pixels));
        store(out + 4 * j + 16, _mm_unpackhi_epi32(pixels, pixels));
    }
    return j;
}

} // namespace

std::size_t DoubleRowSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    return DoubleRow<false>(in, out, width);
}

std::size_t DoubleRowPastCachesSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    return DoubleRow<true>(in, out, width);
}

void FenceStoresSse2() {
    _mm_sfence();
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

std::size_t EqualBlocksSse2(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes) {
    std::size_t i = 0;
    for (; i + kEqualBlock <= bytes; i += kEqualBlock) {
        __m128i same = _mm_set1_epi8(-1);
        for (std::size_t k = 0; k < kEqualBlock; k += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + k));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + k));
            same = _mm_and_si128(same, _mm_cmpeq_epi8(x, y));
        }
        if (_mm_movemask_epi8(same) != 0xFFFF) {
            break;
        }
    }
    return i;
}

} // namespace Raster::Detail
