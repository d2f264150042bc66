#include "directx/YuvPacking.h"

#include "directx/PackingSimd.h"

#include <bit>
#include <cstring>

namespace Orvex::DirectX {

namespace {

// Studio-range weights applied to the bytes in memory order (first byte 66 in
// luma). >> on a negative int is an arithmetic shift (rounds toward minus
// infinity).
int Luma(const std::uint8_t* pixel) {
    return ((66 * pixel[0] + 129 * pixel[1] + 25 * pixel[2] + 128) >> 8) + 16;
}

int FirstChroma(const std::uint8_t* pixel) {
    return ((112 * pixel[0] - 94 * pixel[1] - 18 * pixel[2] + 128) >> 8) + 128;
}

int SecondChroma(const std::uint8_t* pixel) {
    return ((-38 * pixel[0] - 74 * pixel[1] + 112 * pixel[2] + 128) >> 8) + 128;
}

// One row, the step and the byte order fixed for the whole call.
template <int step, bool uyvy>
void PackRow(const std::uint8_t* source, std::uint8_t* destination, int pairs) {
    static_assert(std::endian::native == std::endian::little);
    for (int pair = 0; pair < pairs; ++pair) {
        const std::uint8_t* left = source;
        const std::uint8_t* right = source + step;
        const int l0 = left[0], l1 = left[1], l2 = left[2];
        const int r0 = right[0], r1 = right[1], r2 = right[2];
        const std::uint32_t yLeft = ((66 * l0 + 129 * l1 + 25 * l2 + 128) >> 8) + 16;
        const std::uint32_t yRight = ((66 * r0 + 129 * r1 + 25 * r2 + 128) >> 8) + 16;
        const std::uint32_t c1 = (((112 * l0 - 94 * l1 - 18 * l2 + 128) >> 8) +
                                  ((112 * r0 - 94 * r1 - 18 * r2 + 128) >> 8) + 256) >>
                                 1;
        const std::uint32_t c2 = (((-38 * l0 - 74 * l1 + 112 * l2 + 128) >> 8) +
                                  ((-38 * r0 - 74 * r1 + 112 * r2 + 128) >> 8) + 256) >>
                                 1;
        const std::uint32_t packed = uyvy ? c1 | yLeft << 8 | c2 << 16 | yRight << 24
                                          : yLeft | c2 << 8 | yRight << 16 | c1 << 24;
        std::memcpy(destination, &packed, 4);
        source += 2 * step;
        destination += 4;
    }
}

template <int step, bool uyvy>
void PackRows(const Raster::PixelBuffer& source, std::uint8_t* destination,
              std::uint32_t destinationPitch) {
    const int pairs = source.width / 2;
    const std::uint8_t* row = source.bits;
    for (int r = 0; r < source.height; ++r) {
        PackRow<step, uyvy>(row, destination, pairs);
        row += source.pitch;
        destination += destinationPitch;
    }
}

#if GLIMRA_PACKING_SSE2
// Four pairs (eight 32-bit pixels, sixteen bytes out) per step. Every sum fits
// a 16-bit lane: luma below 56229 unsigned, chroma within +-28688 signed.
template <bool uyvy>
GLIMRA_SSE2_FUNCTION void PackRowsSse2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                                       std::uint32_t destinationPitch) {
    const int pairs = source.width / 2;
    const int blocks = pairs / 4;
    const __m128i rounding = _mm_set1_epi16(128);
    const __m128i lumaOffset = _mm_set1_epi16(16);
    const __m128i lowWord = _mm_set1_epi32(0xFFFF);
    const std::uint8_t* row = source.bits;
    for (int r = 0; r < source.height; ++r) {
        const std::uint8_t* in = row;
        std::uint8_t* out = destination;
        for (int block = 0; block < blocks; ++block) {
            const Simd::Channels c = Simd::LoadEightPixels(in);
            __m128i y = _mm_add_epi16(_mm_mullo_epi16(c.first, _mm_set1_epi16(66)),
                                      _mm_mullo_epi16(c.second, _mm_set1_epi16(129)));
            y = _mm_add_epi16(y, _mm_mullo_epi16(c.third, _mm_set1_epi16(25)));
            y = _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(y, rounding), 8), lumaOffset);

            __m128i c1 = _mm_sub_epi16(_mm_mullo_epi16(c.first, _mm_set1_epi16(112)),
                                       _mm_mullo_epi16(c.second, _mm_set1_epi16(94)));
            c1 = _mm_sub_epi16(c1, _mm_mullo_epi16(c.third, _mm_set1_epi16(18)));
            c1 = _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(c1, rounding), 8), rounding);

            __m128i c2 = _mm_sub_epi16(_mm_mullo_epi16(c.third, _mm_set1_epi16(112)),
                                       _mm_mullo_epi16(c.first, _mm_set1_epi16(38)));
            c2 = _mm_sub_epi16(c2, _mm_mullo_epi16(c.second, _mm_set1_epi16(74)));
            c2 = _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(c2, rounding), 8), rounding);

            // Each 32-bit lane holds a pair: left in the low word, right in the high.
            const __m128i c1Pair = _mm_srli_epi32(
                _mm_add_epi32(_mm_and_si128(c1, lowWord), _mm_srli_epi32(c1, 16)), 1);
            const __m128i c2Pair = _mm_srli_epi32(
                _mm_add_epi32(_mm_and_si128(c2, lowWord), _mm_srli_epi32(c2, 16)), 1);
            __m128i packed;
            if constexpr (uyvy) {
                packed = _mm_or_si128(_mm_or_si128(c1Pair, _mm_slli_epi32(c2Pair, 16)),
                                      _mm_slli_epi32(y, 8));
            } else {
                packed = _mm_or_si128(_mm_or_si128(y, _mm_slli_epi32(c2Pair, 8)),
                                      _mm_slli_epi32(c1Pair, 24));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
            in += 32;
            out += 16;
        }
        PackRow<4, uyvy>(in, out, pairs - 4 * blocks);
        row += source.pitch;
        destination += destinationPitch;
    }
}
#endif

} // namespace

