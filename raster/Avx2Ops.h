#pragma once
// The lane operations on 256-bit AVX2 registers that the kernel templates
// take (internal linkage: each kernel file built with AVX2 includes its own
// copy).

#include <cstddef>
#include <cstdint>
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
    static Vector UnpackLow32(Vector a, Vector b) { return _mm256_unpacklo_epi32(a, b); }
    static Vector UnpackHigh32(Vector a, Vector b) { return _mm256_unpackhi_epi32(a, b); }
    static Vector UnpackLow64(Vector a, Vector b) { return _mm256_unpacklo_epi64(a, b); }
    static Vector UnpackHigh64(Vector a, Vector b) { return _mm256_unpackhi_epi64(a, b); }
    static Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector Sub16(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    static Vector Min16(Vector a, Vector b) { return _mm256_min_epi16(a, b); }
    static Vector Max16(Vector a, Vector b) { return _mm256_max_epi16(a, b); }
    static Vector Greater16(Vector a, Vector b) { return _mm256_cmpgt_epi16(a, b); }
    static Vector MinUnsigned8(Vector a, Vector b) { return _mm256_min_epu8(a, b); }
    static Vector MaxUnsigned8(Vector a, Vector b) { return _mm256_max_epu8(a, b); }
    // Unsigned, held at 0.
    static Vector SubtractSaturated8(Vector a, Vector b) { return _mm256_subs_epu8(a, b); }
    // Unsigned, held at 255.
    static Vector AddSaturated8(Vector a, Vector b) { return _mm256_adds_epu8(a, b); }
    // Modulo 256.
    static Vector Add8(Vector a, Vector b) { return _mm256_add_epi8(a, b); }
    static Vector Sub8(Vector a, Vector b) { return _mm256_sub_epi8(a, b); }
    static Vector Equal8(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
    static Vector Average8(Vector a, Vector b) { return _mm256_avg_epu8(a, b); }
    // The 16-bit lanes of the low and the high unpack of one vector of bytes,
    // in the bytes' order: the first and the second vector's worth.
    static Vector FirstOfHalves(Vector low, Vector high) {
        return _mm256_permute2x128_si256(low, high, 0x20);
    }
    static Vector SecondOfHalves(Vector low, Vector high) {
        return _mm256_permute2x128_si256(low, high, 0x31);
    }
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
    // As Select, in the one instruction: GCC's own blend first compares with
    // zero every mask that is not the result of a comparison it can see.
    static Vector Blend(Vector mask, Vector ifSet, Vector ifClear) {
        Vector out;
        asm("vpblendvb {%3, %2, %1, %0|%0, %1, %2, %3}"
            : "=x"(out)
            : "x"(ifClear), "xm"(ifSet), "x"(mask));
        return out;
    }
    // For masks (bytes all ones or all zeros): every byte all ones.
    static bool IsAllOnesMask(Vector mask) {
        return _mm256_testc_si256(mask, _mm256_set1_epi32(-1)) != 0;
    }
};

} // namespace

} // namespace Raster::Detail
