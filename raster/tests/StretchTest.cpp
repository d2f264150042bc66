#include "raster/Stretch.h"

#include "raster/reference/RasterReference.h"
#include "raster/reference/TestBuffer.h"
#include "raster/tests/SimdLevels.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

namespace Raster {
namespace {

using Reference::TestBuffer;

TestBuffer RandomBuffer(std::mt19937& random, std::uint8_t bitsPerPixel, std::uint16_t width,
                        std::uint16_t height, std::uint16_t pitch = 0) {
    TestBuffer buffer(bitsPerPixel, width, height, pitch);
    buffer.Randomise(random);
    return buffer;
}

TEST(Stretch, DoublingRepeatsEverySourcePixelInATwoByTwoBlock) {
    std::mt19937 random(1);
    const TestBuffer source = RandomBuffer(random, 32, 960, 540);
    TestBuffer destination(32, 1920, 1080, 0, 0xEE);
    ASSERT_TRUE(Stretch(*source, *destination));
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            ASSERT_EQ(destination.Pixel(x, y), source.Pixel(x / 2, y / 2)) << x << ", " << y;
        }
    }
}

TEST(Stretch, FloatRatioPicksThePreviousColumnBelowWholeProducts) {
    TestBuffer row(32, 14, 1);
    for (int x = 0; x < 14; ++x) {
        row.SetPixel(x, 0, std::uint32_t(x));
    }
    TestBuffer wide(32, 20, 1);
    ASSERT_TRUE(Stretch(*row, *wide));
    EXPECT_EQ(wide.Pixel(10, 0), 6u);
}

TEST(Stretch, FourPixelsIntoTwoHundredCoverFiftyOneFiftyFiftyFortyNine) {
    TestBuffer source(32, 4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            source.SetPixel(x, y, std::uint32_t(y << 8 | x));
        }
    }
    TestBuffer destination(32, 200, 200);
    ASSERT_TRUE(Stretch(*source, *destination));
    std::map<std::uint32_t, int> columns;
    std::map<std::uint32_t, int> rows;
    for (int j = 0; j < 200; ++j) {
        ++columns[destination.Pixel(j, 0) & 0xFF];
        ++rows[destination.Pixel(0, j) >> 8];
    }
    const std::map<std::uint32_t, int> wanted{{0, 51}, {1, 50}, {2, 50}, {3, 49}};
    EXPECT_EQ(columns, wanted);
    EXPECT_EQ(rows, wanted);
    EXPECT_EQ(destination.Pixel(50, 50), 0u);
}

TEST(Stretch, RefusesDifferentFormatsAndEmptyBuffers) {
    std::mt19937 random(2);
    const TestBuffer source32 = RandomBuffer(random, 32, 4, 4);
    const TestBuffer source24 = RandomBuffer(random, 24, 4, 4);
    const TestBuffer noColumns(32, 0, 4);
    const PixelBuffer empty{};
    TestBuffer destination32(32, 9, 9, 0, 0xEE);
    TestBuffer destination24(24, 9, 9, 0, 0xEE);
    const TestBuffer before32 = destination32;
    const TestBuffer before24 = destination24;
    EXPECT_FALSE(Stretch(*source32, *destination24));
    EXPECT_FALSE(Stretch(*source24, *destination32));
    EXPECT_FALSE(Stretch(*noColumns, *destination32));
    EXPECT_FALSE(Stretch(empty, *destination32));
    EXPECT_EQ(destination32.Bytes(), before32.Bytes());
    EXPECT_EQ(destination24.Bytes(), before24.Bytes());
    TestBuffer noRows(32, 5, 0);
    EXPECT_FALSE(Stretch(*source32, *noRows));
}

