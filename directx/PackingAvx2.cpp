// The vector packers on 256-bit AVX2 registers, sixteen pixels per step.
// Built with AVX2 enabled (and the stack realigned on 32-bit x86).
#include "directx/PackingKernels.h"
#include "raster/Avx2Ops.h"

#include <immintrin.h>

namespace Orvex::DirectX::Kernels {

namespace {

struct Avx2 : Raster::Detail::Avx2 {
    using Register = Vector;
    static constexpr int pixels = 16;
    static constexpr bool hasRoundingMultiply = true;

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
    // Two registers of 32-bit values below 65536 as 16-bit lanes.
    static Register PackWords32(Register a, Register b) { return _mm256_packus_epi32(a, b); }

    // Eight pixels each. The unpacks and packs of the two work within each
    // 128-bit half, so their results hold pixels 0-3, 8-11 | 4-7, 12-15;
    // StoreInPixelOrder puts the 64-bit quarters back in order.
    static void LoadHalves(const std::uint8_t* in, Register& first, Register& second) {
        first = Load(in);
        second = Load(in + 32);
    }
    static void StoreInPixelOrder(std::uint8_t* out, Register value) {
        Store(out, _mm256_permute4x64_epi64(value, _MM_SHUFFLE(3, 1, 2, 0)));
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
