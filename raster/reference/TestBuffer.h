#pragma once
// A pixel buffer over memory of its own, in any format and with any pitch,
// for tests. The memory ends exactly after the last byte of the last row, as
// a locked surface may, so a read or write past it shows up under the
// address sanitizer.

#include "raster/PixelBuffer.h"

#include <cstdint>
#include <random>
#include <vector>

namespace Raster::Reference {

class TestBuffer {
public:
    // pitch 0: the row length rounded up to a multiple of 4. Every byte,
    // padding included, starts as `sentinel`.
    TestBuffer(std::uint8_t bitsPerPixel, std::uint16_t width, std::uint16_t height,
               std::uint16_t pitch = 0, std::uint8_t sentinel = 0, bool opaque = true);
    TestBuffer(const TestBuffer& other);
    TestBuffer& operator=(const TestBuffer&) = delete;

    PixelBuffer& operator*() { return buffer; }
    const PixelBuffer& operator*() const { return buffer; }
    PixelBuffer* operator->() { return &buffer; }
    const PixelBuffer* operator->() const { return &buffer; }

    // Every byte of the memory, padding included.
    const std::vector<std::uint8_t>& Bytes() const { return memory; }
    void Randomise(std::mt19937& random);
    void SetPixel(int x, int y, std::uint32_t value);
    // The pixel's bytes as a little-endian value (missing high bytes zero).
    std::uint32_t Pixel(int x, int y) const;

private:
    std::vector<std::uint8_t> memory;
    PixelBuffer buffer{};
};

} // namespace Raster::Reference
