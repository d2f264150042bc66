// YUV and 16-bit RGB packing: fixed pixel values, layout rules, and the fast
// implementations against the plain ones on random frames.
#include "directx/PackingSimd.h"
#include "directx/Rgb16Packing.h"
#include "directx/YuvPacking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using namespace Orvex::DirectX;
using Raster::PixelBuffer;

// A frame in plain memory with any pitch, so the tests need no allocator.
struct Image {
    std::vector<std::uint8_t> memory;
    PixelBuffer buffer{};

    Image(int width, int height, int bytesPerPixel, int pitch)
        : memory(static_cast<std::size_t>(pitch) * height) {
        buffer.bits = memory.data();
        buffer.width = static_cast<std::uint16_t>(width);
        buffer.height = static_cast<std::uint16_t>(height);
        buffer.pitch = static_cast<std::uint16_t>(pitch);
        buffer.bitsPerPixel = static_cast<std::uint8_t>(8 * bytesPerPixel);
        buffer.bytesPerPixel = static_cast<std::uint8_t>(bytesPerPixel);
        buffer.size = static_cast<std::uint32_t>(memory.size());
        buffer.opaque = 1;
    }
    std::uint8_t* Pixel(int x, int y) {
        return memory.data() + y * buffer.pitch + x * buffer.bytesPerPixel;
    }
    void Set(int x, int y, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
        std::uint8_t* p = Pixel(x, y);
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
    }
};

using PackFunction = void (*)(const PixelBuffer&, std::uint8_t*, std::uint32_t, std::uint32_t);

struct Implementation {
    const char* name;
    PackFunction yuv;
    PackFunction rgb16;
};

const Implementation implementations[] = {
    {"Reference", PackYuvReference, PackRgb16Reference},
    {"Fast", PackYuv, PackRgb16},
};

void PrintTo(const Implementation& implementation, std::ostream* os) {
    *os << implementation.name;
}

class Packing : public testing::TestWithParam<Implementation> {};

INSTANTIATE_TEST_SUITE_P(Both, Packing, testing::ValuesIn(implementations),
                         [](const auto& info) { return std::string(info.param.name); });

struct PairCase {
    std::uint8_t left[3];
    std::uint8_t right[3];
    std::uint8_t uyvy[4];
    std::uint8_t yuy2[4];
};

TEST_P(Packing, YuvPairsHaveTheDocumentedBytes) {
    const PairCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {128, 16, 128, 16}, {16, 128, 16, 128}},
        {{255, 255, 255}, {255, 255, 255}, {128, 235, 128, 235}, {235, 128, 235, 128}},
        // First byte full: chroma 240 and 90 (not 91: -38 * 255 + 128 rounds down).
        {{255, 0, 0}, {255, 0, 0}, {240, 82, 90, 82}, {82, 90, 82, 240}},
        {{255, 0, 0}, {0, 0, 0}, {184, 82, 109, 16}, {82, 109, 16, 184}},
    };
    for (int bytesPerPixel : {3, 4}) {
        for (const PairCase& c : cases) {
            Image image(2, 1, bytesPerPixel, 2 * bytesPerPixel);
            image.Set(0, 0, c.left[0], c.left[1], c.left[2]);
            image.Set(1, 0, c.right[0], c.right[1], c.right[2]);
            std::uint8_t out[4] = {};
            GetParam().yuv(image.buffer, out, 4, FourCcUyvy);
            EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4),
                      std::vector<std::uint8_t>(c.uyvy, c.uyvy + 4))
                << "UYVY, " << bytesPerPixel << " bytes per pixel, left " << int(c.left[0]);
            GetParam().yuv(image.buffer, out, 4, FourCcYuy2);
            EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4),
                      std::vector<std::uint8_t>(c.yuy2, c.yuy2 + 4))
                << "YUY2, " << bytesPerPixel << " bytes per pixel, left " << int(c.left[0]);
            // Any code but UYVY is packed in the YUY2 order.
            GetParam().yuv(image.buffer, out, 4, 0x56555949);
            EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4),
                      std::vector<std::uint8_t>(c.yuy2, c.yuy2 + 4));
        }
    }
}

