/*
 * Checks the row and colour table arithmetic of device-independent bitmaps, the reading of mask
 * bits, and the decoding of cursor bitmaps into 32-bit images. The bitmaps are built in memory,
 * with no system cursor involved. The decoding tests set pixels by a rule of x and y, decode, then
 * apply the same rule again to get the value expected at each position. The last test feeds in
 * bitmaps that must be refused.
 */
#include "raster/CursorBits.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace Raster {
namespace {

// Reads four bytes whatever the buffer's depth, so it suits 32-bit images only. memcpy avoids any
// alignment demand on the address.
std::uint32_t PixelAt(const PixelBuffer& buffer, int x, int y) {
    std::uint32_t value;
    std::memcpy(&value, buffer.bits + y * buffer.pitch + x * 4, 4);
    return value;
}

// A 1-bit top-down bitmap whose bits are set by a rule.
struct Mask {
    Mask(int width, int height) : width(width), height(height) {
        bytes.assign(DibStride(1, width) * height, 0);
    }
    // The leftmost pixel is the top bit: x = 9 gives byte 1 and 0x80 >> 1 = 0x40. Bits are only
    // ever added, never cleared.
    void Set(int x, int y) { bytes[y * DibStride(1, width) + x / 8] |= 0x80 >> (x % 8); }
    // The result points into bytes, so the Mask must outlive it.
    BitmapBits Bits() const { return {bytes.data(), width, height, 1}; }

    int width;
    int height;
    std::vector<std::uint8_t> bytes;
};

TEST(DibArithmetic, StrideAndColourTable) {
    struct Case {
        std::uint16_t bits;
        std::int32_t width;
        std::uint32_t stride;
        std::uint32_t table;
    };
    // Strides round up to 4 bytes: 33 one-bit pixels need 5 bytes and get 8. Zero and negative
    // widths give 0. Up to 8 bits the table has 4 bytes per colour, so 4 bits give 16 * 4 = 64.
    const Case cases[] = {
        {1, 32, 4, 8},   {1, 48, 8, 8},  {1, 1, 4, 8},        {1, 33, 8, 8},  {4, 5, 4, 64},
        {8, 5, 8, 1024}, {16, 3, 8, 12}, {24, 5, 16, 0},      {24, 4, 12, 0}, {32, 48, 192, 12},
        {32, 0, 0, 12},  {24, -3, 0, 0}, {1, 65536, 8192, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DibStride(c.bits, c.width), c.stride) << c.bits << " bpp, width " << c.width;
        EXPECT_EQ(ColourTableBytes(c.bits), c.table) << c.bits << " bpp";
    }
}

TEST(DibArithmetic, MaskBitsAreMostSignificantFirst) {
    Mask mask(48, 2);
    mask.Set(0, 0);
    mask.Set(9, 0);
    mask.Set(47, 1);
    EXPECT_EQ(mask.bytes[0], 0x80);
    EXPECT_EQ(mask.bytes[1], 0x40);
    EXPECT_EQ(mask.bytes[8 + 5], 0x01); // rows of a 48-pixel mask are 8 bytes apart
    const BitmapBits bits = mask.Bits();
    // Testing all positions, not just the three set ones, also catches a bit reported in the wrong
    // place.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 48; ++x) {
            const bool set = (x == 0 && y == 0) || (x == 9 && y == 0) || (x == 47 && y == 1);
            EXPECT_EQ(MaskBit(bits, x, y), set) << x << "," << y;
        }
    }
}

TEST(DecodeCursor, MonochromeCursorUsesBothHalvesOfTheMask) {
    // Twice the image's height: rows 0 to 31 hold the AND plane, rows 32 to 63 the XOR plane.
    Mask mask(32, 64);
    // The rules repeat with periods 3 and 2, so all four pairs of AND and XOR bits occur.
    auto andBit = [](int x, int y) { return (x + y) % 3 == 0; };
    auto xorBit = [](int x, int y) { return (x * 7 + y) % 2 == 0; };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (andBit(x, y)) {
                mask.Set(x, y);
            }
            if (xorBit(x, y)) {
                mask.Set(x, y + 32);
            }
        }
    }
    const PixelBufferPtr image = DecodeCursor(mask.Bits(), nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 32);
    EXPECT_EQ(image->bitsPerPixel, 32);
    EXPECT_FALSE(image->opaque);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // AND 1 with XOR 1 inverts the screen; AND 1 with XOR 0 leaves it.
            const std::uint32_t want = andBit(x, y)
                                           ? (xorBit(x, y) ? kCursorInverting : kCursorTransparent)
                                           : (xorBit(x, y) ? 0x00FFFFFFu : 0u);
            ASSERT_EQ(PixelAt(*image, x, y), want) << x << "," << y;
        }
    }
}

