#pragma once
// The vector paths of the packers for 32-bit frames on x86, one per
// instruction set; PackYuv and PackRgb16 pick the best the processor has.
// Internal to the packing library (and its tests). Portable code.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Orvex::DirectX::Simd {

enum class Level { None, Sse2, Ssse3, Avx2 };

// The widest vector path this processor runs (None where the build has none).
Level BestLevel();

// The same conversions as PackYuv and PackRgb16 for a 32-bit source, on the
// given path (which the processor must support; None is the plain-C++ row
// code).
void PackYuv32(Level level, const Raster::PixelBuffer& source, std::uint8_t* destination,
               std::uint32_t destinationPitch, bool uyvy);
void PackRgb16From32(Level level, const Raster::PixelBuffer& source, std::uint8_t* destination,
                     std::uint32_t destinationPitch, bool sixBitGreen);

} // namespace Orvex::DirectX::Simd
