#pragma once
// Frames for lens tests: memory of a given pitch with random pixels (and
// random bytes between rows), described by a borrowed PixelBuffer.

#include "raster/PixelBuffer.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace Dededid::Lens::Testing {

struct TestFrame {
    std::vector<std::uint8_t> memory;
    Raster::PixelBuffer buffer{};

    TestFrame(std::uint16_t width, std::uint16_t height, std::uint16_t pitch,
              std::uint8_t bitsPerPixel = 32)
        : memory(static_cast<std::size_t>(pitch) * height) {
        buffer.bits = memory.data();
        buffer.width = width;
        buffer.height = height;
        buffer.pitch = pitch;
        buffer.bitsPerPixel = bitsPerPixel;
        buffer.bytesPerPixel = bitsPerPixel / 8;
        buffer.size = static_cast<std::uint32_t>(memory.size());
        buffer.borrowed = 1;
        buffer.opaque = 1;
    }
    TestFrame(const TestFrame& other) : memory(other.memory), buffer(other.buffer) {
        buffer.bits = memory.data();
    }
    TestFrame& operator=(const TestFrame&) = delete;

    void Randomise(std::mt19937& random) {
        for (auto& byte : memory) {
            byte = static_cast<std::uint8_t>(random());
        }
    }

    std::uint8_t* Pixel(int x, int y) {
        return memory.data() + static_cast<std::size_t>(y) * buffer.pitch +
               static_cast<std::size_t>(x) * buffer.bytesPerPixel;
    }
    const std::uint8_t* Pixel(int x, int y) const {
        return memory.data() + static_cast<std::size_t>(y) * buffer.pitch +
               static_cast<std::size_t>(x) * buffer.bytesPerPixel;
    }
    // The first three bytes (blue, green, red) as one value.
    std::uint32_t Colour(int x, int y) const {
        const std::uint8_t* pixel = Pixel(x, y);
        return pixel[0] | (pixel[1] << 8) | (pixel[2] << 16);
    }
};

// The index of the first byte in which the two frames differ, or -1.
inline long FirstDifference(const TestFrame& a, const TestFrame& b) {
    if (a.memory.size() != b.memory.size()) {
        return 0;
    }
    for (std::size_t i = 0; i < a.memory.size(); ++i) {
        if (a.memory[i] != b.memory[i]) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

} // namespace Dededid::Lens::Testing