// Every zoom the lenses use, over picture sizes as the lenses make them
// (source = picture / zoom, truncated, made even), plus arbitrary sizes that
// shrink, in every format and with padded pitches; the destination stored
// past the caches or not.
void CompareWithTheReference(std::uint8_t pastCaches) {
    std::mt19937 random(3);
    const std::uint8_t formats[] = {32, 32, 24, 16, 8};
    for (int step = 0; step <= 68; ++step) {
        const double zoom = 2.0 + 0.5 * step;
        for (int round = 0; round < 4; ++round) {
            const std::uint8_t bitsPerPixel = formats[random() % 5];
            const int bytes = bitsPerPixel / 8;
            std::uint16_t width = 1 + random() % 600;
            std::uint16_t height = 1 + random() % 120;
            if (round == 0) {
                width = 200;
                height = 200;
            } else if (round == 2) {
                width = 1920;
                height = 6;
            }
            const int sourceWidth = std::max(1, int(width / zoom) & ~1);
            const int sourceHeight = round == 1 ? height : std::max(1, int(height / zoom) & ~1);
            const TestBuffer source = RandomBuffer(random, bitsPerPixel, sourceWidth, sourceHeight,
                                                   sourceWidth * bytes + random() % 12);
            TestBuffer fast(bitsPerPixel, width, height, width * bytes + random() % 12,
                            std::uint8_t(random()));
            TestBuffer plain = fast;
            fast->storesPastCaches = pastCaches;
            ASSERT_TRUE(Stretch(*source, *fast));
            ASSERT_TRUE(Reference::Stretch(*source, *plain));
            ASSERT_EQ(fast.Bytes(), plain.Bytes())
                << "zoom " << zoom << ", " << int(bitsPerPixel) << " bpp, " << sourceWidth << " x "
                << sourceHeight << " into " << width << " x " << height;
        }
    }
    for (int round = 0; round < 150; ++round) {
        const std::uint8_t bitsPerPixel = formats[random() % 5];
        const std::uint16_t sourceWidth = 1 + random() % 300;
        const std::uint16_t sourceHeight = 1 + random() % 40;
        const std::uint16_t width = 1 + random() % 300;
        const std::uint16_t height = 1 + random() % 40;
        const TestBuffer source = RandomBuffer(random, bitsPerPixel, sourceWidth, sourceHeight);
        TestBuffer fast(bitsPerPixel, width, height, 0, std::uint8_t(random()));
        TestBuffer plain = fast;
        fast->storesPastCaches = pastCaches;
        ASSERT_TRUE(Stretch(*source, *fast));
        ASSERT_TRUE(Reference::Stretch(*source, *plain));
        ASSERT_EQ(fast.Bytes(), plain.Bytes())
            << sourceWidth << " x " << sourceHeight << " into " << width << " x " << height;
    }
}

TEST(Stretch, RandomisedEqualsTheReference) {
    for (Detail::SimdLevel level : Testing::SimdLevels()) {
        const Testing::SimdPass pass(level);
        for (const std::uint8_t pastCaches : {0, 1}) {
            SCOPED_TRACE(pastCaches ? "past the caches" : "through the caches");
            CompareWithTheReference(pastCaches);
        }
    }
}

TEST(Stretch, RowsWiderThanTheColumnTableEqualTheReference) {
    std::mt19937 random(4);
    for (auto [bitsPerPixel, width] : {std::pair<std::uint8_t, std::uint16_t>{32, 16383},
                                       {24, 21844},
                                       {16, 32766},
                                       {8, 65532}}) {
        const TestBuffer source = RandomBuffer(random, bitsPerPixel, 1234, 3);
        TestBuffer fast(bitsPerPixel, width, 7, 0, 0xEE);
        TestBuffer plain = fast;
        ASSERT_TRUE(Stretch(*source, *fast));
        ASSERT_TRUE(Reference::Stretch(*source, *plain));
        ASSERT_EQ(fast.Bytes(), plain.Bytes()) << int(bitsPerPixel) << " bpp, " << width;
    }
}

