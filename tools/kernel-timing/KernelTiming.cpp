// glimra-kernel-timing: the enlargement kernels at 1920 x 1080 beside one
// frame memcpy, without any library, so that the 32-bit Windows build can be
// timed too (under Wine, which runs its code natively). Prints, for each
// operation, the fastest of its runs in microseconds (on a shared machine the
// figure least disturbed by other work, as in the benchmark program) and its
// ratio to memcpy. The sharp enlargement runs on random pixels and on screen
// content: the quality fixture at 1x (text, lines, icons; mostly flat, as a
// desktop is) tiled over the source, as in the benchmark program.
//   glimra-kernel-timing [RUNS] [sse2]
// (sse2: the SSE2 kernels even where the processor has AVX2)

#include "raster/Enlarge.h"
#include "raster/PixelBuffer.h"
#include "raster/Simd.h"
#include "tools/glimra-lens/LensTool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A 32-bit picture of its own with random bytes.
struct Picture {
    std::vector<std::uint8_t> bytes;
    Raster::PixelBuffer buffer{};
    Picture(int width, int height) : bytes(std::size_t(width) * height * 4) {
        std::mt19937 random(7);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        Raster::Wrap(buffer, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                     bytes.data(), 0);
    }
};

// The 32-bit tile repeated over the picture.
void FillTiled(Picture& picture, const Raster::PixelBuffer& tile) {
    const int width = picture.buffer.width;
    for (int y = 0; y < picture.buffer.height; ++y) {
        const std::uint8_t* from = tile.bits + std::size_t(y % tile.height) * tile.pitch;
        for (int x = 0; x < width; ++x) {
            std::memcpy(&picture.bytes[4 * (std::size_t(y) * width + x)],
                        from + 4 * std::size_t(x % tile.width), 4);
        }
    }
}

double FastestMicroseconds(int runs, const std::function<void()>& body) {
    body(); // the first run makes the working memory
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times.front();
}

int Source(int dimension, float zoom) {
    return std::max(1, static_cast<int>(dimension / static_cast<double>(zoom)) & ~1);
}

const char* LevelName(Raster::Detail::SimdLevel level) {
    switch (level) {
    case Raster::Detail::SimdLevel::Avx2:
        return "AVX2";
    case Raster::Detail::SimdLevel::Sse2:
        return "SSE2";
    default:
        return "scalar";
    }
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 41;
    if (argc > 2 && std::strcmp(argv[2], "sse2") == 0) {
        Raster::Detail::LimitSimd(Raster::Detail::SimdLevel::Sse2);
    }
    Picture frame(kWidth, kHeight);
    Picture copy(kWidth, kHeight);
    const double memcpyTime = FastestMicroseconds(
        runs, [&] { std::memcpy(copy.bytes.data(), frame.bytes.data(), frame.bytes.size()); });
    std::printf("%d-bit build, %s kernels, fastest of %d runs, 1920 x 1080\n\n",
                int(sizeof(void*) * 8), LevelName(Raster::Detail::ActiveSimd()), runs);
    std::printf("| operation | time (us) | ratio to memcpy | target |\n");
    std::printf("| --- | ---: | ---: | ---: |\n");
    std::printf("| memcpy | %.1f | 1.00 | |\n", memcpyTime);
    const struct {
        const char* name;
        Raster::Smoothing smoothing;
        const char* target;
    } ways[] = {{"Pixels", Raster::Smoothing::Pixels, ""},
                {"Smooth", Raster::Smoothing::Smooth, "<= 2"},
                {"Sharp", Raster::Smoothing::Sharp, "<= 4"}};
    const auto time = [&](const char* name, Raster::Smoothing smoothing, const char* target,
                          const Raster::PixelBuffer* content) {
        for (const float zoom : {2.0f, 4.0f, 36.0f}) {
            Picture source(Source(kWidth, zoom), Source(kHeight, zoom));
            if (content != nullptr) {
                FillTiled(source, *content);
            }
            const double time = FastestMicroseconds(
                runs, [&] { Raster::Enlarge(source.buffer, frame.buffer, smoothing); });
            std::printf("| %s, zoom %g | %.1f | %.2f | %s |\n", name, zoom, time, time / memcpyTime,
                        target);
        }
    };
    for (const auto& way : ways) {
        time(way.name, way.smoothing, way.target, nullptr);
    }
    const Raster::PixelBufferPtr screen = GlimraLens::ReadPpmFile(GLIMRA_SCREEN_SOURCE);
    if (!screen) {
        std::printf("\n(cannot read %s: no screen-content rows)\n", GLIMRA_SCREEN_SOURCE);
        return 1;
    }
    time("Sharp, screen content", Raster::Smoothing::Sharp, "<= 4", screen.get());
    return 0;
}
