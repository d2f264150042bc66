#include "raster/Enlarge.h"

#include "raster/reference/RasterReference.h"
#include "raster/reference/TestBuffer.h"
#include "raster/tests/SimdLevels.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace Raster {
namespace {

using Reference::TestBuffer;

constexpr Smoothing kFiltered[] = {Smoothing::Smooth, Smoothing::Sharp};

const char* Name(Smoothing smoothing) {
    return smoothing == Smoothing::Smooth  ? "Smooth"
           : smoothing == Smoothing::Sharp ? "Sharp"
                                           : "Pixels";
}

// Screen-like content: random colours in blocks of random sizes (plateaus,
// edges, one-pixel lines), with random single pixels sprinkled over it.
TestBuffer ScreenLike(std::mt19937& random, std::uint16_t width, std::uint16_t height,
                      std::uint16_t pitch = 0) {
    TestBuffer buffer(32, width, height, pitch);
    buffer.Randomise(random);
    std::uniform_int_distribution<int> x(0, width - 1);
    std::uniform_int_distribution<int> y(0, height - 1);
    std::uniform_int_distribution<int> size(1, 12);
    std::uniform_int_distribution<std::uint32_t> colour;
    for (int block = 0; block < width * height / 12; ++block) {
        const int left = x(random);
        const int top = y(random);
        const int right = std::min<int>(width, left + size(random));
        const int bottom = std::min<int>(height, top + size(random));
        const std::uint32_t value = colour(random);
        for (int row = top; row < bottom; ++row) {
            for (int column = left; column < right; ++column) {
                buffer.SetPixel(column, row, value);
            }
        }
    }
    return buffer;
}

// Mostly flat content, as a screen's panels: one background, wide blocks of
// a few colours, and here and there one channel rising over three pixels
// along a row or a column (the middle one strictly between its neighbours),
// so most vectors are flat along both axes and a few hold a single channel
// that is not, at any place in the vector.
TestBuffer FlatWithFewSlopes(std::mt19937& random, std::uint16_t width, std::uint16_t height) {
    TestBuffer buffer(32, width, height);
    Fill(*buffer, 0xFFF0F0F0);
    const std::uint32_t colours[] = {0xFF202020, 0xFF3060C0, 0xFFFFFFFF, 0x00C08040};
    std::uniform_int_distribution<int> x(0, width - 1);
    std::uniform_int_distribution<int> y(0, height - 1);
    std::uniform_int_distribution<int> size(8, 40);
    std::uniform_int_distribution<int> pick(0, 3);
    for (int block = 0; block < std::max(1, width * height / 400); ++block) {
        const int left = x(random);
        const int top = y(random);
        const std::uint32_t value = colours[pick(random)];
        const int right = std::min<int>(width, left + size(random) + 8);
        const int bottom = std::min<int>(height, top + size(random));
        for (int row = top; row < bottom; ++row) {
            for (int column = left; column < right; ++column) {
                buffer.SetPixel(column, row, value);
            }
        }
    }
    for (int slope = 0; slope < std::max(1, width * height / 300); ++slope) {
        const bool down = pick(random) < 2;
        const int column = x(random);
        const int row = y(random);
        const int shift = 8 * pick(random);
        for (int k = 0; k < 3; ++k) {
            const int px = down ? column : column + k;
            const int py = down ? row + k : row;
            if (px < width && py < height) {
                const std::uint32_t pixel = buffer.Pixel(px, py);
                const auto value = static_cast<std::uint32_t>(40 + 60 * k);
                buffer.SetPixel(px, py, (pixel & ~(0xFFu << shift)) | value << shift);
            }
        }
    }
    return buffer;
}

// The source size a lens picture of this size shows at this zoom.
std::uint16_t SourceSize(int picture, float zoom) {
    const int size = static_cast<int>(picture / static_cast<double>(zoom)) & ~1;
    return static_cast<std::uint16_t>(size == 0 ? 1 : size);
}

void ExpectSameAsReference(const TestBuffer& source, std::uint16_t width, std::uint16_t height,
                           std::uint16_t pitch, Smoothing smoothing) {
    for (const Detail::SimdLevel level : Testing::SimdLevels()) {
        Testing::SimdPass pass(level);
        TestBuffer fast(32, width, height, pitch, 0xEE);
        TestBuffer plain(32, width, height, pitch, 0xEE);
        ASSERT_TRUE(Enlarge(*source, *fast, smoothing));
        ASSERT_TRUE(Reference::Enlarge(*source, *plain, smoothing));
        ASSERT_EQ(fast.Bytes(), plain.Bytes())
            << Name(smoothing) << " " << source->width << "x" << source->height << " into " << width
            << "x" << height;
    }
}

TEST(Enlarge, FastPathsEqualThePlainVersionAtEveryZoomStep) {
    std::mt19937 random(7);
    for (const Smoothing smoothing : kFiltered) {
        for (float zoom = 2.0f; zoom <= 36.0f; zoom += 0.5f) {
            SCOPED_TRACE(zoom);
            // A picture of odd width (vector tails) and padded rows.
            const TestBuffer source =
                ScreenLike(random, SourceSize(151, zoom), SourceSize(97, zoom),
                           static_cast<std::uint16_t>(4 * 80));
            ExpectSameAsReference(source, 151, 97, 4 * 160, smoothing);
            const TestBuffer flat =
                FlatWithFewSlopes(random, SourceSize(151, zoom), SourceSize(97, zoom));
            ExpectSameAsReference(flat, 151, 97, 0, smoothing);
        }
    }
}

TEST(Enlarge, FastPathsEqualThePlainVersionOnLargeAndOddShapes) {
    std::mt19937 random(8);
    struct Shape {
        std::uint16_t sourceWidth, sourceHeight, width, height;
    };
    const Shape shapes[] = {
        {640, 360, 1280, 720}, // a frame at zoom 2
        {320, 180, 1280, 720}, // at zoom 4
        {75, 41, 150, 82},     // exactly twice, with vector tails
        {37, 23, 148, 92},     // exactly four times, with tails
        {75, 41, 150, 123},    // twice along, three times down
        {40, 41, 100, 82},     // two and a half times along, twice down
        {1280, 50, 1280, 200}, // a strip: the width kept
        {1, 1, 71, 71},        // one pixel shown large
        {3, 2, 200, 200},      // rows shorter than any vector
        {13, 11, 14, 12},      // barely enlarged
    };
    for (const Smoothing smoothing : kFiltered) {
        for (const Shape& shape : shapes) {
            const TestBuffer source = ScreenLike(random, shape.sourceWidth, shape.sourceHeight);
            ExpectSameAsReference(source, shape.width, shape.height, 0, smoothing);
            // Random pixels: every kind of channel, edges and gradients mixed.
            TestBuffer noise(32, shape.sourceWidth, shape.sourceHeight);
            noise.Randomise(random);
            ExpectSameAsReference(noise, shape.width, shape.height, 0, smoothing);
            // Flat vectors, and a few with one channel that is not.
            const TestBuffer flat =
                FlatWithFewSlopes(random, shape.sourceWidth, shape.sourceHeight);
            ExpectSameAsReference(flat, shape.width, shape.height, 0, smoothing);
        }
    }
}

// Noise of values at the ends of the byte range and about the multiples of 8
// and 16, where the sums of the arithmetic at exactly two and four times
// saturate and its eighths and sixteenths round the other way.
TEST(Enlarge, SharpFastPathsEqualThePlainVersionWhereTheArithmeticTurns) {
    constexpr std::uint8_t kValues[] = {0,   1,   2,   3,   7,   8,   9,   15,  16,  17,  24, 120,
                                        128, 136, 231, 239, 240, 247, 248, 252, 253, 254, 255};
    std::mt19937 random(12);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kValues) - 1);
    struct Shape {
        std::uint16_t sourceWidth, sourceHeight, width, height;
    };
    const Shape shapes[] = {
        {75, 41, 150, 82}, {37, 23, 148, 92}, {75, 41, 300, 82}, {75, 41, 150, 164}};
    for (const Shape& shape : shapes) {
        for (int picture = 0; picture < 4; ++picture) {
            TestBuffer source(32, shape.sourceWidth, shape.sourceHeight);
            for (int y = 0; y < shape.sourceHeight; ++y) {
                for (int x = 0; x < shape.sourceWidth; ++x) {
                    std::uint32_t pixel = 0;
                    for (int c = 0; c < 4; ++c) {
                        pixel |= std::uint32_t{kValues[pick(random)]} << (8 * c);
                    }
                    source.SetPixel(x, y, pixel);
                }
            }
            ExpectSameAsReference(source, shape.width, shape.height, 0, Smoothing::Sharp);
        }
    }
}

