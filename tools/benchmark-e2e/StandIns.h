#pragma once
// Stand-ins for the screen capture (Direct3D 9) and the overlay (DirectDraw 7)
// of the benchmark build of Glimra, each costing one copy of the frame:
//  - every captured frame is a copy of a fixed picture in which each pixel
//    holds its own coordinates, (x << 12) | y, so a presented frame tells
//    which part of the screen it shows;
//  - every flip copies the back buffer to the front buffer and writes one
//    line to standard error, "F frame x y", with the coordinates held by the
//    presented frame's top-left pixel; at the first frame and every 1,000th
//    also "C frame handles gdi-objects user-objects commit-bytes
//    working-set-bytes" with the process's own counts.
// They stay installed for the lifetime of the object. Windows only.

#include <cstdint>

namespace GlimraBench {

class StandIns {
public:
    StandIns(int width, int height);
    ~StandIns();
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;
};

// The pixel of the capture picture at (x, y), and its coordinates back.
constexpr std::uint32_t CoordinatePixel(int x, int y) {
    return std::uint32_t(x) << 12 | std::uint32_t(y);
}
constexpr int PixelX(std::uint32_t pixel) {
    return int(pixel >> 12 & 0xFFF);
}
constexpr int PixelY(std::uint32_t pixel) {
    return int(pixel & 0xFFF);
}

} // namespace GlimraBench
