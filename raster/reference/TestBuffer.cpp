/*
 * Lays a PixelBuffer description over a vector that the object owns, and reads or writes single
 * pixels in it, low byte first. The vector keeps its size after construction, so the bits pointer
 * stays valid for the object's life.
 */
#include "raster/reference/TestBuffer.h"

namespace Raster::Reference {

TestBuffer::TestBuffer(std::uint8_t bitsPerPixel, std::uint16_t width, std::uint16_t height,
                       std::uint16_t pitch, std::uint8_t sentinel, bool opaque) {
    const std::size_t bytesPerPixel = bitsPerPixel / 8u;
    const std::size_t rowBytes = bytesPerPixel * width;
    // Five 24-bit pixels take 15 bytes, and (15 + 3) / 4 * 4 gives a stride of 16.
    const std::size_t stride = pitch != 0 ? pitch : (rowBytes + 3u) / 4u * 4u;
    // Without this test a height of 0 would wrap in height - 1u and ask for a huge block.
    if (width != 0 && height != 0) {
        memory.assign(stride * (height - 1u) + rowBytes, sentinel);
    }
    buffer.bits = memory.empty() ? nullptr : memory.data();
    buffer.width = width;
    buffer.height = height;
    buffer.pitch = static_cast<std::uint16_t>(stride);
    buffer.bitsPerPixel = bitsPerPixel;
    buffer.bytesPerPixel = static_cast<std::uint8_t>(bytesPerPixel);
    // Counts the last row's padding too, so it can exceed the memory: 48 against 47 bytes for 5 x
    // 3 at 24 bits.
    buffer.size = static_cast<std::uint32_t>(stride * height);
    buffer.borrowed = 1;
    buffer.opaque = opaque ? 1 : 0;
}

TestBuffer::TestBuffer(const TestBuffer& other) : memory(other.memory), buffer(other.buffer) {
    // The copied description still points into the other object's memory; unless redirected,
    // writes through the copy would change the original.
    buffer.bits = memory.empty() ? nullptr : memory.data();
}

void TestBuffer::Randomise(std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& value : memory) {
        value = static_cast<std::uint8_t>(byte(random));
    }
}

// Coordinates are not checked, so the caller must stay inside the buffer.
void TestBuffer::SetPixel(int x, int y, std::uint32_t value) {
    std::uint8_t* pixel =
        memory.data() + std::size_t(y) * buffer.pitch + std::size_t(x) * buffer.bytesPerPixel;
    for (std::size_t k = 0; k < buffer.bytesPerPixel; ++k) {
        pixel[k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

std::uint32_t TestBuffer::Pixel(int x, int y) const {
    const std::uint8_t* pixel =
        memory.data() + std::size_t(y) * buffer.pitch + std::size_t(x) * buffer.bytesPerPixel;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < buffer.bytesPerPixel; ++k) {
        value |= std::uint32_t{pixel[k]} << (8 * k);
    }
    return value;
}

} // namespace Raster::Reference
