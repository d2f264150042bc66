// The sharp enlargement's kernels, built with SSE2 enabled; called only when
// the processor has it.

#include "raster/EnlargeSharp.h"
#include "raster/SharpKernels.h"
#include "raster/Sse2Ops.h"

#include <emmintrin.h>

namespace Raster::Detail {

std::size_t SharpBetweenSse2(const std::uint8_t* above, const std::uint8_t* row,
                             const std::uint8_t* below, std::uint8_t* out, std::size_t bytes) {
    return SharpBetweenKernel<Sse2>(above, row, below, out, bytes);
}

std::size_t SharpBandSse2(const std::uint8_t* const rows[3], const std::uint8_t* const between[3],
                          std::uint8_t* out, std::size_t pitch, const std::int32_t* phases,
                          std::size_t count, std::size_t pixels, std::int32_t gain) {
    return SharpBandKernel<Sse2>(rows, between, out, pitch, phases, count, pixels, gain);
}

namespace {

template <bool SmallGain>
std::size_t SharpTapsLoopSse2(const std::uint8_t* padded, std::int16_t* taps, std::size_t pixels,
                              const SharpGains<Sse2>& gains) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t k = 0;
    for (; k + 2 <= pixels; k += 2) {
        // Pixels k - 2 + o and k - 1 + o in the two halves.
        const auto around = [&](std::size_t o) {
            return _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + 4 * (k + o))), zero);
        };
        const SharpTaps<Sse2> t = MakeSharpTaps<Sse2, SmallGain>(around(0), around(1), around(2),
                                                                 around(3), around(4), gains);
        auto* at = reinterpret_cast<__m128i*>(taps + 16 * k);
        _mm_storeu_si128(at, _mm_unpacklo_epi64(t.base, t.step));
        _mm_storeu_si128(at + 1, _mm_unpacklo_epi64(t.lo, t.hi));
        _mm_storeu_si128(at + 2, _mm_unpackhi_epi64(t.base, t.step));
        _mm_storeu_si128(at + 3, _mm_unpackhi_epi64(t.lo, t.hi));
    }
    return k;
}

} // namespace

std::size_t SharpTapsSse2(const std::uint8_t* padded, std::int16_t* taps, std::size_t pixels,
                          std::int32_t gain) {
    const SharpGains<Sse2> gains(gain);
    return gains.small ? SharpTapsLoopSse2<true>(padded, taps, pixels, gains)
                       : SharpTapsLoopSse2<false>(padded, taps, pixels, gains);
}

std::size_t SharpRowSse2(const std::int16_t* taps, const std::uint32_t* nearest,
                         const std::int16_t* phases, std::uint8_t* out, std::size_t pixels) {
    // Pixels j and j + 1, each with the taps of its nearest source pixel.
    const auto values = [&](std::size_t j) {
        const auto* a = reinterpret_cast<const __m128i*>(taps + 16 * std::size_t{nearest[j]});
        const auto* b = reinterpret_cast<const __m128i*>(taps + 16 * std::size_t{nearest[j + 1]});
        const __m128i a0 = _mm_loadu_si128(a);
        const __m128i b0 = _mm_loadu_si128(b);
        const __m128i a1 = _mm_loadu_si128(a + 1);
        const __m128i b1 = _mm_loadu_si128(b + 1);
        SharpTaps<Sse2> t;
        t.base = _mm_unpacklo_epi64(a0, b0);
        t.step = _mm_unpackhi_epi64(a0, b0);
        t.lo = _mm_unpacklo_epi64(a1, b1);
        t.hi = _mm_unpackhi_epi64(a1, b1);
        return SharpValues<Sse2>(t,
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(phases + 4 * j)));
    };
    std::size_t j = 0;
    for (; j + 4 <= pixels; j += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j),
                         _mm_packus_epi16(values(j), values(j + 2)));
    }
    return j;
}

} // namespace Raster::Detail