// The doubling makes every destination row of a source row itself, however
// many there are (the vertical ratio need not be two), rows padded or not
// (rows starting on any 4 bytes of a 32-byte line), at every vector level,
// stored past the caches or not.
TEST(Stretch, DoublingAcrossAnyRowCountEqualsTheReference) {
    std::mt19937 random(6);
    struct Case {
        std::uint16_t sourceWidth;
        std::uint16_t sourceHeight;
        std::uint16_t height;
        std::uint16_t padding;
    };
    const Case cases[] = {{960, 4, 4, 0},    {960, 4, 8, 0}, {37, 3, 9, 12},  {8, 2, 11, 4},
                          {1920, 3, 16, 64}, {40, 4, 8, 8},  {41, 2, 16, 12}, {2, 2, 4, 8}};
    for (const Detail::SimdLevel level : Testing::SimdLevels()) {
        const Testing::SimdPass pass(level);
        for (const Case& c : cases) {
            for (const std::uint8_t pastCaches : {0, 1}) {
                const std::uint16_t width = 2 * c.sourceWidth;
                const TestBuffer source =
                    RandomBuffer(random, 32, c.sourceWidth, c.sourceHeight, c.sourceWidth * 4 + 4);
                TestBuffer fast(32, width, c.height, width * 4 + c.padding, 0xEE);
                TestBuffer plain = fast;
                fast->storesPastCaches = pastCaches;
                ASSERT_TRUE(Stretch(*source, *fast));
                ASSERT_TRUE(Reference::Stretch(*source, *plain));
                ASSERT_EQ(fast.Bytes(), plain.Bytes())
                    << c.sourceWidth << " x " << c.sourceHeight << " into " << width << " x "
                    << c.height << (pastCaches ? ", past the caches" : "");
            }
        }
    }
}

TEST(Composite, ClipsAPointerStickingOutTopLeft) {
    std::mt19937 random(5);
    TestBuffer pointer = RandomBuffer(random, 32, 32, 32);
    pointer->opaque = 1;
    TestBuffer frame(32, 64, 48, 0, 0xEE);
    ASSERT_TRUE(Composite(*frame, *pointer, -5, -5));
    EXPECT_EQ(frame.Pixel(0, 0), pointer.Pixel(5, 5));
    EXPECT_EQ(frame.Pixel(26, 26), pointer.Pixel(31, 31));
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (x >= 27 || y >= 27) {
                ASSERT_EQ(frame.Pixel(x, y), 0xEEEEEEEEu) << x << ", " << y;
            }
        }
    }
}

TEST(Composite, WritesOnlyTheColumnsThatFitOnTheRight) {
    TestBuffer source(32, 30, 4, 0, 0x11);
    TestBuffer frame(32, 100, 4, 0, 0xEE);
    ASSERT_TRUE(Composite(*frame, *source, 90, 0));
    for (int x = 0; x < 100; ++x) {
        EXPECT_EQ(frame.Pixel(x, 3), x >= 90 ? 0x11111111u : 0xEEEEEEEEu) << x;
    }
}

TEST(Composite, SkipsExactlyTheKeyedPixelsUnlessOpaque) {
    TestBuffer source(32, 4, 1);
    const std::uint32_t pixels[] = {0xFF123456, 0xFE123456, 0x00FFFFFF, 0xFFFFFFFF};
    for (int x = 0; x < 4; ++x) {
        source.SetPixel(x, 0, pixels[x]);
    }
    for (bool opaque : {false, true}) {
        source->opaque = opaque ? 1 : 0;
        TestBuffer frame(32, 4, 1, 0, 0xEE);
        ASSERT_TRUE(Composite(*frame, *source, 0, 0));
        for (int x = 0; x < 4; ++x) {
            const bool keyed = (pixels[x] >> 24) == 0xFF;
            EXPECT_EQ(frame.Pixel(x, 0), keyed && !opaque ? 0xEEEEEEEEu : pixels[x])
                << "opaque " << opaque << ", pixel " << x;
        }
    }
}

