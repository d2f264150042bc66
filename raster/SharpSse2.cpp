// The sharp enlargement's kernels, built with SSE2 enabled; called only when
// the processor has it.

#include "raster/EnlargeSharp.h"
#include "raster/SharpKernels.h"
#include "raster/Sse2Ops.h"

#include <emmintrin.h>

namespace Raster::Detail {

std::size_t SharpOutsideSse2(const std::uint8_t* above, const std::uint8_t* row,
                             const std::uint8_t* below, std::uint8_t* out, std::size_t bytes) {
    return SharpOutsideKernel<Sse2>(above, row, below, out, bytes);
}

std::size_t SharpBandSse2(const std::uint8_t* const rows[3], const std::uint8_t* const outside[3],
                          std::uint8_t* out, std::size_t pitch, const std::int32_t* phases,
                          std::size_t count, std::size_t pixels, std::int32_t gain) {
    return SharpBandKernel<Sse2>(rows, outside, out, pitch, phases, count, pixels, gain);
}

std::size_t SharpBandFourTimesSse2(const std::uint8_t* const rows[],
                                   const std::uint8_t* const outside[2],
                                   std::uint8_t* const nextOutside[], std::uint8_t* out,
                                   std::size_t pitch, std::size_t pixels, int bands) {
    return SharpBandWholeKernel<Sse2, 4>(rows, outside, nextOutside, out, pitch, pixels, bands);
}

std::size_t SharpBandTwiceSse2(const std::uint8_t* const rows[],
                               const std::uint8_t* const outside[2],
                               std::uint8_t* const nextOutside[], std::uint8_t* out,
                               std::size_t pitch, std::size_t pixels, int bands) {
    return SharpBandWholeKernel<Sse2, 2>(rows, outside, nextOutside, out, pitch, pixels, bands);
}

std::size_t SharpAlongSse2(const std::uint8_t* padded, const std::uint8_t* outside,
                           const SharpPlanes& taps, std::size_t pixels, std::int32_t gain) {
    return SharpAlongKernel<Sse2>(padded, outside, taps.lo, taps.hi, taps.base, taps.step, pixels,
                                  gain);
}

std::size_t SharpAlongTwiceSse2(const std::uint8_t* padded, const std::uint8_t* outside,
                                std::uint8_t* out, std::size_t pixels) {
    return SharpAlongWholeKernel<Sse2, 2>(padded, outside, out, pixels);
}

std::size_t SharpAlongFourTimesSse2(const std::uint8_t* padded, const std::uint8_t* outside,
                                    std::uint8_t* out, std::size_t pixels) {
    return SharpAlongWholeKernel<Sse2, 4>(padded, outside, out, pixels);
}

std::size_t SharpRowSse2(const SharpPlanes& taps, const std::uint32_t* nearest,
                         const std::int16_t* phases, std::uint8_t* out, std::size_t pixels) {
    // The words of destination pixels j and j + 1 from their nearest source
    // pixels' in a plane.
    const auto words = [&](const std::int16_t* plane, std::size_t j) {
        return _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + 4 * std::size_t{nearest[j]})),
            _mm_loadl_epi64(
                reinterpret_cast<const __m128i*>(plane + 4 * std::size_t{nearest[j + 1]})));
    };
    // The bytes of destination pixels j ... j + 3.
    const auto bytes = [&](const std::uint8_t* plane, std::size_t j) {
        const auto pixel = [&](std::size_t i) {
            std::int32_t value;
            __builtin_memcpy(&value, plane + 4 * std::size_t{nearest[i]}, 4);
            return _mm_cvtsi32_si128(value);
        };
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(pixel(j), pixel(j + 1)),
                                  _mm_unpacklo_epi32(pixel(j + 2), pixel(j + 3)));
    };
    const auto load = [](const std::int16_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    std::size_t j = 0;
    for (; j + 4 <= pixels; j += 4) {
        const __m128i values =
            SharpBytes<Sse2>(words(taps.base, j), words(taps.step, j), load(phases + 4 * j),
                             words(taps.base, j + 2), words(taps.step, j + 2),
                             load(phases + 4 * j + 8), bytes(taps.lo, j), bytes(taps.hi, j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), values);
    }
    return j;
}

} // namespace Raster::Detail