TEST(Enlarge, SmoothBlendsAroundPixelCentres) {
    TestBuffer source(32, 2, 1);
    source.SetPixel(0, 0, 0x00000000);
    source.SetPixel(1, 0, 0xFFFFFFFF);
    TestBuffer destination(32, 4, 1);
    ASSERT_TRUE(Enlarge(*source, *destination, Smoothing::Smooth));
    // Centres at 0.25, 0.75, 1.25 and 1.75 source pixels: the outer quarters
    // take the end pixels, the inner ones a quarter and three quarters.
    EXPECT_EQ(destination.Pixel(0, 0), 0x00000000u);
    EXPECT_EQ(destination.Pixel(1, 0), 0x40404040u);
    EXPECT_EQ(destination.Pixel(2, 0), 0xBFBFBFBFu);
    EXPECT_EQ(destination.Pixel(3, 0), 0xFFFFFFFFu);
}

// The smallest and largest value of channel c over the 3 x 3 source pixels
// around the one under the destination pixel's centre.
std::pair<int, int> RangeAround(const TestBuffer& source, int x, int y, int c) {
    int lo = 255;
    int hi = 0;
    for (int row = std::max(0, y - 1); row <= std::min<int>(source->height - 1, y + 1); ++row) {
        for (int column = std::max(0, x - 1); column <= std::min<int>(source->width - 1, x + 1);
             ++column) {
            const int value = static_cast<int>(source.Pixel(column, row) >> (8 * c) & 0xFF);
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
    }
    return {lo, hi};
}

int Under(int j, int sourceLength, int length) {
    return static_cast<int>((2 * j + 1) * sourceLength / (2 * length));
}

// Sharp's picture of the source by the plain version and by the fast paths
// at every vector level, so a property is checked for each of them.
std::vector<TestBuffer> SharpEveryWay(const TestBuffer& source, std::uint16_t width,
                                      std::uint16_t height) {
    std::vector<TestBuffer> pictures;
    pictures.emplace_back(32, width, height);
    EXPECT_TRUE(Reference::Enlarge(*source, *pictures.back(), Smoothing::Sharp));
    for (const Detail::SimdLevel level : Testing::SimdLevels()) {
        Testing::SimdPass pass(level);
        pictures.emplace_back(32, width, height);
        EXPECT_TRUE(Enlarge(*source, *pictures.back(), Smoothing::Sharp));
    }
    return pictures;
}

TEST(Enlarge, SharpKeepsEveryChannelWithinTheSourcePixelsAroundIt) {
    std::mt19937 random(9);
    for (const float zoom : {2.0f, 2.5f, 3.0f, 4.5f, 7.0f, 36.0f}) {
        SCOPED_TRACE(zoom);
        const TestBuffer source = ScreenLike(random, 32, 24);
        const auto width = static_cast<std::uint16_t>(32 * zoom);
        const auto height = static_cast<std::uint16_t>(24 * zoom);
        for (const TestBuffer& destination : SharpEveryWay(source, width, height)) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int sx = Under(x, source->width, width);
                    const int sy = Under(y, source->height, height);
                    for (int c = 0; c < 4; ++c) {
                        const auto [lo, hi] = RangeAround(source, sx, sy, c);
                        const int value =
                            static_cast<int>(destination.Pixel(x, y) >> (8 * c) & 0xFF);
                        ASSERT_GE(value, lo) << x << ", " << y << " channel " << c;
                        ASSERT_LE(value, hi) << x << ", " << y << " channel " << c;
                    }
                }
            }
        }
    }
}

