#include "tools/benchmark/Picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace GlimraBench {

Picture::Picture(int width_, int height_, int bytesPerPixel_, int pitch_)
    : width(width_), height(height_), bytesPerPixel(bytesPerPixel_),
      pitch(pitch_ != 0 ? pitch_ : width_ * bytesPerPixel_) {
    const std::size_t bytes = (Size() + 63) / 64 * 64;
    bits = static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes == 0 ? 64 : bytes));
    if (bits == nullptr) {
        std::fprintf(stderr, "out of memory for a %dx%d picture\n", width, height);
        std::abort();
    }
    std::memset(bits, 0, bytes);
}

Picture::~Picture() {
    std::free(bits);
}

void Picture::FillRandom(std::uint32_t seed) {
    std::uint32_t state = seed | 1u;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bits + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            std::uint8_t* pixel = row + x * bytesPerPixel;
            pixel[0] = static_cast<std::uint8_t>(state);
            pixel[1] = static_cast<std::uint8_t>(state >> 8);
            pixel[2] = static_cast<std::uint8_t>(state >> 16);
            if (bytesPerPixel == 4) {
                pixel[3] = 0;
            }
        }
    }
}

void Picture::FillTiled(const std::uint8_t* tile, int tileWidth, int tileHeight, int tilePitch) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bits + static_cast<std::size_t>(y) * pitch;
        const std::uint8_t* from = tile + static_cast<std::size_t>(y % tileHeight) * tilePitch;
        for (int x = 0; x < width; ++x) {
            std::memcpy(row + 4 * x, from + 4 * (x % tileWidth), 4);
        }
    }
}

} // namespace GlimraBench
