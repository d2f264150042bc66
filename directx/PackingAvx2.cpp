// The vector packers on 256-bit AVX2 registers, sixteen pixels per step.
// Built with AVX2 enabled (and the stack realigned on 32-bit x86).
#include "directx/PackingKernels.h"

#include <immintrin.h>

namespace Orvex::DirectX::Kernels {

namespace {

struct Avx2 {
    using Register = __m256i;
    static constexpr int pixels = 16;

    static Register Set16(short v) { return _mm256_set1_epi16(v); }
    static Register Set32(int v) { return _mm256_set1_epi32(v); }
    static Register Add16(Register a, Register b) { return _mm256_add_epi16(a, b); }
    static Register Sub16(Register a, Register b) { return _mm256_sub_epi16(a, b); }
    static Register Mul16(Register a, Register b) { return _mm256_mullo_epi16(a, b); }
    static Register ShiftRight16(Register a, int n) { return _mm256_srli_epi16(a, n); }
    static Register ShiftRightSigned16(Register a, int n) { return _mm256_srai_epi16(a, n); }
    static Register ShiftLeft16(Register a, int n) { return _mm256_slli_epi16(a, n); }
    static Register Add32(Register a, Register b) { return _mm256_add_epi32(a, b); }
    static Register ShiftRight32(Register a, int n) { return _mm256_srli_epi32(a, n); }
    static Register ShiftLeft32(Register a, int n) { return _mm256_slli_epi32(a, n); }
    static Register ShiftRightSigned32(Register a, int n) { return _mm256_srai_epi32(a, n); }
    static Register MultiplyAddPairs16(Register a, Register b) { return _mm256_madd_epi16(a, b); }
    static Register And(Register a, Register b) { return _mm256_and_si256(a, b); }
    static Register Or(Register a, Register b) { return _mm256_or_si256(a, b); }

    // Byte shuffles within each 128-bit half: the first load's four pixels of
    // a half fill its low eight bytes, the second load's its high eight, so the
    // lanes hold pixels 0-3, 8-11 | 4-7, 12-15; Store puts the 64-bit quarters
    // back in order.
    static Register Spread(Register pixels, char byte, bool high) {
        const char z = -1; // a zero byte
        const char b = byte;
        const Register toLow =
            _mm256_setr_epi8(b, z, b + 4, z, b + 8, z, b + 12, z, z, z, z, z, z, z, z, z, b, z,
                             b + 4, z, b + 8, z, b + 12, z, z, z, z, z, z, z, z, z);
        const Register toHigh =
            _mm256_setr_epi8(z, z, z, z, z, z, z, z, b, z, b + 4, z, b + 8, z, b + 12, z, z, z, z,
                             z, z, z, z, z, b, z, b + 4, z, b + 8, z, b + 12, z);
        return _mm256_shuffle_epi8(pixels, high ? toHigh : toLow);
    }
    static void Load(const std::uint8_t* in, Register& first, Register& second, Register& third) {
        const Register low = _mm256_loadu_si256(reinterpret_cast<const Register*>(in));
        const Register high = _mm256_loadu_si256(reinterpret_cast<const Register*>(in + 32));
        first = _mm256_or_si256(Spread(low, 0, false), Spread(high, 0, true));
        second = _mm256_or_si256(Spread(low, 1, false), Spread(high, 1, true));
        third = _mm256_or_si256(Spread(low, 2, false), Spread(high, 2, true));
    }
    static void Store(std::uint8_t* out, Register value) {
        _mm256_storeu_si256(reinterpret_cast<Register*>(out),
                            _mm256_permute4x64_epi64(value, _MM_SHUFFLE(3, 1, 2, 0)));
    }
};

// Sixteen 32-bit pixels into 32 bytes of "UYVY" or "YUY2".
//
// Each 128-bit half of a load holds four pixels; one byte shuffle gathers
// their bytes (b0, b1) into its low eight bytes and (b1, b2) into its high
// eight, and the 64-bit unpacks of the two loads make u (b0, b1 in every
// 16-bit lane) and v (b1, b2) for the same sixteen pixels, in the lane order
// 0-3, 8-11 | 4-7, 12-15 (a pair always shares a 32-bit lane). An unsigned-byte
// by signed-byte multiply-add of u and of v then gives every weighted sum in
// 16 bits; the luma weight 129 of b1 is split as 62 on u and 67 on v so no
// partial sum leaves the signed 16-bit range.
//
// Luma: y + 128 + 16 * 256 carries the final luma in its high byte.
// Chroma of one pixel, as a byte c, and its inverse 255 - c: the high byte of
// 0x7F7F minus the weighted sum (the weights enter negated). The pair's chroma
// is (c + c') >> 1, and the rounding-up byte average of the inverses is the
// inverse of exactly that, so one average per byte gives every pair value.
// Lane k holds the chroma that its output byte needs: for "UYVY" C1 of the
// pair in even lanes and C2 in odd ones ("YUY2": the other way round); the
// second set of sums holds the opposite kind and, with its two lanes of each
// pair swapped, supplies the partner pixel's value.
template <bool uyvy> struct YuvBlock {
    __m256i gather = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 1, 2, 5, 6, 9, 10, 13, 14, 0, 1, 4,
                                      5, 8, 9, 12, 13, 1, 2, 5, 6, 9, 10, 13, 14);
    __m256i swapPair = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3,
                                        0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    __m256i lumaU = Weights(66, 62, 66, 62);
    __m256i lumaV = Weights(67, 25, 67, 25);
    // Negated first-chroma weights -112, 94 (u) and 0, 18 (v); second-chroma
    // 38, 74 (u) and 0, -112 (v). "Own" takes the kind each lane outputs.
    __m256i ownU = uyvy ? Weights(-112, 94, 38, 74) : Weights(38, 74, -112, 94);
    __m256i ownV = uyvy ? Weights(0, 18, 0, -112) : Weights(0, -112, 0, 18);
    __m256i otherU = uyvy ? Weights(38, 74, -112, 94) : Weights(-112, 94, 38, 74);
    __m256i otherV = uyvy ? Weights(0, -112, 0, 18) : Weights(0, 18, 0, -112);
    __m256i lumaBias = _mm256_set1_epi16(128 + 16 * 256);
    __m256i chromaBias = _mm256_set1_epi16(0x7F7F);
    __m256i lowByte = _mm256_set1_epi16(0x00FF);
    __m256i highByte = _mm256_set1_epi16(static_cast<short>(0xFF00));

