#pragma once
// Pixel memory for the benchmarks: 64-byte aligned, filled once with a fixed
// pseudo-random picture so every run measures the same bytes.

#include <cstddef>
#include <cstdint>

namespace GlimraBench {

class Picture {
public:
    // pitch 0 means width * bytesPerPixel. Aborts the program when memory runs out.
    Picture(int width, int height, int bytesPerPixel, int pitch = 0);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    std::uint8_t* Bits() const { return bits; }
    int Width() const { return width; }
    int Height() const { return height; }
    int Pitch() const { return pitch; }
    std::size_t Size() const { return static_cast<std::size_t>(pitch) * height; }

    // Random blue, green and red bytes; the fourth byte of 32-bit pixels 0.
    void FillRandom(std::uint32_t seed);
    // The 32-bit picture tile (width x height, rows pitch bytes apart)
    // repeated from the top left over the whole of this 32-bit picture.
    void FillTiled(const std::uint8_t* tile, int tileWidth, int tileHeight, int tilePitch);

private:
    std::uint8_t* bits;
    int width;
    int height;
    int bytesPerPixel;
    int pitch;
};

} // namespace GlimraBench
