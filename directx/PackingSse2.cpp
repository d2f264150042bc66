// The vector packers on 128-bit SSE2 registers, eight pixels per step. Built
// with SSE2 enabled (and the stack realigned on 32-bit x86).
#include "directx/PackingKernels.h"
#include "directx/PackingSse2Ops.h"

namespace Orvex::DirectX::Kernels {

void PackYuvSse2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                 std::uint32_t destinationPitch, bool uyvy) {
    uyvy ? PackYuvRows<Sse2, true>(source, destination, destinationPitch)
         : PackYuvRows<Sse2, false>(source, destination, destinationPitch);
}

void PackRgb16Sse2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch, bool sixBitGreen) {
    sixBitGreen ? PackRgb16Rows<Sse2, true>(source, destination, destinationPitch)
                : PackRgb16Rows<Sse2, false>(source, destination, destinationPitch);
}

} // namespace Orvex::DirectX::Kernels