    // Byte weights for the even lanes (a, b) and the odd lanes (c, d).
    static __m256i Weights(char a, char b, char c, char d) {
        return _mm256_setr_epi8(a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d, a, b, c,
                                d, a, b, c, d, a, b, c, d);
    }

    void operator()(const std::uint8_t* in, std::uint8_t* out) const {
        const __m256i low =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), gather);
        const __m256i high = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)), gather);
        const __m256i u = _mm256_unpacklo_epi64(low, high);
        const __m256i v = _mm256_unpackhi_epi64(low, high);
        const __m256i y = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(u, lumaU), _mm256_maddubs_epi16(v, lumaV)),
            lumaBias);
        const __m256i own = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(u, ownU), _mm256_maddubs_epi16(v, ownV)),
            chromaBias);
        const __m256i other = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(u, otherU), _mm256_maddubs_epi16(v, otherV)),
            chromaBias);
        const __m256i inverse = _mm256_avg_epu8(own, _mm256_shuffle_epi8(other, swapPair));
        __m256i packed;
        if constexpr (uyvy) {
            packed = _mm256_sub_epi16(_mm256_or_si256(y, lowByte), _mm256_srli_epi16(inverse, 8));
        } else {
            packed =
                _mm256_xor_si256(_mm256_srli_epi16(y, 8), _mm256_andnot_si256(inverse, highByte));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
};

template <bool uyvy>
void PackYuvRowsAvx2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                     std::uint32_t destinationPitch) {
    const YuvBlock<uyvy> block;
    const int pairs = source.width / 2;
    PackingRows::ForEachRow(
        source, destination, destinationPitch, [&](const std::uint8_t* in, std::uint8_t* out) {
            int done = 0;
            for (; done + 8 <= pairs; done += 8) {
                block(in + 8 * done, out + 4 * done);
            }
            PackingRows::PackYuvRow<4, uyvy>(in + 8 * done, out + 4 * done, pairs - done);
        });
}

} // namespace

void PackYuvAvx2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                 std::uint32_t destinationPitch, bool uyvy) {
    uyvy ? PackYuvRowsAvx2<true>(source, destination, destinationPitch)
         : PackYuvRowsAvx2<false>(source, destination, destinationPitch);
}

void PackRgb16Avx2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch, bool sixBitGreen) {
    sixBitGreen ? PackRgb16Rows<Avx2, true>(source, destination, destinationPitch)
                : PackRgb16Rows<Avx2, false>(source, destination, destinationPitch);
}

} // namespace Orvex::DirectX::Kernels