void PackYuvReference(const Raster::PixelBuffer& source, std::uint8_t* destination,
                      std::uint32_t destinationPitch, std::uint32_t fourCc) {
    for (int r = 0; r < source.height; ++r) {
        const std::uint8_t* sourceRow = source.bits + static_cast<std::size_t>(r) * source.pitch;
        std::uint8_t* out = destination + static_cast<std::size_t>(r) * destinationPitch;
        for (int j = 0; j < source.width - 1; j += 2) {
            const std::uint8_t* left = sourceRow + j * source.bytesPerPixel;
            const std::uint8_t* right = left + source.bytesPerPixel;
            const int yLeft = Luma(left);
            const int yRight = Luma(right);
            const int c1 = (FirstChroma(left) + FirstChroma(right)) >> 1;
            const int c2 = (SecondChroma(left) + SecondChroma(right)) >> 1;
            if (fourCc == FourCcUyvy) {
                out[0] = static_cast<std::uint8_t>(c1);
                out[1] = static_cast<std::uint8_t>(yLeft);
                out[2] = static_cast<std::uint8_t>(c2);
                out[3] = static_cast<std::uint8_t>(yRight);
            } else {
                out[0] = static_cast<std::uint8_t>(yLeft);
                out[1] = static_cast<std::uint8_t>(c2);
                out[2] = static_cast<std::uint8_t>(yRight);
                out[3] = static_cast<std::uint8_t>(c1);
            }
            out += 4;
        }
    }
}

void PackYuv(const Raster::PixelBuffer& source, std::uint8_t* destination,
             std::uint32_t destinationPitch, std::uint32_t fourCc) {
    const bool uyvy = fourCc == FourCcUyvy;
#if GLIMRA_PACKING_SSE2
    if (source.bytesPerPixel == 4 && Simd::HasSse2()) {
        uyvy ? PackRowsSse2<true>(source, destination, destinationPitch)
             : PackRowsSse2<false>(source, destination, destinationPitch);
        return;
    }
#endif
    if (source.bytesPerPixel == 4) {
        uyvy ? PackRows<4, true>(source, destination, destinationPitch)
             : PackRows<4, false>(source, destination, destinationPitch);
    } else if (source.bytesPerPixel == 3) {
        uyvy ? PackRows<3, true>(source, destination, destinationPitch)
             : PackRows<3, false>(source, destination, destinationPitch);
    } else {
        PackYuvReference(source, destination, destinationPitch, fourCc);
    }
}

} // namespace Orvex::DirectX
