// The vector packers on 256-bit AVX2 registers, sixteen pixels per step.
// Built with AVX2 enabled (and the stack realigned on 32-bit x86).
#include "directx/PackingKernels.h"

#include <immintrin.h>

namespace Orvex::DirectX::Kernels {

namespace {

struct Avx2 {
    using Register = __m256i;
    static constexpr int pixels = 16;
    static constexpr bool hasRoundingMultiply = true;

    static Register Set16(short v) { return _mm256_set1_epi16(v); }
    static Register Set32(int v) { return _mm256_set1_epi32(v); }
    static Register Add16(Register a, Register b) { return _mm256_add_epi16(a, b); }
    static Register Sub16(Register a, Register b) { return _mm256_sub_epi16(a, b); }
    static Register ShiftRight16(Register a, int n) { return _mm256_srli_epi16(a, n); }
    static Register ShiftLeft16(Register a, int n) { return _mm256_slli_epi16(a, n); }
    static Register And(Register a, Register b) { return _mm256_and_si256(a, b); }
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
    static Register MultiplyRound16(Register a, Register b) { return _mm256_mulhrs_epi16(a, b); }
    static Register MultiplyAddPairs16(Register a, Register b) { return _mm256_madd_epi16(a, b); }
    // Two registers of 32-bit values below 65536 as 16-bit lanes.
    static Register PackWords32(Register a, Register b) { return _mm256_packus_epi32(a, b); }
    static Register UnpackLow64(Register a, Register b) { return _mm256_unpacklo_epi64(a, b); }
    static Register UnpackHigh64(Register a, Register b) { return _mm256_unpackhi_epi64(a, b); }

    // Eight pixels each. The unpacks and packs of the two work within each
    // 128-bit half, so their results hold pixels 0-3, 8-11 | 4-7, 12-15; Store
    // puts the 64-bit quarters back in order.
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
