#include "raster/ColourEffect.h"

#include "raster/reference/RasterReference.h"
#include "raster/reference/TestBuffer.h"
#include "raster/tests/SimdLevels.h"

#include <gtest/gtest.h>
#include <random>

namespace Raster {
namespace {

using Reference::TestBuffer;

// One 32-bit pixel (fourth byte 0x5A) through the effect, as a little-endian value.
std::uint32_t Through(ColourEffect effect, std::uint32_t pixel) {
    TestBuffer buffer(32, 1, 1);
    buffer.SetPixel(0, 0, pixel);
    ApplyColourEffect(*buffer, effect);
    return buffer.Pixel(0, 0);
}

struct EffectCase {
    ColourEffect effect;
    std::uint32_t pixel;
    std::uint32_t result;
};

TEST(ColourEffect, DispatchesAndRecolours) {
    // Pixels are written as 0xAARRGGBB: first byte blue, then green, red, fourth.
    const EffectCase cases[] = {
        // Nothing.
        {0xFF000000, 0x5A102030, 0x5A102030},
        {0x80000000, 0x5A102030, 0x5A102030},
        // Inversion: any top byte with any low bits.
        {0xFFFFFFFF, 0xFF1E140A, 0xFFE1EBF5},
        {0x01000001, 0x5A000000, 0x5AFFFFFF},
        {0x80000100, 0x00FFFFFF, 0x00000000},
        // Tint with black.
        {0x00000000, 0x5AC8967A, 0x5A000000},
        // Red on white.
        {0x00FF0000, 0x7AFFFFFF, 0x7AFF0000},
        // White: grey by luminance.
        {0x00FFFFFF, 0x00FF0000, 0x00131313},
        {0x00FFFFFF, 0x000000FF, 0x00363636},
        {0x00FFFFFF, 0x0000FF00, 0x00B4B4B4},
        {0x00FFFFFF, 0x00C89664, 0x008F8F8F},
        // (100, 150, 200) with 0x00804020 gives (17, 35, 71).
        {0x00804020, 0x00C89664, 0x00472311},
        // Mid-grey with yellow gives (0, 128, 128).
        {0x00FFFF00, 0x11808080, 0x11808000},
        // Blue keeps only the first byte.
        {0x000000FF, 0x33FFFFFF, 0x330000FF},
    };
    for (const EffectCase& c : cases) {
        EXPECT_EQ(Through(c.effect, c.pixel), c.result)
            << std::hex << "effect " << c.effect << " on " << c.pixel;
    }
}

TEST(ColourEffect, InvertTwiceRestoresAndKeepsTheTransparencyKey) {
    std::mt19937 random(5);
    for (std::uint8_t bitsPerPixel : {24, 32}) {
        TestBuffer buffer(bitsPerPixel, 13, 7, 60);
        buffer.Randomise(random);
        const TestBuffer before = buffer;
        Invert(*buffer);
        for (int x = 0; x < 13; ++x) {
            EXPECT_EQ(buffer.Pixel(x, 6) ^ before.Pixel(x, 6), 0x00FFFFFFu);
        }
        EXPECT_EQ(buffer.Bytes()[59], before.Bytes()[59]) << "padding is left alone";
        Invert(*buffer);
        EXPECT_EQ(buffer.Bytes(), before.Bytes());
    }
    EXPECT_EQ(Through(kInvert, 0xFF1E140A), 0xFFE1EBF5u);
}

TEST(ColourEffect, BuffersBelowTwentyFourBitsAreLeftAlone) {
    std::mt19937 random(6);
    for (std::uint8_t bitsPerPixel : {8, 16}) {
        TestBuffer buffer(bitsPerPixel, 9, 4);
        buffer.Randomise(random);
        const TestBuffer before = buffer;
        Tint(*buffer, 0x00FFFFFF);
        Invert(*buffer);
        ApplyColourEffect(*buffer, 0x000000FF);
        EXPECT_EQ(buffer.Bytes(), before.Bytes());
    }
}

TEST(ColourEffect, ScaledChannelIsTheQuotientForEveryChannelAndLevel) {
    for (unsigned c = 0; c <= 255; ++c) {
        for (unsigned level = 0; level <= 255; ++level) {
            ASSERT_EQ(Detail::ScaleChannel(c, level), c * level / 255u) << c << " x " << level;
        }
    }
    EXPECT_TRUE(Detail::IsMaskColour(0x00FFFF00));
    EXPECT_TRUE(Detail::IsMaskColour(0x00000000));
    EXPECT_FALSE(Detail::IsMaskColour(0x00FFFE00));
    EXPECT_FALSE(Detail::IsMaskColour(0x000100FF));
}

// Grey pixel v has luminance v, and the colour (k, k, k) makes every channel
// k * v / 255: together every product k * v, 0 ... 65025, is checked against
// the exact quotient, in both pixel formats and on every vector path. The
// colours (k, 255, 0) check 255 and 0 beside other channels, which the grey
// colours 0 and 255 leave to the path for colours of 0 and 255 only.
TEST(ColourEffect, TintDividesEveryProductExactly) {
    for (Detail::SimdLevel level : Testing::SimdLevels()) {
        const Testing::SimdPass pass(level);
        for (std::uint8_t bitsPerPixel : {24, 32}) {
            TestBuffer greys(bitsPerPixel, 256, 1);
            for (std::uint32_t k = 0; k < 256; ++k) {
                for (const std::uint32_t colour : {k * 0x010101u, k | 0xFF00u}) {
                    for (std::uint32_t v = 0; v < 256; ++v) {
                        greys.SetPixel(int(v), 0, 0xA5000000u | v * 0x010101u);
                    }
                    Tint(*greys, colour);
                    for (std::uint32_t v = 0; v < 256; ++v) {
                        std::uint32_t expected = bitsPerPixel == 32 ? 0xA5000000u : 0;
                        for (int shift = 0; shift < 24; shift += 8) {
                            expected |= ((colour >> shift & 0xFFu) * v / 255u) << shift;
                        }
                        ASSERT_EQ(greys.Pixel(int(v), 0), expected)
                            << bitsPerPixel << " bpp, colour " << std::hex << colour << ", grey "
                            << std::dec << v;
                    }
                }
            }
        }
    }
}

TEST(ColourEffect, RandomisedEqualsTheReference) {
    std::mt19937 random(11);
    const ColourEffect effects[] = {0xFF000000, 0xFFFFFFFF, 0x000000FF, 0x00FFFF00, 0x0000FF00,
                                    0x00FF0000, 0x00FFFFFF, 0x00000000, 0x01000001};
    for (int round = 0; round < 300; ++round) {
        const Testing::SimdPass pass(Testing::SimdLevels()[round % Testing::SimdLevels().size()]);
        const std::uint8_t bitsPerPixel = random() % 2 ? 32 : 24;
        const std::uint16_t width = 1 + random() % 80;
        const std::uint16_t height = 1 + random() % 12;
        const std::uint16_t pitch = width * (bitsPerPixel / 8) + (random() % 2 ? 0 : random() % 13);
        TestBuffer fast(bitsPerPixel, width, height, pitch);
        fast.Randomise(random);
        TestBuffer plain = fast;
        const ColourEffect effect = round < 9      ? effects[round % 9]
                                    : random() % 2 ? random() & 0x00FFFFFFu
                                                   : std::uint32_t(random());
        ApplyColourEffect(*fast, effect);
        Reference::ApplyColourEffect(*plain, effect);
        ASSERT_EQ(fast.Bytes(), plain.Bytes()) << std::hex << "effect " << effect;
    }
}

} // namespace
} // namespace Raster