TEST(Composite, FormatsAndNarrowerSources) {
    struct {
        std::uint8_t from;
        std::uint8_t to;
        bool accepted;
        std::uint32_t written;
    } const cases[] = {
        {8, 16, false, 0},          {16, 8, false, 0},         {16, 16, true, 0x5566},
        {16, 32, true, 0x00005566}, {32, 24, true, 0x335566},  {24, 32, true, 0x00335566},
        {32, 8, true, 0x66},        {8, 32, true, 0x00000066},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " onto " << int(c.to));
        TestBuffer source(c.from, 2, 1, 0, 0, false);
        source.SetPixel(0, 0, 0x11335566);
        source.SetPixel(1, 0, 0x11335566);
        TestBuffer frame(c.to, 3, 1, 0, 0xEE);
        const TestBuffer before = frame;
        ASSERT_EQ(Composite(*frame, *source, 1, 0), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(frame.Bytes(), before.Bytes());
            continue;
        }
        EXPECT_EQ(frame.Pixel(0, 0), before.Pixel(0, 0));
        EXPECT_EQ(frame.Pixel(1, 0), c.written);
        EXPECT_EQ(frame.Pixel(2, 0), c.written);
    }
}

TEST(Composite, FarPositionsAndEmptyBuffersDrawNothing) {
    TestBuffer source(32, 8, 8, 0, 0x11);
    TestBuffer frame(32, 16, 16, 0, 0xEE);
    const TestBuffer before = frame;
    const std::pair<std::int32_t, std::int32_t> positions[] = {
        {-8, 0},
        {16, 0},
        {0, -8},
        {0, 16},
        {INT32_MIN, INT32_MIN},
        {INT32_MAX, INT32_MAX},
        {INT32_MIN, 0},
        {0, INT32_MAX},
    };
    for (auto [x, y] : positions) {
        EXPECT_TRUE(Composite(*frame, *source, x, y));
        EXPECT_EQ(frame.Bytes(), before.Bytes()) << x << ", " << y;
    }
    const PixelBuffer empty{};
    EXPECT_TRUE(Composite(*frame, empty, 0, 0));
    EXPECT_EQ(frame.Bytes(), before.Bytes());
    PixelBuffer emptyFrame{};
    EXPECT_TRUE(Composite(emptyFrame, *source, 0, 0));
}

TEST(Composite, RandomisedEqualsTheReference) {
    std::mt19937 random(6);
    const std::uint8_t formats[] = {32, 32, 24, 16, 8};
    for (int round = 0; round < 400; ++round) {
        const std::uint8_t from = formats[random() % 5];
        const std::uint8_t to = random() % 2 ? from : formats[random() % 5];
        const std::uint16_t width = 1 + random() % 40;
        const std::uint16_t height = 1 + random() % 20;
        TestBuffer source =
            RandomBuffer(random, from, width, height, width * (from / 8) + random() % 6);
        source->opaque = random() % 2;
        // A quarter of the source pixels keyed transparent.
        for (int y = 0; y < height && from == 32; ++y) {
            for (int x = 0; x < width; ++x) {
                if (random() % 4 == 0) {
                    source.SetPixel(x, y, source.Pixel(x, y) | 0xFF000000u);
                }
            }
        }
        const std::uint16_t frameWidth = 1 + random() % 50;
        const std::uint16_t frameHeight = 1 + random() % 30;
        TestBuffer fast(to, frameWidth, frameHeight, frameWidth * (to / 8) + random() % 6,
                        std::uint8_t(random()));
        TestBuffer plain = fast;
        const std::int32_t x = std::int32_t(random() % (width + frameWidth + 4)) - width - 2;
        const std::int32_t y = std::int32_t(random() % (height + frameHeight + 4)) - height - 2;
        ASSERT_EQ(Composite(*fast, *source, x, y), Reference::Composite(*plain, *source, x, y));
        ASSERT_EQ(fast.Bytes(), plain.Bytes())
            << int(from) << " onto " << int(to) << " at " << x << ", " << y;
    }
}

class Bevel : public testing::Test {
protected:
    ~Bevel() override {
        SetBevelColourSource(nullptr);
        SetBevelColours({0x00FFFFFF, 0x00A0A0A0});
    }
};

