// Built with SSE2 enabled; called only when the processor has it.

#include "raster/EnlargeKernels.h"
#include "raster/RowKernels.h"
#include "raster/Simd.h"

#include <emmintrin.h>

namespace Raster::Detail {

namespace {

struct Sse2 {
    using Vector = __m128i;
    static constexpr std::size_t kPixels = 4;
    static Vector Load(const std::uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void Store(std::uint8_t* at, Vector v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    }
    static Vector Set32(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static Vector Set16(std::uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static Vector Add32(Vector a, Vector b) { return _mm_add_epi32(a, b); }
    static Vector ShiftRight16(Vector a, int n) { return _mm_srli_epi16(a, n); }
    static Vector ShiftLeft16(Vector a, int n) { return _mm_slli_epi16(a, n); }
    // A shift count chosen at run time.
    using Count = __m128i;
    static Count ShiftCount(unsigned n) { return _mm_cvtsi32_si128(static_cast<int>(n)); }
    static Vector ShiftLeft16(Vector a, Count n) { return _mm_sll_epi16(a, n); }
    static Vector ShiftRight32(Vector a, int n) { return _mm_srli_epi32(a, n); }
    static Vector MultiplyAdd16(Vector a, Vector b) { return _mm_madd_epi16(a, b); }
    static Vector MultiplyHighUnsigned16(Vector a, Vector b) { return _mm_mulhi_epu16(a, b); }
    static Vector PackSigned32(Vector a, Vector b) { return _mm_packs_epi32(a, b); }
    static Vector UnpackLow16(Vector a, Vector b) { return _mm_unpacklo_epi16(a, b); }
    static Vector UnpackHigh16(Vector a, Vector b) { return _mm_unpackhi_epi16(a, b); }
    static Vector Add16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector Sub16(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
    static Vector Min16(Vector a, Vector b) { return _mm_min_epi16(a, b); }
    static Vector Max16(Vector a, Vector b) { return _mm_max_epi16(a, b); }
    static Vector Greater16(Vector a, Vector b) { return _mm_cmpgt_epi16(a, b); }
    // ~a & b
    static Vector AndNot(Vector a, Vector b) { return _mm_andnot_si128(a, b); }
    static Vector Average16(Vector a, Vector b) { return _mm_avg_epu16(a, b); }
    static Vector MultiplyLow16(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
    static Vector MultiplyHigh16(Vector a, Vector b) { return _mm_mulhi_epi16(a, b); }
    static Vector UnpackLow8(Vector a, Vector b) { return _mm_unpacklo_epi8(a, b); }
    static Vector UnpackHigh8(Vector a, Vector b) { return _mm_unpackhi_epi8(a, b); }
    static Vector PackUnsigned16(Vector a, Vector b) { return _mm_packus_epi16(a, b); }
    // The words of a and then of b as bytes, in their order.
    static Vector PackUnsignedInOrder16(Vector a, Vector b) { return _mm_packus_epi16(a, b); }
    // a times the sign of b (0 where b is 0), as SSSE3's psignw.
    static Vector Sign16(Vector a, Vector b) {
        const __m128i negative = _mm_cmpgt_epi16(_mm_setzero_si128(), b);
        const __m128i flipped = _mm_sub_epi16(_mm_xor_si128(a, negative), negative);
        return _mm_andnot_si128(_mm_cmpeq_epi16(b, _mm_setzero_si128()), flipped);
    }
    // Where mask, ifSet, else ifClear (mask lanes all ones or all zeros).
    static Vector Select(Vector mask, Vector ifSet, Vector ifClear) {
        return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
    }
};

} // namespace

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

std::size_t SharpBandSse2(const std::int16_t* const rows[5], std::uint8_t* out, std::size_t pitch,
                          const std::int32_t* phases, std::size_t count, std::size_t pixels,
                          std::int32_t gain) {
    return SharpBandKernel<Sse2>(rows, out, pitch, phases, count, pixels, gain);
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
                         const std::int16_t* phases, std::int16_t* out, std::size_t pixels) {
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
    for (; j + 2 <= pixels; j += 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), values(j));
    }
    return j;
}

} // namespace Raster::Detail
