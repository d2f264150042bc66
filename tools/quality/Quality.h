#pragma once
// The measures of the enlargement quality tool: reference enlargements
// (Catmull-Rom and Lanczos) and the two comparisons with the truth (SSIM on
// luminance, the mean colour error near edges). Portable code.

#include "raster/PixelBuffer.h"

#include <cstdint>
#include <vector>

namespace GlimraQuality {

// A 32-bit picture (blue, green, red, fourth byte) of its own.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes; // width * 4 per row, no padding

    Picture() = default;
    Picture(int width, int height)
        : width(width), height(height), bytes(std::size_t(width) * height * 4) {}
    // Channel c (0 blue, 1 green, 2 red) of pixel x, y.
    std::uint8_t& At(int x, int y, int c) { return bytes[(std::size_t(y) * width + x) * 4 + c]; }
    std::uint8_t At(int x, int y, int c) const {
        return bytes[(std::size_t(y) * width + x) * 4 + c];
    }
    // A record describing the pixels in place, for the raster operations.
    Raster::PixelBuffer Buffer();
};

Picture FromBuffer(const Raster::PixelBuffer& buffer);

enum class Filter { CatmullRom, Lanczos3 };
// Separable enlargement by the filter in floating point, sampling at the
// same pixel centres as the program's enlargements, the rows held at the
// picture's edges; each channel rounded and held to 0 ... 255.
Picture EnlargeWithFilter(const Picture& source, int width, int height, Filter filter);

// Mean SSIM of the luminance (0.299 R + 0.587 G + 0.114 B) over every 11 x 11
// Gaussian window (sigma 1.5) that lies inside both pictures, which must be of
// one size; 1 for identical pictures.
double LuminanceSsim(const Picture& a, const Picture& b);

// The mean absolute channel difference (0 ... 255) over the pixels near an
// edge of the truth: those whose 3 x 3 neighbourhood in the truth spans a
// luminance range of at least 24.
double EdgeColourError(const Picture& truth, const Picture& candidate);

} // namespace GlimraQuality