TEST(Enlarge, SharpKeepsFlatAreasExactlyFlat) {
    std::mt19937 random(10);
    for (const float zoom : {2.0f, 3.5f, 6.0f, 36.0f}) {
        SCOPED_TRACE(zoom);
        const TestBuffer source = ScreenLike(random, 32, 24);
        const auto width = static_cast<std::uint16_t>(32 * zoom);
        const auto height = static_cast<std::uint16_t>(24 * zoom);
        // Wherever the 3 x 3 pixels around the source pixel under a
        // destination pixel are all one colour, it has exactly that colour.
        for (const TestBuffer& destination : SharpEveryWay(source, width, height)) {
            int flatPixels = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int sx = Under(x, source->width, width);
                    const int sy = Under(y, source->height, height);
                    bool flat = true;
                    for (int c = 0; c < 4; ++c) {
                        const auto [lo, hi] = RangeAround(source, sx, sy, c);
                        flat = flat && lo == hi;
                    }
                    if (flat) {
                        ++flatPixels;
                        ASSERT_EQ(destination.Pixel(x, y), source.Pixel(sx, sy)) << x << ", " << y;
                    }
                }
            }
            EXPECT_GT(flatPixels, width * height / 20);
        }
        // One colour everywhere stays that colour everywhere.
        TestBuffer plain(32, source->width, source->height);
        Fill(*plain, 0x80C0FF20);
        for (const TestBuffer& destination : SharpEveryWay(plain, width, height)) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    ASSERT_EQ(destination.Pixel(x, y), 0x80C0FF20u) << x << ", " << y;
                }
            }
        }
    }
}

