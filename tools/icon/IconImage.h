#pragma once
// Draws the program's icon (a magnifying glass over a blue glass) and writes
// it as a Windows icon file with every size and depth the program carries.
// Portable code; the build's resource compiler embeds the written file.

#include <cstdint>
#include <vector>

namespace GlimraIcon {

struct ImageFormat {
    int size;         // width and height in pixels
    int bitsPerPixel; // 4, 8 or 32
};

// The images of the icon group, in file order.
extern const ImageFormat kImages[13];

// Straight-alpha colour of pixel (x, y) of a size x size drawing, as
// 0xAARRGGBB.
std::uint32_t DrawPixel(int x, int y, int size);

// The whole .ico file.
std::vector<std::uint8_t> BuildIconFile();

} // namespace GlimraIcon
