// Built with AVX2 enabled; called only when the processor has it.

#include "raster/Avx2Ops.h"
#include "raster/RowKernels.h"
#include "raster/Simd.h"

#include <immintrin.h>

namespace Raster::Detail {

std::size_t TintRowAvx2(std::uint8_t* row, std::size_t pixels, std::uint32_t colour) {
    return TintRowKernel<Avx2>(row, pixels, colour);
}

std::size_t InvertRowAvx2(std::uint8_t* row, std::size_t pixels) {
    return InvertRowKernel<Avx2>(row, pixels);
}

namespace {

// Past the caches the stores must lie on 32-byte boundaries.
template <bool PastCaches>
std::size_t DoubleRow(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    // Lane indices for the permute: low writes source pixels 0 to 3 twice each, high does the same
    // for 4 to 7.
    const __m256i low = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i high = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    const auto store = [](std::uint8_t* to, __m256i value) {
        if constexpr (PastCaches) {
            // This store faults on an address that is not a multiple of 32. Offsets advance by 32
            // bytes, so an aligned out keeps the whole row aligned.
            _mm256_stream_si256(reinterpret_cast<__m256i*>(to), value);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), value);
        }
    };
    std::size_t j = 0;
    // Width counts output pixels of 4 bytes. Each round reads 32 bytes and writes 64, so at j = 16
    // it reads from in + 32 and writes from out + 64.
    for (; j + 16 <= width; j += 16) {
        // Source pixels j / 2 ... j / 2 + 7, each written twice.
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * j));
        store(out + 4 * j, _mm256_permutevar8x32_epi32(pixels, low));
        store(out + 4 * j + 32, _mm256_permutevar8x32_epi32(pixels, high));
    }
    // The output pixels written, a multiple of 16: width 37 gives 32 and leaves 5 to the caller,
    // and a width below 16 gives 0.
    return j;
}

} // namespace

std::size_t DoubleRowAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    return DoubleRow<false>(in, out, width);
}

std::size_t DoubleRowPastCachesAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    return DoubleRow<true>(in, out, width);
}

// Returns the length in bytes of the leading run of equal whole blocks. A result below bytes can
// mean a difference in the next block or just a tail shorter than a block, so the caller must
// compare from there.
std::size_t EqualBlocksAvx2(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes) {
    std::size_t i = 0;
    for (; i + kEqualBlock <= bytes; i += kEqualBlock) {
        __m256i differ = _mm256_setzero_si256();
        for (std::size_t k = 0; k < kEqualBlock; k += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + k));
            const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + k));
            // XOR leaves zero bits where the inputs agree, and OR gathers any difference, so one
            // test serves the whole block.
            differ = _mm256_or_si256(differ, _mm256_xor_si256(x, y));
        }
        if (!_mm256_testz_si256(differ, differ)) {
            break;
        }
    }
    return i;
}

} // namespace Raster::Detail
