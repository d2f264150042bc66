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
    static Register ShiftLeft16(Register a, int n) { return _mm256_slli_epi16(a, n); }
    static Register Or(Register a, Register b) { return _mm256_or_si256(a, b); }
    static Register Xor(Register a, Register b) { return _mm256_xor_si256(a, b); }
    // ~a & b
    static Register AndNot(Register a, Register b) { return _mm256_andnot_si256(a, b); }
    static Register AverageBytes(Register a, Register b) { return _mm256_avg_epu8(a, b); }
    static Register MultiplyAddBytes(Register unsignedBytes, Register signedBytes) {
        return _mm256_maddubs_epi16(unsignedBytes, signedBytes);
    }
    static Register ShuffleBytes(Register a, Register indexes) {
        return _mm256_shuffle_epi8(a, indexes);
    }
    static Register RepeatBytes(const char (&bytes)[16]) {
        return _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }
    static Register UnpackLow64(Register a, Register b) { return _mm256_unpacklo_epi64(a, b); }
    static Register UnpackHigh64(Register a, Register b) { return _mm256_unpackhi_epi64(a, b); }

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
    // Eight pixels each; the 64-bit unpacks of the two leave the 64-bit
    // quarters of their lanes in the order that Store undoes.
    static void LoadHalves(const std::uint8_t* in, Register& first, Register& second) {
        first = _mm256_loadu_si256(reinterpret_cast<const Register*>(in));
        second = _mm256_loadu_si256(reinterpret_cast<const Register*>(in + 32));
    }
    static void Store(std::uint8_t* out, Register value) {
        _mm256_storeu_si256(reinterpret_cast<Register*>(out),
                            _mm256_permute4x64_epi64(value, _MM_SHUFFLE(3, 1, 2, 0)));
    }
};

} // namespace

void PackYuvAvx2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                 std::uint32_t destinationPitch, bool uyvy) {
    uyvy ? PackYuvRowsBytes<Avx2, true>(source, destination, destinationPitch)
         : PackYuvRowsBytes<Avx2, false>(source, destination, destinationPitch);
}

void PackRgb16Avx2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch, bool sixBitGreen) {
    sixBitGreen ? PackRgb16Rows<Avx2, true>(source, destination, destinationPitch)
                : PackRgb16Rows<Avx2, false>(source, destination, destinationPitch);
}

} // namespace Orvex::DirectX::Kernels
