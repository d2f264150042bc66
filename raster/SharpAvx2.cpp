// The sharp enlargement's kernels, built with AVX2 enabled; called only when
// the processor has it.

#include "raster/Avx2Ops.h"
#include "raster/EnlargeSharp.h"
#include "raster/SharpKernels.h"

#include <immintrin.h>

namespace Raster::Detail {

std::size_t SharpBetweenAvx2(const std::uint8_t* above, const std::uint8_t* row,
                             const std::uint8_t* below, std::uint8_t* out, std::size_t bytes) {
    return SharpBetweenKernel<Avx2>(above, row, below, out, bytes);
}

std::size_t SharpBandAvx2(const std::uint8_t* const rows[3], const std::uint8_t* const between[3],
                          std::uint8_t* out, std::size_t pitch, const std::int32_t* phases,
                          std::size_t count, std::size_t pixels, std::int32_t gain) {
    return SharpBandKernel<Avx2>(rows, between, out, pitch, phases, count, pixels, gain);
}

namespace {

template <bool SmallGain>
std::size_t SharpTapsLoopAvx2(const std::uint8_t* padded, std::int16_t* taps, std::size_t pixels,
                              const SharpGains<Avx2>& gains) {
    std::size_t k = 0;
    for (; k + 4 <= pixels; k += 4) {
        // Pixels k - 2 + o ... k + 1 + o, two in each 128-bit lane.
        const auto around = [&](std::size_t o) {
            return _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + 4 * (k + o))));
        };
        const SharpTaps<Avx2> t = MakeSharpTaps<Avx2, SmallGain>(around(0), around(1), around(2),
                                                                 around(3), around(4), gains);
        // Lanes (k, k + 2) of the words and bounds of pixels k and k + 2, then
        // of k + 1 and k + 3; each pixel's 32 bytes are its words and bounds.
        const __m256i firstWords = _mm256_unpacklo_epi64(t.base, t.step);
        const __m256i firstBounds = _mm256_unpacklo_epi64(t.lo, t.hi);
        const __m256i secondWords = _mm256_unpackhi_epi64(t.base, t.step);
        const __m256i secondBounds = _mm256_unpackhi_epi64(t.lo, t.hi);
        auto* at = reinterpret_cast<__m256i*>(taps + 16 * k);
        _mm256_storeu_si256(at, _mm256_permute2x128_si256(firstWords, firstBounds, 0x20));
        _mm256_storeu_si256(at + 1, _mm256_permute2x128_si256(secondWords, secondBounds, 0x20));
        _mm256_storeu_si256(at + 2, _mm256_permute2x128_si256(firstWords, firstBounds, 0x31));
        _mm256_storeu_si256(at + 3, _mm256_permute2x128_si256(secondWords, secondBounds, 0x31));
    }
    return k;
}

} // namespace

std::size_t SharpTapsAvx2(const std::uint8_t* padded, std::int16_t* taps, std::size_t pixels,
                          std::int32_t gain) {
    const SharpGains<Avx2> gains(gain);
    return gains.small ? SharpTapsLoopAvx2<true>(padded, taps, pixels, gains)
                       : SharpTapsLoopAvx2<false>(padded, taps, pixels, gains);
}

std::size_t SharpRowAvx2(const std::int16_t* taps, const std::uint32_t* nearest,
                         const std::int16_t* phases, std::uint8_t* out, std::size_t pixels) {
    // Half `half` (0: base and step, 1: lo and hi) of the taps of pixels j
    // and j + 2, one in each 128-bit lane.
    const auto halves = [&](std::size_t j, int half) {
        const auto* first = reinterpret_cast<const __m128i*>(taps + 16 * std::size_t{nearest[j]});
        const auto* second =
            reinterpret_cast<const __m128i*>(taps + 16 * std::size_t{nearest[j + 2]});
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(first + half)),
                                       _mm_loadu_si128(second + half), 1);
    };
    // Pixels j, j + 1 in the first lane and j + 2, j + 3 in the second.
    const auto values = [&](std::size_t j) {
        const __m256i words = halves(j, 0);
        const __m256i nextWords = halves(j + 1, 0);
        const __m256i bounds = halves(j, 1);
        const __m256i nextBounds = halves(j + 1, 1);
        SharpTaps<Avx2> t;
        t.base = _mm256_unpacklo_epi64(words, nextWords);
        t.step = _mm256_unpackhi_epi64(words, nextWords);
        t.lo = _mm256_unpacklo_epi64(bounds, nextBounds);
        t.hi = _mm256_unpackhi_epi64(bounds, nextBounds);
        // Every channel of a pixel has its phase, so the four pixels' phases
        // lie in order.
        return SharpValues<Avx2>(
            t, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(phases + 4 * j)));
    };
    std::size_t j = 0;
    for (; j + 8 <= pixels; j += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j),
                            Avx2::PackUnsignedInOrder16(values(j), values(j + 4)));
    }
    return j;
}

} // namespace Raster::Detail
