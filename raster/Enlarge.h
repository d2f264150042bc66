#pragma once
// Enlargement of a lens picture in one of three ways. Portable code.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Raster {

enum class Smoothing : std::uint32_t {
    // Every pixel repeated as a hard-edged block (Stretch).
    Pixels = 0,
    // Bilinear: each pixel a blend of the four source pixels around its centre.
    Smooth = 1,
    // Edge-preserving, for text and controls: plateaus and one-pixel lines stay
    // as sharp as repeated pixels, the edges between two levels are placed
    // where the pixels on them say and ramp over one destination pixel, and
    // ramps of several pixels are interpolated. No channel leaves the range
    // of the 3 x 3 source pixels around the pixel's centre.
    Sharp = 2,
};
inline constexpr std::uint32_t kSmoothingCount = 3;

// The next choice after this one, wrapping from the last to Pixels; words
// outside the choices give Pixels.
Smoothing NextSmoothing(Smoothing smoothing);
// Any other word is taken as Pixels.
Smoothing SmoothingFromWord(std::uint32_t word);

// Enlarges source into destination. Pixels is Stretch exactly; Smooth and
// Sharp work on 32-bit buffers (all four bytes of each pixel alike) and fall
// back to Stretch for other formats and when their few rows of working memory
// cannot be had. False, destination untouched, when the formats differ or
// either buffer has no pixels.
bool Enlarge(const PixelBuffer& source, PixelBuffer& destination, Smoothing smoothing);

} // namespace Raster