TEST_F(Bevel, RaisesTheEdgeOfAThreeByThreeBuffer) {
    // Highlight white, shadow red 0xA0 in the system's encoding.
    SetBevelColours({0x00FFFFFF, 0x000000A0});
    TestBuffer buffer(32, 3, 3, 0, 0xEE);
    ASSERT_TRUE(DrawBevel(*buffer));
    const std::uint32_t H = 0x00FFFFFF;
    const std::uint32_t S = 0x00A00000;
    const std::uint32_t wanted[3][3] = {{H, H, S}, {H, 0xEEEEEEEE, S}, {H, S, S}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(buffer.Pixel(x, y), wanted[y][x]) << x << ", " << y;
        }
    }
    // Bottom right pixel: bytes 00, 00, A0, 00.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.Bytes().end() - 4, buffer.Bytes().end()),
              (std::vector<std::uint8_t>{0x00, 0x00, 0xA0, 0x00}));
}

TEST_F(Bevel, SinglePixelEndsInTheShadow) {
    SetBevelColours({0x00112233, 0x00445566});
    for (std::uint8_t bitsPerPixel : {32, 24}) {
        TestBuffer buffer(bitsPerPixel, 1, 1, 0, 0xEE);
        ASSERT_TRUE(DrawBevel(*buffer));
        EXPECT_EQ(buffer.Pixel(0, 0), 0x00665544u & (bitsPerPixel == 24 ? 0xFFFFFFu : ~0u));
    }
}

TEST_F(Bevel, AsksTheSourceOnEveryCall) {
    static int calls;
    calls = 0;
    SetBevelColourSource([]() -> BevelColourValues {
        ++calls;
        return {std::uint32_t(calls), 0x00010203};
    });
    TestBuffer buffer(32, 4, 4, 0, 0xEE);
    ASSERT_TRUE(DrawBevel(*buffer));
    EXPECT_EQ(buffer.Pixel(0, 0), 0x00010000u);
    ASSERT_TRUE(DrawBevel(*buffer));
    EXPECT_EQ(buffer.Pixel(0, 0), 0x00020000u);
    EXPECT_EQ(buffer.Pixel(3, 3), 0x00030201u);
    EXPECT_EQ(calls, 2);
    // Fixed colours replace the source; no source means the last fixed colours.
    SetBevelColours({0x00ABCDEF, 0});
    ASSERT_TRUE(DrawBevel(*buffer));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(buffer.Pixel(0, 0), 0x00EFCDABu);
    SetBevelColourSource(nullptr);
    EXPECT_EQ(BevelColours().highlight, 0x00ABCDEFu);
}

TEST_F(Bevel, EmptyBuffersAreLeftAlone) {
    PixelBuffer empty{};
    EXPECT_TRUE(DrawBevel(empty));
    TestBuffer noRows(32, 5, 0);
    EXPECT_TRUE(DrawBevel(*noRows));
}

TEST_F(Bevel, RandomisedEqualsTheReference) {
    std::mt19937 random(7);
    const std::uint8_t formats[] = {32, 24, 16, 8};
    for (int round = 0; round < 100; ++round) {
        const BevelColourValues colours{std::uint32_t(random()), std::uint32_t(random())};
        SetBevelColours(colours);
        const std::uint8_t bitsPerPixel = formats[random() % 4];
        const std::uint16_t width = 1 + random() % 9;
        const std::uint16_t height = 1 + random() % 9;
        TestBuffer fast = RandomBuffer(random, bitsPerPixel, width, height,
                                       width * (bitsPerPixel / 8) + random() % 5);
        TestBuffer plain = fast;
        ASSERT_TRUE(DrawBevel(*fast));
        ASSERT_TRUE(Reference::DrawBevel(*plain, colours));
        ASSERT_EQ(fast.Bytes(), plain.Bytes()) << width << " x " << height;
    }
}

} // namespace
} // namespace Raster
