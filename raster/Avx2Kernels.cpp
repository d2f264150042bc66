// Built with AVX2 enabled; called only when the processor has it.

#include "raster/EnlargeKernels.h"
#include "raster/RowKernels.h"
#include "raster/Simd.h"

#include <immintrin.h>

namespace Raster::Detail {

namespace {

struct Avx2 {
    using Vector = __m256i;
    static constexpr std::size_t kPixels = 8;
    static Vector Load(const std::uint8_t* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static void Store(std::uint8_t* at, Vector v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
    }
    static Vector Set32(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static Vector Set16(std::uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static Vector Add32(Vector a, Vector b) { return _mm256_add_epi32(a, b); }
    static Vector ShiftRight16(Vector a, int n) { return _mm256_srli_epi16(a, n); }
    static Vector ShiftLeft16(Vector a, int n) { return _mm256_slli_epi16(a, n); }
    // A shift count chosen at run time.
    using Count = __m128i;
    static Count ShiftCount(unsigned n) { return _mm_cvtsi32_si128(static_cast<int>(n)); }
    static Vector ShiftLeft16(Vector a, Count n) { return _mm256_sll_epi16(a, n); }
    static Vector ShiftRight32(Vector a, int n) { return _mm256_srli_epi32(a, n); }
    static Vector MultiplyAdd16(Vector a, Vector b) { return _mm256_madd_epi16(a, b); }
    static Vector MultiplyHighUnsigned16(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
    static Vector PackSigned32(Vector a, Vector b) { return _mm256_packs_epi32(a, b); }
    static Vector UnpackLow16(Vector a, Vector b) { return _mm256_unpacklo_epi16(a, b); }
    static Vector UnpackHigh16(Vector a, Vector b) { return _mm256_unpackhi_epi16(a, b); }
    static Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector Sub16(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    static Vector Min16(Vector a, Vector b) { return _mm256_min_epi16(a, b); }
    static Vector Max16(Vector a, Vector b) { return _mm256_max_epi16(a, b); }
    static Vector Greater16(Vector a, Vector b) { return _mm256_cmpgt_epi16(a, b); }
    // ~a & b
    static Vector AndNot(Vector a, Vector b) { return _mm256_andnot_si256(a, b); }
    static Vector Average16(Vector a, Vector b) { return _mm256_avg_epu16(a, b); }
    static Vector MultiplyLow16(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
    static Vector MultiplyHigh16(Vector a, Vector b) { return _mm256_mulhi_epi16(a, b); }
    static Vector UnpackLow8(Vector a, Vector b) { return _mm256_unpacklo_epi8(a, b); }
    static Vector UnpackHigh8(Vector a, Vector b) { return _mm256_unpackhi_epi8(a, b); }
    static Vector PackUnsigned16(Vector a, Vector b) { return _mm256_packus_epi16(a, b); }
    // The words of a and then of b as bytes, in their order (the pack works
    // per 128-bit lane).
    static Vector PackUnsignedInOrder16(Vector a, Vector b) {
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    }
    // a times the sign of b (0 where b is 0).
    static Vector Sign16(Vector a, Vector b) { return _mm256_sign_epi16(a, b); }
    // Where mask, ifSet, else ifClear (mask lanes all ones or all zeros).
    static Vector Select(Vector mask, Vector ifSet, Vector ifClear) {
        return _mm256_blendv_epi8(ifClear, ifSet, mask);
    }
};

} // namespace

std::size_t TintRowAvx2(std::uint8_t* row, std::size_t pixels, std::uint32_t colour) {
    return TintRowKernel<Avx2>(row, pixels, colour);
}

std::size_t InvertRowAvx2(std::uint8_t* row, std::size_t pixels) {
    return InvertRowKernel<Avx2>(row, pixels);
}

} // namespace Raster::Detail

namespace Raster::Detail {

std::size_t BlendRowsAvx2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                          std::size_t bytes, std::uint32_t weight) {
    // Byte pairs (a, b) times (128 - w, w) in one multiply-add; the sums stay
    // below 32768, so the signed saturation never acts. The rounding
    // multiply by 256 is (sum + 64) >> 7 in one step.
    const __m256i pairWeights =
        _mm256_set1_epi16(static_cast<short>(weight << 8 | (128u - weight)));
    const __m256i round = _mm256_set1_epi16(256);
    std::size_t x = 0;
    for (; x + 32 <= bytes; x += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        const __m256i low = _mm256_mulhrs_epi16(
            _mm256_maddubs_epi16(_mm256_unpacklo_epi8(first, second), pairWeights), round);
        const __m256i high = _mm256_mulhrs_epi16(
            _mm256_maddubs_epi16(_mm256_unpackhi_epi8(first, second), pairWeights), round);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
    }
    return x;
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

std::size_t SharpBandAvx2(const std::int16_t* const rows[5], std::uint8_t* out, std::size_t pitch,
                          const std::int32_t* phases, std::size_t count, std::size_t pixels,
                          std::int32_t gain) {
    return SharpBandKernel<Avx2>(rows, out, pitch, phases, count, pixels, gain);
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
                         const std::int16_t* phases, std::int16_t* out, std::size_t pixels) {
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
    for (; j + 4 <= pixels; j += 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j), values(j));
    }
    return j;
}

} // namespace Raster::Detail
