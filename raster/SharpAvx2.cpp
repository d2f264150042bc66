// The sharp enlargement's kernels, built with AVX2 enabled; called only when
// the processor has it.

#include "raster/Avx2Ops.h"
#include "raster/EnlargeSharp.h"
#include "raster/SharpKernels.h"

#include <immintrin.h>

namespace Raster::Detail {

// Wrappers that run the shared kernels on 256-bit vectors, and one row kernel written directly in
// intrinsics. Masks of the outside kernel steer the band and along kernels, and the planes
// SharpAlongAvx2 fills are what SharpRowAvx2 samples. Each returns how far it got in whole vectors
// and leaves the remainder unwritten: with bytes = 100 the outside kernel returns 96.
std::size_t SharpOutsideAvx2(const std::uint8_t* above, const std::uint8_t* row,
                             const std::uint8_t* below, std::uint8_t* out, std::size_t bytes) {
    return SharpOutsideKernel<Avx2>(above, row, below, out, bytes);
}

std::size_t SharpBandAvx2(const std::uint8_t* const rows[3], const std::uint8_t* const outside[3],
                          std::uint8_t* out, std::size_t pitch, const std::int32_t* phases,
                          std::size_t count, std::size_t pixels, std::int32_t gain) {
    return SharpBandKernel<Avx2>(rows, outside, out, pitch, phases, count, pixels, gain);
}

std::size_t SharpBandFourTimesAvx2(const std::uint8_t* const rows[],
                                   const std::uint8_t* const outside[2],
                                   std::uint8_t* const nextOutside[], std::uint8_t* out,
                                   std::size_t pitch, std::size_t pixels, int bands) {
    // Any bands value other than 2 is handled as one band. After two bands, nextOutside[0] and [1]
    // are the masks the following call needs as outside; after one, they are the old outside[1]
    // and nextOutside[0].
    return SharpBandWholeKernel<Avx2, 4>(rows, outside, nextOutside, out, pitch, pixels, bands);
}

std::size_t SharpBandTwiceAvx2(const std::uint8_t* const rows[],
                               const std::uint8_t* const outside[2],
                               std::uint8_t* const nextOutside[], std::uint8_t* out,
                               std::size_t pitch, std::size_t pixels, int bands) {
    return SharpBandWholeKernel<Avx2, 2>(rows, outside, nextOutside, out, pitch, pixels, bands);
}

std::size_t SharpAlongAvx2(const std::uint8_t* padded, const std::uint8_t* outside,
                           const SharpPlanes& taps, std::size_t pixels, std::int32_t gain) {
    // The last vector reads past the pixels it makes: for pixels = 8, 44 bytes of padded and 40 of
    // outside.
    return SharpAlongKernel<Avx2>(padded, outside, taps.lo, taps.hi, taps.base, taps.step, pixels,
                                  gain);
}

std::size_t SharpAlongTwiceAvx2(const std::uint8_t* padded, const std::uint8_t* outside,
                                std::uint8_t* out, std::size_t pixels) {
    return SharpAlongWholeKernel<Avx2, 2>(padded, outside, out, pixels);
}

std::size_t SharpAlongFourTimesAvx2(const std::uint8_t* padded, const std::uint8_t* outside,
                                    std::uint8_t* out, std::size_t pixels) {
    // The count returned is in source pixels, so out holds four times as many finished pixels.
    return SharpAlongWholeKernel<Avx2, 4>(padded, outside, out, pixels);
}

std::size_t SharpRowAvx2(const SharpPlanes& taps, const std::uint32_t* nearest,
                         const std::int32_t* wordIndices, const std::int32_t* pixelIndices,
                         const std::int16_t* phases, std::uint8_t* out, std::size_t pixels) {
    const auto load = [](const void* at) {
        return _mm256_loadu_si256(static_cast<const __m256i*>(at));
    };
    // The words of destination pixels j ... j + 3 from the eight 32-bit
    // pieces of a plane that start at source pixel nearest[j].
    const auto words = [&](const std::int16_t* plane, std::size_t j) {
        // Indices count from nearest[j], two per pixel: nearest 5, 5, 6, 6 needs 0, 1, 0, 1, 2, 3,
        // 2, 3.
        return _mm256_permutevar8x32_epi32(load(plane + 4 * std::size_t{nearest[j]}),
                                           load(wordIndices + 2 * j));
    };
    std::size_t j = 0;
    for (; j + 8 <= pixels; j += 8) {
        const __m256i pixelIndex = load(pixelIndices + j);
        const std::size_t first = 4 * std::size_t{nearest[j]};
        // These indices count from the first of eight pixels, not of four as for the words. The
        // permute uses only their low three bits, so all eight sources must lie within nearest[j]
        // ... nearest[j] + 7, and all 32 bytes from there must be readable.
        const __m256i lo = _mm256_permutevar8x32_epi32(load(taps.lo + first), pixelIndex);
        const __m256i hi = _mm256_permutevar8x32_epi32(load(taps.hi + first), pixelIndex);
        // Pixels j ... j + 3 and j + 4 ... j + 7, packed per 128-bit lane and
        // put back in order.
        const __m256i low = _mm256_add_epi16(
            words(taps.base, j), _mm256_mulhi_epi16(words(taps.step, j), load(phases + 4 * j)));
        // The second four pixels load from their own nearest[j + 4]; their phases start 16 words
        // on, at four per pixel.
        const __m256i high = _mm256_add_epi16(
            words(taps.base, j + 4),
            _mm256_mulhi_epi16(words(taps.step, j + 4), load(phases + 4 * j + 16)));
        const __m256i values = Avx2::PackUnsignedInOrder16(low, high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j),
                            _mm256_min_epu8(_mm256_max_epu8(values, lo), hi));
    }
    return j;
}

} // namespace Raster::Detail
