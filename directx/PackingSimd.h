#pragma once
// SSE2 helpers shared by the packers. x86 only; on 32-bit x86 SSE2 is chosen
// at run time and the functions realign the stack, which Windows keeps only
// 4-byte aligned there. Portable code: no Windows header.

#if defined(__x86_64__) || defined(__i386__)
#define GLIMRA_PACKING_SSE2 1

#include <cstdint>
#include <emmintrin.h>

#if defined(__x86_64__)
#define GLIMRA_SSE2_FUNCTION
#else
#define GLIMRA_SSE2_FUNCTION __attribute__((target("sse2"), force_align_arg_pointer))
#endif

namespace Orvex::DirectX::Simd {

inline bool HasSse2() {
#if defined(__x86_64__)
    return true;
#else
    static const bool present = __builtin_cpu_supports("sse2");
    return present;
#endif
}

// The first three bytes of eight 32-bit pixels, one 16-bit lane per pixel, in
// pixel order.
struct Channels {
    __m128i first;  // byte 0 (blue)
    __m128i second; // byte 1 (green)
    __m128i third;  // byte 2 (red)
};

GLIMRA_SSE2_FUNCTION inline Channels LoadEightPixels(const std::uint8_t* pixels) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16));
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    Channels channels;
    channels.first = _mm_packs_epi32(_mm_and_si128(low, byteMask), _mm_and_si128(high, byteMask));
    channels.second = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 8), byteMask),
                                      _mm_and_si128(_mm_srli_epi32(high, 8), byteMask));
    channels.third = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 16), byteMask),
                                     _mm_and_si128(_mm_srli_epi32(high, 16), byteMask));
    return channels;
}

} // namespace Orvex::DirectX::Simd

#endif
