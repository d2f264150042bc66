// The measures of glimra-quality, and the ordering of the enlargements on a
// small fixture drawn here: anti-aliased shapes box-filtered from twelve
// times their size, as the tool's fixtures are.

#include "tools/quality/Quality.h"

#include "raster/Enlarge.h"

#include <cmath>
#include <gtest/gtest.h>

namespace GlimraQuality {
namespace {

// Dark ink on a light ground: a ring, a slanted stroke, a one-pixel line and
// an upright stem, at any scale (shapes in 1x units).
bool Ink(double x, double y) {
    const double ring = std::hypot(x - 9.3, y - 9.1);
    if (ring > 5.2 && ring < 6.6) {
        return true;
    }
    const double slant = std::fabs((y - 4) - 0.45 * (x - 17)) / std::sqrt(1 + 0.45 * 0.45);
    if (x > 17 && x < 30 && slant < 0.7) {
        return true;
    }
    if (y >= 20 && y < 21 && x > 2 && x < 29) {
        return true;
    }
    return x > 21.4 && x < 22.9 && y > 8 && y < 18.5;
}

// The fixture at scale n: each pixel the mean of a 12 / n square of samples
// of the 12x picture (n divides 12).
Picture Fixture(int n) {
    constexpr int kSize = 24;
    constexpr int kFine = 12;
    const int step = kFine / n;
    Picture picture(kSize * n, kSize * n);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            int inked = 0;
            for (int sy = 0; sy < step; ++sy) {
                for (int sx = 0; sx < step; ++sx) {
                    const double fx = (x * step + sx + 0.5) / kFine;
                    const double fy = (y * step + sy + 0.5) / kFine;
                    inked += Ink(fx, fy) ? 1 : 0;
                }
            }
            const int samples = step * step;
            // Ink (20, 30, 60) on ground (235, 240, 245), blue, green, red.
            const int ground[3] = {245, 240, 235};
            const int ink[3] = {60, 30, 20};
            for (int c = 0; c < 3; ++c) {
                picture.At(x, y, c) = static_cast<std::uint8_t>(
                    (ground[c] * (samples - inked) + ink[c] * inked + samples / 2) / samples);
            }
        }
    }
    return picture;
}

Picture Enlarged(const Picture& one, int n, Raster::Smoothing smoothing) {
    Picture source = one;
    Picture result(one.width * n, one.height * n);
    Raster::PixelBuffer from = source.Buffer();
    Raster::PixelBuffer to = result.Buffer();
    EXPECT_TRUE(Raster::Enlarge(from, to, smoothing));
    return result;
}

TEST(Quality, IdenticalPicturesScorePerfectlyAndDifferentOnesLess) {
    const Picture truth = Fixture(3);
    EXPECT_DOUBLE_EQ(LuminanceSsim(truth, truth), 1.0);
    EXPECT_DOUBLE_EQ(EdgeColourError(truth, truth), 0.0);
    Picture inverted = truth;
    for (std::uint8_t& byte : inverted.bytes) {
        byte = static_cast<std::uint8_t>(255 - byte);
    }
    EXPECT_LT(LuminanceSsim(truth, inverted), 0.0);
    EXPECT_GT(EdgeColourError(truth, inverted), 30.0);
}

TEST(Quality, ReferenceFiltersKeepFlatPicturesAndTheirSize) {
    Picture flat(6, 5);
    for (std::uint8_t& byte : flat.bytes) {
        byte = 77;
    }
    for (const Filter filter : {Filter::CatmullRom, Filter::Lanczos3}) {
        const Picture enlarged = EnlargeWithFilter(flat, 15, 20, filter);
        ASSERT_EQ(enlarged.width, 15);
        ASSERT_EQ(enlarged.height, 20);
        for (const std::uint8_t byte : enlarged.bytes) {
            ASSERT_EQ(byte, 77);
        }
    }
}

// A property of the sharp enlargement, not a tuned threshold: on anti-aliased
// ink it comes closer to the truth than repeating pixels and than blending.
TEST(Quality, SharpComesCloserToTheTruthThanPixelsAndSmooth) {
    const Picture one = Fixture(1);
    for (const int n : {2, 3, 4, 6}) {
        SCOPED_TRACE(n);
        const Picture truth = Fixture(n);
        const double pixels = LuminanceSsim(truth, Enlarged(one, n, Raster::Smoothing::Pixels));
        const double smooth = LuminanceSsim(truth, Enlarged(one, n, Raster::Smoothing::Smooth));
        const double sharp = LuminanceSsim(truth, Enlarged(one, n, Raster::Smoothing::Sharp));
        EXPECT_GT(sharp, pixels);
        EXPECT_GT(sharp, smooth);
    }
}

} // namespace
} // namespace GlimraQuality
