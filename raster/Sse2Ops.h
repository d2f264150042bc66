#pragma once
// The lane operations on 128-bit SSE2 registers that the kernel templates
// take (internal linkage: each kernel file built with SSE2 includes its own
// copy).

#include <cstddef>
#include <cstdint>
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
    static Vector UnpackLow32(Vector a, Vector b) { return _mm_unpacklo_epi32(a, b); }
    static Vector UnpackHigh32(Vector a, Vector b) { return _mm_unpackhi_epi32(a, b); }
    static Vector UnpackLow64(Vector a, Vector b) { return _mm_unpacklo_epi64(a, b); }
    static Vector UnpackHigh64(Vector a, Vector b) { return _mm_unpackhi_epi64(a, b); }
    static Vector Add16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector Sub16(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
    static Vector Min16(Vector a, Vector b) { return _mm_min_epi16(a, b); }
    static Vector Max16(Vector a, Vector b) { return _mm_max_epi16(a, b); }
    static Vector Greater16(Vector a, Vector b) { return _mm_cmpgt_epi16(a, b); }
    static Vector MinUnsigned8(Vector a, Vector b) { return _mm_min_epu8(a, b); }
    static Vector MaxUnsigned8(Vector a, Vector b) { return _mm_max_epu8(a, b); }
    // Unsigned, held at 0.
    static Vector SubtractSaturated8(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
    // Unsigned, held at 255.
    static Vector AddSaturated8(Vector a, Vector b) { return _mm_adds_epu8(a, b); }
    // Modulo 256.
    static Vector Add8(Vector a, Vector b) { return _mm_add_epi8(a, b); }
    static Vector Sub8(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
    static Vector Equal8(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
    static Vector Average8(Vector a, Vector b) { return _mm_avg_epu8(a, b); }
    // The 16-bit lanes of the low and the high unpack of one vector of bytes,
    // in the bytes' order: the first and the second vector's worth.
    static Vector FirstOfHalves(Vector low, Vector) { return low; }
    static Vector SecondOfHalves(Vector, Vector high) { return high; }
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
    // As Select (which is one instruction only with AVX2).
    static Vector Blend(Vector mask, Vector ifSet, Vector ifClear) {
        return Select(mask, ifSet, ifClear);
    }
    // For masks (bytes all ones or all zeros): every top bit set.
    static bool IsAllOnesMask(Vector mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
};

} // namespace

} // namespace Raster::Detail
