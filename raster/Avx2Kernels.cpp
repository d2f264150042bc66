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

} // namespace Raster::Detail