TEST_P(Packing, YuvLeavesOddColumnAndPitchPaddingUntouched) {
    // Width 5 in rows of 9 bytes: two pairs (8 bytes) written, the ninth byte
    // of every row and the whole of width 1 left alone.
    for (int width : {1, 5}) {
        Image image(width, 3, 4, width * 4 + 12);
        for (std::size_t i = 0; i < image.memory.size(); ++i) {
            image.memory[i] = static_cast<std::uint8_t>(i * 37);
        }
        const std::uint32_t pitch = 2 * width + 7;
        std::vector<std::uint8_t> out(pitch * 3, 0xA5);
        GetParam().yuv(image.buffer, out.data(), pitch, FourCcYuy2);
        const std::uint32_t written = 4 * (width / 2);
        for (std::uint32_t row = 0; row < 3; ++row) {
            for (std::uint32_t i = written; i < pitch; ++i) {
                EXPECT_EQ(out[row * pitch + i], 0xA5) << "width " << width << " row " << row;
            }
        }
        if (width == 5) {
            EXPECT_NE(out[pitch], 0xA5); // the second row is written at its pitch
        }
    }
}

struct ChannelCase {
    int channel; // byte index in the pixel
    std::uint32_t greenMask;
    int levels;
    int shift;
};

// Each channel rounds to the nearest level: compared with a float computation
// over every byte value, and the extremes give the masks themselves.
TEST_P(Packing, Rgb16ChannelsRoundToNearestLevel) {
    const ChannelCase cases[] = {
        {0, GreenMask565, 31, 0}, {1, GreenMask565, 63, 5}, {2, GreenMask565, 31, 11},
        {0, GreenMask555, 31, 0}, {1, GreenMask555, 31, 5}, {2, GreenMask555, 31, 10},
    };
    for (int bytesPerPixel : {3, 4}) {
        for (const ChannelCase& c : cases) {
            Image image(256, 1, bytesPerPixel, 256 * bytesPerPixel);
            for (int v = 0; v < 256; ++v) {
                image.Pixel(v, 0)[c.channel] = static_cast<std::uint8_t>(v);
            }
            std::vector<std::uint8_t> out(512, 0xCC);
            GetParam().rgb16(image.buffer, out.data(), 512, c.greenMask);
            for (int v = 0; v < 256; ++v) {
                const unsigned value = out[2 * v] | out[2 * v + 1] << 8;
                const long expected = std::lround(v * c.levels / 255.0);
                ASSERT_EQ(value, static_cast<unsigned>(expected) << c.shift)
                    << "channel " << c.channel << " value " << v << " mask " << c.greenMask;
            }
        }
    }
}

TEST_P(Packing, Rgb16WhiteFillsTheFormatAndPaddingStaysUntouched) {
    Image image(3, 2, 4, 20);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            image.Set(x, y, 255, 255, 255);
            image.Pixel(x, y)[3] = 0x5A;
        }
    }
    for (auto [mask, white] :
         {std::pair{GreenMask565, 0xFFFFu}, std::pair{GreenMask555, 0x7FFFu}}) {
        std::vector<std::uint8_t> out(2 * 10, 0xEE);
        GetParam().rgb16(image.buffer, out.data(), 10, mask);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(out[y * 10 + 2 * x] | out[y * 10 + 2 * x + 1] << 8, int(white));
            }
            for (int i = 6; i < 10; ++i) {
                EXPECT_EQ(out[y * 10 + i], 0xEE);
            }
        }
    }
}

using Simd::Level;

// Every path of the 32-bit packers that this processor runs.
std::vector<Level> AvailableLevels() {
    std::vector<Level> levels;
    for (Level level : {Level::None, Level::Sse2, Level::Ssse3, Level::Avx2}) {
        if (level <= Simd::BestLevel()) {
            levels.push_back(level);
        }
    }
    return levels;
}

const char* LevelName(Level level) {
    return level == Level::None    ? "scalar"
           : level == Level::Sse2  ? "SSE2"
           : level == Level::Ssse3 ? "SSSE3"
                                   : "AVX2";
}

