/*
 * Draws a magnifying glass from plain geometry and packs it as a Windows icon file in memory, at
 * every size and depth of kImages. Sample gives the colour at one point of a unit square,
 * DrawPixel averages 16 such points into a pixel, and BuildImage turns the pixels into a bitmap
 * with a transparency mask, matching them to a palette below 32 bits. BuildIconFile needs the
 * finished images before it can write the directory, because each entry states its image's length
 * and offset. All numbers are written low byte first, whatever the host's byte order.
 */
#include "tools/icon/IconImage.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace GlimraIcon {

// Each pair is a size and a bit depth; the order here is the order of both the directory and the
// image data. Only depths 4, 8 and 32 work: BuildImage would write any other depth as 4-bit
// nibbles.
const ImageFormat kImages[13] = {
    {48, 4}, {32, 4},   {24, 4},  {16, 4},  {48, 8},  {32, 8},  {24, 8},
    {16, 8}, {128, 32}, {48, 32}, {32, 32}, {24, 32}, {16, 32},
};

namespace {

struct Colour {
    double r, g, b, a;
};

// The picture in unit coordinates (0 … 1, y down).
Colour Sample(double x, double y) {
    const double cx = 0.40, cy = 0.40;
    const double outer = 0.33, inner = 0.25;
    // The shapes are tested from the glass outwards and the first hit wins. The handle starts
    // about 0.31 from the centre, inside the outer radius 0.33, so the ring covers its beginning
    // and no gap shows.
    const double d = std::hypot(x - cx, y - cy);
    // Handle: a thick segment from the ring towards the lower right corner.
    const double hx0 = 0.62, hy0 = 0.62, hx1 = 0.90, hy1 = 0.90;
    const double dx = hx1 - hx0, dy = hy1 - hy0;
    // Projects the point onto the handle's axis: 0 is the start, 1 the end, and (0.76, 0.76) gives
    // 0.5. Clamping measures points beyond an end from that end, which rounds the handle off.
    double t = ((x - hx0) * dx + (y - hy0) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    const double handle = std::hypot(x - (hx0 + t * dx), y - (hy0 + t * dy));
    if (d <= inner) {
        // Glass: light blue, brighter towards the upper left, with an
        // enlarged cross-hair in the middle.
        const double light = 1.0 - 0.55 * std::hypot(x - 0.30, y - 0.30) / inner;
        const bool cross = (std::fabs(x - cx) < 0.035 && std::fabs(y - cy) < 0.15) ||
                           (std::fabs(y - cy) < 0.035 && std::fabs(x - cx) < 0.15);
        if (cross) {
            return {0.95, 0.55, 0.10, 1.0};
        }
        return {0.55 + 0.40 * light, 0.78 + 0.20 * light, 1.0, 1.0};
    }
    if (d <= outer) {
        return {0.10, 0.16, 0.40, 1.0}; // ring
    }
    if (handle <= 0.075) {
        return {0.35, 0.20, 0.08, 1.0}; // handle
    }
    return {0, 0, 0, 0};
}

std::uint8_t Byte(double v) {
    // Clamping comes before the conversion, so a value outside 0 to 1 saturates instead of
    // wrapping around; 0.5 gives 128.
    return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The 16 colours of the standard VGA palette, and for 8 bits a 6 x 6 x 6
// cube followed by grey steps.
std::vector<std::uint32_t> Palette(int bitsPerPixel) {
    std::vector<std::uint32_t> palette;
    if (bitsPerPixel == 4) {
        palette = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                   0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        return palette;
    }
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                // Six steps of 51 run from 0 to 255, and a colour lands at index 36r + 6g + b.
                // Black is therefore index 0, as in the 16-colour palette, which BuildImage relies
                // on for transparent pixels.
                palette.push_back(std::uint32_t(r * 51) << 16 | std::uint32_t(g * 51) << 8 |
                                  std::uint32_t(b * 51));
            }
        }
    }
    while (palette.size() < 256) {
        // The 40 entries from 216 on run from black to white: 216 gives 0, 217 gives 6 and 255
        // gives 255.
        const std::uint32_t grey = std::uint32_t((palette.size() - 216) * 255 / 39);
        palette.push_back(grey << 16 | grey << 8 | grey);
    }
    return palette;
}

std::uint32_t Nearest(const std::vector<std::uint32_t>& palette, std::uint32_t rgb) {
    std::uint32_t best = 0;
    long bestDistance = -1;
    for (std::uint32_t i = 0; i < palette.size(); ++i) {
        long distance = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const long d = long((rgb >> shift) & 0xFF) - long((palette[i] >> shift) & 0xFF);
            distance += d * d;
        }
        // The strict comparison keeps the lowest index on a tie: black picks 0 and not the equal
        // grey at 216.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::uint32_t Stride(int bitsPerPixel, int width) {
    // Rows are padded to whole 32-bit units: 24 pixels take 12 bytes at 4 bits and 4 bytes at 1
    // bit.
    return std::uint32_t((bitsPerPixel * width + 31) / 32 * 4);
}