// Colour bitmaps of both depths, widths whose rows need padding.
struct ColourCase {
    std::uint16_t bits;
    int width;
    int height;
};

class DecodeColourCursor : public ::testing::TestWithParam<ColourCase> {};

TEST_P(DecodeColourCursor, OpaquePixelsKeepTheirColourAndLoseTheFourthByte) {
    const ColourCase c = GetParam();
    // With a colour bitmap the mask is only as high as the image, as it carries no XOR plane.
    Mask mask(c.width, c.height);
    const std::uint32_t stride = DibStride(c.bits, c.width);
    std::vector<std::uint8_t> colour(stride * c.height, 0xEE); // padding holds junk
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            std::uint8_t* p = colour.data() + y * stride + x * (c.bits / 8);
            // The channels encode the position, so swapped axes, swapped channels or a wrong row
            // offset show up as a wrong colour.
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = std::uint8_t(x ^ y);
            if (c.bits == 32) {
                p[3] = 0x7F; // an alpha byte that must not be used
            }
            // Marks (1, 1) and (2, 3), for example, but nothing in row 0 or column 0, so the 1 x 1
            // case is wholly opaque.
            if ((x * y) % 5 == 1) {
                mask.Set(x, y);
            }
        }
    }
    const BitmapBits colourBits{colour.data(), c.width, c.height, c.bits};
    const PixelBufferPtr image = DecodeCursor(mask.Bits(), &colourBits);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, c.width);
    ASSERT_EQ(image->height, c.height);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // Masked pixels must give the transparent value although their colour bytes are filled
            // in too. For the rest the fourth byte must be 0, not the 0x7F stored above.
            const std::uint32_t want = (x * y) % 5 == 1 ? kCursorTransparent
                                                        : std::uint32_t(x) | std::uint32_t(y) << 8 |
                                                              std::uint32_t((x ^ y) & 0xFF) << 16;
            ASSERT_EQ(PixelAt(*image, x, y), want) << x << "," << y;
        }
    }
}

// At 24 bits, width 5 fills 15 of 16 row bytes and width 1 fills 3 of 4. Rows of 32-bit colour
// need no padding, but the 48-pixel mask uses 6 of 8 bytes.
INSTANTIATE_TEST_SUITE_P(Depths, DecodeColourCursor,
                         ::testing::Values(ColourCase{32, 32, 32}, ColourCase{32, 48, 48},
                                           ColourCase{24, 32, 32}, ColourCase{24, 5, 3},
                                           ColourCase{24, 1, 1}));

TEST(DecodeCursor, UnusableBitmapsGiveNoImage) {
    Mask mask(16, 16);
    std::vector<std::uint8_t> colour(DibStride(32, 16) * 16, 0);
    const BitmapBits fine{colour.data(), 16, 16, 32};
    // The control: this pair decodes, so each refusal below comes from the one property that was
    // changed.
    ASSERT_TRUE(DecodeCursor(mask.Bits(), &fine));

    const BitmapBits shallow{colour.data(), 16, 16, 16};
    const BitmapBits narrow{colour.data(), 15, 16, 32};
    const BitmapBits low{colour.data(), 16, 15, 32};
    const BitmapBits noBits{nullptr, 16, 16, 32};
    for (const BitmapBits* c : {&shallow, &narrow, &low, &noBits}) {
        EXPECT_FALSE(DecodeCursor(mask.Bits(), c));
    }
    // The mask owns 64 bytes, while 16 x 16 pixels at 8 bits would take 256, so the depth must be
    // refused before any pixel is read.
    const BitmapBits deepMask{mask.bytes.data(), 16, 16, 8};
    EXPECT_FALSE(DecodeCursor(deepMask, nullptr));
    Mask single(16, 1); // a monochrome mask needs both planes
    EXPECT_FALSE(DecodeCursor(single.Bits(), nullptr));
    const BitmapBits empty{mask.bytes.data(), 0, 16, 1};
    EXPECT_FALSE(DecodeCursor(empty, nullptr));
}

} // namespace
} // namespace Raster
