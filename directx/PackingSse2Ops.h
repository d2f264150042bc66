#pragma once
// The lane operations on 128-bit SSE2 registers, shared by the SSE2 and SSSE3
// packers (internal linkage: each includes its own copy, built for its
// instruction set): the pixel kernels' operations and the few only the
// packers need. Internal to the packing library.

#include "raster/Sse2Ops.h"

#include <cstdint>
#include <emmintrin.h>

namespace Orvex::DirectX::Kernels {

namespace {

struct Sse2 : Raster::Detail::Sse2 {
    using Register = Vector;
    static constexpr int pixels = 8;
    static constexpr bool hasRoundingMultiply = false;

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
    // Four pixels each: the unpacks leave the lanes in pixel order.
    static void LoadHalves(const std::uint8_t* in, Register& first, Register& second) {
        first = Load(in);
        second = Load(in + 16);
    }
    // The first three bytes of eight pixels as 16-bit lanes, in pixel order.
    static void LoadChannels(const std::uint8_t* in, Register& first, Register& second,
                             Register& third) {
        const Register low = Load(in);
        const Register high = Load(in + 16);
        const Register byte = _mm_set1_epi32(0xFF);
        first = _mm_packs_epi32(_mm_and_si128(low, byte), _mm_and_si128(high, byte));
        second = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 8), byte),
                                 _mm_and_si128(_mm_srli_epi32(high, 8), byte));
        third = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 16), byte),
                                _mm_and_si128(_mm_srli_epi32(high, 16), byte));
    }
    static void StoreInPixelOrder(std::uint8_t* out, Register value) { Store(out, value); }
};

} // namespace

} // namespace Orvex::DirectX::Kernels
