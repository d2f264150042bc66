// The smooth enlargement's kernels, built with AVX2 enabled; called only when
// the processor has it.

#include "raster/Avx2Ops.h"
#include "raster/EnlargeSmooth.h"
#include "raster/SmoothKernels.h"

#include <immintrin.h>

namespace Raster::Detail {

namespace {

// Byte pairs (a, b) times (128 - w, w) in one multiply-add; the sums stay
// below 32768, so the signed saturation never acts. The rounding multiply by
// 256 is (sum + 64) >> 7 in one step. With Pair, the next row from the same
// pairs.
template <bool Pair>
std::size_t MultiplyRowsAvx2(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes,
                             std::uint8_t* out, std::uint32_t weight, std::uint8_t* nextOut,
                             std::uint32_t nextWeight) {
    const __m256i pairWeights =
        _mm256_set1_epi16(static_cast<short>(weight << 8 | (128u - weight)));
    const __m256i nextPairWeights =
        _mm256_set1_epi16(static_cast<short>(nextWeight << 8 | (128u - nextWeight)));
    const __m256i round = _mm256_set1_epi16(256);
    std::size_t x = 0;
    for (; x + 32 <= bytes; x += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        const __m256i low = _mm256_unpacklo_epi8(first, second);
        const __m256i high = _mm256_unpackhi_epi8(first, second);
        const auto blend = [&](__m256i weights) {
            return _mm256_packus_epi16(
                _mm256_mulhrs_epi16(_mm256_maddubs_epi16(low, weights), round),
                _mm256_mulhrs_epi16(_mm256_maddubs_epi16(high, weights), round));
        };
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), blend(pairWeights));
        if constexpr (Pair) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(nextOut + x), blend(nextPairWeights));
        }
    }
    return x;
}

} // namespace

std::size_t BlendRowsAvx2(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes,
                          std::uint8_t* out, std::uint32_t weight, std::uint8_t* nextOut,
                          std::uint32_t nextWeight) {
    if (nextOut == nullptr) {
        return weight % 32 == 0 ? AverageRowsKernel<Avx2>(a, b, out, bytes, weight)
                                : MultiplyRowsAvx2<false>(a, b, bytes, out, weight, nullptr, 0);
    }
    if (weight == 32 && nextWeight == 96) {
        return AverageRowPairKernel<Avx2>(a, b, bytes, out, nextOut);
    }
    return MultiplyRowsAvx2<true>(a, b, bytes, out, weight, nextOut, nextWeight);
}

std::size_t SmoothRowAvx2(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* firsts,
                          const std::int8_t* pairs, std::size_t pixels) {
    // Within each 128-bit lane: the channels of two source pixels side by
    // side (a0 b0 a1 b1 ...), for two destination pixels. Blend(a, b, w) is
    // taken as (128 a + (b - a) w + 64) >> 7, the multiply-add giving
    // (b - a) w from the byte pairs -w, w (128 - w would not fit a weight of 0
    // into a signed byte).
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                         7, 8, 12, 9, 13, 10, 14, 11, 15);
    // (sum + 64) >> 7 as a rounding multiply by 256, the sums being 0 ... 32640.
    const __m256i round = _mm256_set1_epi16(256);
    const __m256i lowBytes = _mm256_set1_epi16(0xFF);
    const auto pair = [&](std::size_t j) {
        return _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * std::size_t{firsts[j]})),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * std::size_t{firsts[j + 1]})));
    };
    // Destination pixels j ... j + 3, lanes (j, j + 1) and (j + 2, j + 3).
    const auto four = [&](std::size_t j) {
        const __m256i sources =
            _mm256_inserti128_si256(_mm256_castsi128_si256(pair(j)), pair(j + 2), 1);
        const __m256i interleaved = _mm256_shuffle_epi8(sources, interleave);
        const __m256i differences = _mm256_maddubs_epi16(
            interleaved, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + 8 * j)));
        const __m256i firsts128 = _mm256_slli_epi16(_mm256_and_si256(interleaved, lowBytes), 7);
        return _mm256_mulhrs_epi16(_mm256_add_epi16(firsts128, differences), round);
    };
    std::size_t j = 0;
    for (; j + 8 <= pixels; j += 8) {
        // The pack leaves pixels j, j + 1, j + 4, j + 5 in the first lane and
        // j + 2, j + 3, j + 6, j + 7 in the second.
        const __m256i packed = _mm256_packus_epi16(four(j), four(j + 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return j;
}

std::size_t SmoothWindowsAvx2(const std::uint8_t* in, std::uint8_t* out,
                              const std::uint32_t* windows, const SmoothBlock* blocks,
                              std::size_t pixels) {
    // (sum + 64) >> 7 as a rounding multiply by 256, the sums being 0 ... 32640.
    const __m256i round = _mm256_set1_epi16(256);
    const auto load = [](const std::int8_t* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    };
    std::size_t j = 0;
    for (; j + 8 <= pixels; j += 8, windows += 2, ++blocks) {
        const __m256i sources = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + windows[0]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + windows[1])), 1);
        // Pixels 0, 1, 4, 5 of the block from the first half, 2, 3, 6, 7 from
        // the second, so that the pack lays all eight out in order.
        const auto half = [&](int h) {
            return _mm256_mulhrs_epi16(
                _mm256_maddubs_epi16(_mm256_shuffle_epi8(sources, load(blocks->pairs[h])),
                                     load(blocks->weights[h])),
                round);
        };
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j),
                            _mm256_packus_epi16(half(0), half(1)));
    }
    return j;
}

std::size_t SmoothDoubleAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
    std::size_t m = 0;
    for (; m + 9 <= pixels; m += 8) {
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * m));
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * m + 4));
        const __m256i down = AverageDown8<Avx2>(left, right);
        const __m256i nearLeft = _mm256_avg_epu8(left, down);
        const __m256i nearRight = _mm256_avg_epu8(right, down);
        // Pixels 2 m + 1, 2 m + 2, ... alternate between the two; the unpacks
        // work per 128-bit lane.
        const __m256i low = _mm256_unpacklo_epi32(nearLeft, nearRight);
        const __m256i high = _mm256_unpackhi_epi32(nearLeft, nearRight);
        auto* at = reinterpret_cast<__m256i*>(out + 8 * m + 4);
        _mm256_storeu_si256(at, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(at + 1, _mm256_permute2x128_si256(low, high, 0x31));
    }
    return m;
}

} // namespace Raster::Detail