// The fast implementations against the plain ones, byte for byte, on random
// frames, sizes and pitches: the public functions (which pick the widest path
// the processor has, and take 24-bit frames) and each vector path the
// processor runs. Destinations start from two different sentinels so an
// unwritten byte shows. The fourth byte of 32-bit pixels is random too, so
// reading it would change the output of one but not of the other.
TEST(PackingRandom, FastEqualsReference) {
    const std::vector<Level> levels = AvailableLevels();
    std::mt19937 random(20261222);
    for (int round = 0; round < 400; ++round) {
        const int bytesPerPixel = round % 2 ? 4 : 3;
        const int width = 1 + static_cast<int>(random() % 83);
        const int height = 1 + static_cast<int>(random() % 9);
        const int pitch = width * bytesPerPixel + static_cast<int>(random() % 9);
        Image image(width, height, bytesPerPixel, pitch);
        for (auto& byte : image.memory) {
            byte = static_cast<std::uint8_t>(random());
        }
        const bool yuv = round % 4 < 2;
        const std::uint32_t code = yuv ? (random() % 2 ? FourCcUyvy : FourCcYuy2)
                                       : (random() % 2 ? GreenMask565 : GreenMask555);
        const std::uint32_t outPitch = 2 * width + static_cast<std::uint32_t>(random() % 7);
        // The reference runs over each sentinel too: a byte it leaves alone
        // keeps that sentinel, and a byte it writes is the same under both.
        std::vector<std::uint8_t> expected[2];
        const std::uint8_t fills[2] = {0x11, 0xEE};
        for (int f = 0; f < 2; ++f) {
            expected[f].assign(outPitch * height, fills[f]);
            (yuv ? PackYuvReference : PackRgb16Reference)(image.buffer, expected[f].data(),
                                                          outPitch, code);
        }

        auto check = [&](const char* path, auto pack) {
            for (int f = 0; f < 2; ++f) {
                std::vector<std::uint8_t> actual(outPitch * height, fills[f]);
                pack(actual.data());
                for (std::size_t i = 0; i < actual.size(); ++i) {
                    ASSERT_EQ(actual[i], expected[f][i])
                        << path << ", round " << round << ", width " << width << ", byte " << i
                        << ", sentinel " << int(fills[f]);
                }
            }
        };
        check("public", [&](std::uint8_t* out) {
            (yuv ? PackYuv : PackRgb16)(image.buffer, out, outPitch, code);
        });
        if (bytesPerPixel == 4) {
            for (Level level : levels) {
                check(LevelName(level), [&](std::uint8_t* out) {
                    yuv ? Orvex::DirectX::Simd::PackYuv32(level, image.buffer, out, outPitch,
                                                          code == FourCcUyvy)
                        : Orvex::DirectX::Simd::PackRgb16From32(level, image.buffer, out, outPitch,
                                                                code == GreenMask565);
                });
            }
        }
    }
}

// The index of the first byte where the two differ, -1 where they are equal.
long FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const auto [at, unused] = std::mismatch(a.begin(), a.end(), b.begin());
    return at == a.end() ? -1 : static_cast<long>(at - a.begin());
}

// Each vector path against the plain one on a frame where the first two bytes
// take every pair of values (so every byte value meets every lane of a step)
// and the third byte varies with both, in both YUV orders and both 16-bit
// layouts.
TEST(PackingPaths, EveryPathMatchesTheReferenceOverAllBytePairs) {
    Image image(256, 256, 4, 256 * 4);
    std::mt19937 random(7);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            image.Set(x, y, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                      static_cast<std::uint8_t>(x * 7 + y * 3));
            image.Pixel(x, y)[3] = static_cast<std::uint8_t>(random());
        }
    }
    const std::uint32_t pitch = 2 * 256;
    std::vector<std::uint8_t> expected(pitch * 256), actual(pitch * 256);
    for (Level level : AvailableLevels()) {
        for (std::uint32_t code : {FourCcUyvy, FourCcYuy2}) {
            PackYuvReference(image.buffer, expected.data(), pitch, code);
            Simd::PackYuv32(level, image.buffer, actual.data(), pitch, code == FourCcUyvy);
            EXPECT_EQ(FirstDifference(actual, expected), -1)
                << LevelName(level) << ", code " << code;
        }
        for (std::uint32_t mask : {GreenMask565, GreenMask555}) {
            PackRgb16Reference(image.buffer, expected.data(), pitch, mask);
            Simd::PackRgb16From32(level, image.buffer, actual.data(), pitch, mask == GreenMask565);
            EXPECT_EQ(FirstDifference(actual, expected), -1)
                << LevelName(level) << ", mask " << mask;
        }
    }
}

} // namespace
