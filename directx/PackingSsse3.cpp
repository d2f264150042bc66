// The YUV and 16-bit packers on 128-bit SSSE3 registers (byte shuffles, byte
// multiply-adds, rounding multiplies), eight pixels per step. Built with SSSE3 enabled (and the
// stack realigned on 32-bit x86).
#include "directx/PackingKernels.h"
#include "directx/PackingSse2Ops.h"

#include <tmmintrin.h>

namespace Orvex::DirectX::Kernels {

namespace {

// The SSE2 operations and the byte multiply-add, byte shuffle and rounding
// multiply of SSSE3.
struct Ssse3 : Sse2 {
    static constexpr bool hasRoundingMultiply = true;
    static Register MultiplyRound16(Register a, Register b) { return _mm_mulhrs_epi16(a, b); }
    static Register MultiplyAddBytes(Register unsignedBytes, Register signedBytes) {
        return _mm_maddubs_epi16(unsignedBytes, signedBytes);
    }
    static Register ShuffleBytes(Register a, Register indexes) {
        return _mm_shuffle_epi8(a, indexes);
    }
};

} // namespace

void PackYuvSsse3(const Raster::PixelBuffer& source, std::uint8_t* destination,
                  std::uint32_t destinationPitch, bool uyvy) {
    uyvy ? PackYuvRowsBytes<Ssse3, true>(source, destination, destinationPitch)
         : PackYuvRowsBytes<Ssse3, false>(source, destination, destinationPitch);
}

void PackRgb16Ssse3(const Raster::PixelBuffer& source, std::uint8_t* destination,
                    std::uint32_t destinationPitch, bool sixBitGreen) {
    sixBitGreen ? PackRgb16Rows<Ssse3, true>(source, destination, destinationPitch)
                : PackRgb16Rows<Ssse3, false>(source, destination, destinationPitch);
}

} // namespace Orvex::DirectX::Kernels
