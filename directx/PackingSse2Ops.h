#pragma once
// The lane operations on 128-bit SSE2 registers, shared by the SSE2 and SSSE3
// packers (internal linkage: each includes its own copy, built for its
// instruction set). Internal to the packing library.

#include <cstdint>
#include <emmintrin.h>

namespace Orvex::DirectX::Kernels {

namespace {

struct Sse2 {
    using Register = __m128i;
    static constexpr int pixels = 8;
    static constexpr bool hasRoundingMultiply = false;

    static Register Set16(short v) { return _mm_set1_epi16(v); }
    static Register Set32(int v) { return _mm_set1_epi32(v); }
    static Register Add16(Register a, Register b) { return _mm_add_epi16(a, b); }
    static Register Sub16(Register a, Register b) { return _mm_sub_epi16(a, b); }
    static Register Mul16(Register a, Register b) { return _mm_mullo_epi16(a, b); }
    static Register ShiftRight16(Register a, int n) { return _mm_srli_epi16(a, n); }
    static Register ShiftLeft16(Register a, int n) { return _mm_slli_epi16(a, n); }
    static Register MultiplyHigh16(Register a, Register b) { return _mm_mulhi_epu16(a, b); }
    static Register MultiplyAddPairs16(Register a, Register b) { return _mm_madd_epi16(a, b); }
    static Register And(Register a, Register b) { return _mm_and_si128(a, b); }
    static Register Or(Register a, Register b) { return _mm_or_si128(a, b); }
    static Register Xor(Register a, Register b) { return _mm_xor_si128(a, b); }
    // ~a & b
    static Register AndNot(Register a, Register b) { return _mm_andnot_si128(a, b); }
    static Register AverageBytes(Register a, Register b) { return _mm_avg_epu8(a, b); }
    static Register RepeatBytes(const char (&bytes)[16]) {
        return _mm_loadu_si128(reinterpret_cast<const Register*>(bytes));
    }
    // Two registers of 32-bit values below 65536 as 16-bit lanes: offset to
    // the signed range for the saturating pack and back.
    static Register PackWords32(Register a, Register b) {
        const Register offset = _mm_set1_epi32(0x8000);
        return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(a, offset), _mm_sub_epi32(b, offset)),
                             _mm_set1_epi16(static_cast<short>(0x8000)));
    }
    static Register SwapPairs16(Register a) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(2, 3, 0, 1)),
                                   _MM_SHUFFLE(2, 3, 0, 1));
    }
    static Register UnpackLow64(Register a, Register b) { return _mm_unpacklo_epi64(a, b); }
    static Register UnpackHigh64(Register a, Register b) { return _mm_unpackhi_epi64(a, b); }
    // Four pixels each: the unpacks leave the lanes in pixel order.
    static void LoadHalves(const std::uint8_t* in, Register& first, Register& second) {
        first = _mm_loadu_si128(reinterpret_cast<const Register*>(in));
        second = _mm_loadu_si128(reinterpret_cast<const Register*>(in + 16));
    }
    static void Load(const std::uint8_t* in, Register& first, Register& second, Register& third) {
        const Register low = _mm_loadu_si128(reinterpret_cast<const Register*>(in));
        const Register high = _mm_loadu_si128(reinterpret_cast<const Register*>(in + 16));
        const Register byte = _mm_set1_epi32(0xFF);
        first = _mm_packs_epi32(_mm_and_si128(low, byte), _mm_and_si128(high, byte));
        second = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 8), byte),
                                 _mm_and_si128(_mm_srli_epi32(high, 8), byte));
        third = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 16), byte),
                                _mm_and_si128(_mm_srli_epi32(high, 16), byte));
    }
    static void Store(std::uint8_t* out, Register value) {
        _mm_storeu_si128(reinterpret_cast<Register*>(out), value);
    }
};

} // namespace

} // namespace Orvex::DirectX::Kernels