// One image: header, palette, colour rows and AND rows, both bottom-up.
std::vector<std::uint8_t> BuildImage(const ImageFormat& format) {
    const int size = format.size;
    const int bpp = format.bitsPerPixel;
    const std::vector<std::uint32_t> palette =
        bpp == 32 ? std::vector<std::uint32_t>{} : Palette(bpp);
    const std::uint32_t colourStride = Stride(bpp, size);
    const std::uint32_t maskStride = Stride(1, size);
    // Both must start at zero, since mask bits and 4-bit pixels are ORed in.
    std::vector<std::uint8_t> colour(colourStride * size, 0), mask(maskStride * size, 0);
    for (int y = 0; y < size; ++y) {
        const int row = size - 1 - y;
        for (int x = 0; x < size; ++x) {
            const std::uint32_t argb = DrawPixel(x, y, size);
            const std::uint8_t alpha = std::uint8_t(argb >> 24);
            if (alpha < 128) {
                // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
                mask[row * maskStride + x / 8] |= std::uint8_t(0x80 >> (x % 8));
            }
            std::uint8_t* p = colour.data() + row * colourStride;
            if (bpp == 32) {
                p[x * 4 + 0] = std::uint8_t(argb);
                p[x * 4 + 1] = std::uint8_t(argb >> 8);
                p[x * 4 + 2] = std::uint8_t(argb >> 16);
                p[x * 4 + 3] = alpha;
            } else {
                // The same threshold as for the mask. Where the mask keeps the background, the
                // colour is XORed onto it, so it has to be black, index 0, to leave no trace.
                const std::uint32_t index = alpha < 128 ? 0 : Nearest(palette, argb & 0xFFFFFF);
                if (bpp == 8) {
                    p[x] = std::uint8_t(index);
                } else {
                    p[x / 2] |= std::uint8_t(x % 2 == 0 ? index << 4 : index);
                }
            }
        }
    }
    std::vector<std::uint8_t> out;
    Put32(out, 40);
    Put32(out, std::uint32_t(size));
    // The header's height counts colour and mask rows together, so a 48-pixel image states 96.
    Put32(out, std::uint32_t(size * 2));
    Put16(out, 1);
    Put16(out, std::uint16_t(bpp));
    Put32(out, 0);
    Put32(out, std::uint32_t(colour.size() + mask.size()));
    Put32(out, 0);
    Put32(out, 0);
    // Zero colours used means a full palette for the depth, so Palette must return exactly 16 or
    // 256 entries.
    Put32(out, 0);
    Put32(out, 0);
    for (std::uint32_t entry : palette) {
        Put32(out, entry); // blue, green, red, reserved
    }
    out.insert(out.end(), colour.begin(), colour.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

} // namespace

// Colours are weighted by alpha and divided by its sum, so transparent samples do not darken an
// edge. With 8 of 16 samples on the ring, alpha becomes 128 while blue stays 0.40, or 102.
std::uint32_t DrawPixel(int x, int y, int size) {
    // 4 x 4 samples per pixel for smooth edges.
    double r = 0, g = 0, b = 0, a = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            const Colour c = Sample((x + (sx + 0.5) / 4) / size, (y + (sy + 0.5) / 4) / size);
            r += c.r * c.a;
            g += c.g * c.a;
            b += c.b * c.a;
            a += c.a;
        }
    }
    // Without this a fully transparent pixel would divide zero by zero below.
    if (a == 0) {
        return 0;
    }
    return std::uint32_t(Byte(a / 16)) << 24 | std::uint32_t(Byte(r / a)) << 16 |
           std::uint32_t(Byte(g / a)) << 8 | Byte(b / a);
}

std::vector<std::uint8_t> BuildIconFile() {
    std::vector<std::uint8_t> file;
    Put16(file, 0);
    Put16(file, 1); // icon
    constexpr std::uint32_t count = std::size(kImages);
    Put16(file, count);
    std::vector<std::vector<std::uint8_t>> images;
    for (const ImageFormat& format : kImages) {
        images.push_back(BuildImage(format));
    }
    // The 6-byte header, then one 16-byte directory entry per image.
    std::uint32_t offset = 6 + 16 * count;
    for (std::size_t i = 0; i < count; ++i) {
        const ImageFormat& format = kImages[i];
        // The field is one byte wide, and the format reads 0 as 256.
        file.push_back(std::uint8_t(format.size >= 256 ? 0 : format.size));
        file.push_back(std::uint8_t(format.size >= 256 ? 0 : format.size));
        file.push_back(std::uint8_t(format.bitsPerPixel == 4 ? 16 : 0));
        file.push_back(0);
        Put16(file, 1);
        Put16(file, std::uint16_t(format.bitsPerPixel));
        Put32(file, std::uint32_t(images[i].size()));
        Put32(file, offset);
        offset += std::uint32_t(images[i].size());
    }
    // Must follow the directory's order with nothing in between, or the offsets above would point
    // into the wrong image.
    for (const auto& image : images) {
        file.insert(file.end(), image.begin(), image.end());
    }
    return file;
}

} // namespace GlimraIcon
