#include "raster/Enlarge.h"

#include "raster/EnlargeShared.h"
#include "raster/EnlargeSharp.h"
#include "raster/EnlargeSmooth.h"
#include "raster/PixelLayout.h"
#include "raster/Simd.h"
#include "raster/Stretch.h"

namespace Raster {

namespace Detail {

WorkingMemory& EnlargeWorkingMemory() {
    thread_local WorkingMemory memory;
    return memory;
}

} // namespace Detail

Smoothing NextSmoothing(Smoothing smoothing) {
    const auto word = static_cast<std::uint32_t>(smoothing);
    return word + 1 < kSmoothingCount ? static_cast<Smoothing>(word + 1) : Smoothing::Pixels;
}

Smoothing SmoothingFromWord(std::uint32_t word) {
    return word < kSmoothingCount ? static_cast<Smoothing>(word) : Smoothing::Pixels;
}

bool Enlarge(const PixelBuffer& source, PixelBuffer& destination, Smoothing smoothing) {
    if ((smoothing != Smoothing::Smooth && smoothing != Smoothing::Sharp) ||
        source.bitsPerPixel != 32 || destination.bitsPerPixel != 32) {
        return Stretch(source, destination);
    }
    if (!HasPixels(source) || !HasPixels(destination)) {
        return false;
    }
    const Detail::SimdLevel level = Detail::ActiveSimd();
    const bool done = smoothing == Smoothing::Smooth
                          ? Detail::EnlargeSmooth(source, destination, level)
                          : Detail::EnlargeSharp(source, destination, level);
    return done || Stretch(source, destination);
}

} // namespace Raster