// At a whole zoom z a one-pixel line comes out z pixels wide, give or take
// one: counted as the pixels of a destination row (column) that differ from
// the background.
TEST(Enlarge, SharpMakesAOnePixelLineZoomPixelsWide) {
    struct Colours {
        std::uint32_t line, background;
    };
    const Colours pairs[] = {{0xFF000000, 0xFFFFFFFF},
                             {0xFFFFFFFF, 0xFF000000},
                             {0x00FF4000, 0x00202020},
                             {0x00606060, 0x00A0A0A0}};
    // Nine pixels across the line, two along it.
    const int across = 9;
    const int along = 2;
    for (int zoom = 2; zoom <= 36; ++zoom) {
        for (const Colours& colours : pairs) {
            for (const bool vertical : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << "zoom " << zoom << (vertical ? " vertical" : " horizontal"));
                const int width = vertical ? across : along;
                const int height = vertical ? along : across;
                TestBuffer source(32, static_cast<std::uint16_t>(width),
                                  static_cast<std::uint16_t>(height));
                Fill(*source, colours.background);
                for (int k = 0; k < along; ++k) {
                    source.SetPixel(vertical ? 4 : k, vertical ? k : 4, colours.line);
                }
                for (const TestBuffer& destination :
                     SharpEveryWay(source, static_cast<std::uint16_t>(width * zoom),
                                   static_cast<std::uint16_t>(height * zoom))) {
                    for (int a = 0; a < along * zoom; ++a) {
                        int wide = 0;
                        for (int b = 0; b < across * zoom; ++b) {
                            const std::uint32_t pixel =
                                vertical ? destination.Pixel(b, a) : destination.Pixel(a, b);
                            wide += pixel != colours.background ? 1 : 0;
                        }
                        ASSERT_GE(wide, zoom - 1);
                        ASSERT_LE(wide, zoom + 1);
                    }
                }
            }
        }
    }
}

TEST(Enlarge, PixelsIsStretchAndOtherFormatsFallBackToIt) {
    std::mt19937 random(11);
    for (const std::uint8_t bits : {std::uint8_t{32}, std::uint8_t{24}, std::uint8_t{16}}) {
        TestBuffer source(bits, 17, 9);
        source.Randomise(random);
        for (const Smoothing smoothing : {Smoothing::Pixels, Smoothing::Smooth, Smoothing::Sharp}) {
            if (bits == 32 && smoothing != Smoothing::Pixels) {
                continue;
            }
            TestBuffer enlarged(bits, 60, 31);
            TestBuffer stretched(bits, 60, 31);
            ASSERT_TRUE(Enlarge(*source, *enlarged, smoothing));
            ASSERT_TRUE(Stretch(*source, *stretched));
            EXPECT_EQ(enlarged.Bytes(), stretched.Bytes()) << int(bits) << " " << Name(smoothing);
        }
    }
}

TEST(Enlarge, RefusesDifferentFormatsAndEmptyBuffers) {
    std::mt19937 random(12);
    TestBuffer source32(32, 4, 4);
    source32.Randomise(random);
    const TestBuffer source24(24, 4, 4);
    const TestBuffer noRows(32, 4, 0);
    for (const Smoothing smoothing : kFiltered) {
        TestBuffer destination32(32, 9, 9, 0, 0xEE);
        TestBuffer destination24(24, 9, 9, 0, 0xEE);
        const TestBuffer before = destination32;
        EXPECT_FALSE(Enlarge(*source32, *destination24, smoothing));
        EXPECT_FALSE(Enlarge(*source24, *destination32, smoothing));
        EXPECT_FALSE(Enlarge(*noRows, *destination32, smoothing));
        TestBuffer noColumns(32, 0, 9);
        EXPECT_FALSE(Enlarge(*source32, *noColumns, smoothing));
        EXPECT_EQ(destination32.Bytes(), before.Bytes());
    }
}

TEST(Enlarge, ChoicesStepInTurnAndUnknownWordsArePixels) {
    EXPECT_EQ(NextSmoothing(Smoothing::Pixels), Smoothing::Smooth);
    EXPECT_EQ(NextSmoothing(Smoothing::Smooth), Smoothing::Sharp);
    EXPECT_EQ(NextSmoothing(Smoothing::Sharp), Smoothing::Pixels);
    EXPECT_EQ(SmoothingFromWord(2), Smoothing::Sharp);
    EXPECT_EQ(SmoothingFromWord(3), Smoothing::Pixels);
    EXPECT_EQ(NextSmoothing(static_cast<Smoothing>(7)), Smoothing::Pixels);
}

} // namespace
} // namespace Raster
