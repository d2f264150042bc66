#include "raster/CursorImage.h"

#include "raster/CursorBits.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace Raster {
namespace {

std::uint32_t PixelAt(const PixelBuffer& buffer, int x, int y) {
    std::uint32_t value;
    std::memcpy(&value, buffer.bits + y * buffer.pitch + x * 4, 4);
    return value;
}

bool AndBit(int x, int y) {
    return (x + 2 * y) % 5 == 0;
}
bool XorBit(int x, int y) {
    return (x ^ y) & 1;
}

TEST(CaptureCursorImage, MonochromeCursor) {
    // CreateCursor takes word-aligned rows: 32 pixels are 4 bytes.
    std::vector<BYTE> andPlane(4 * 32, 0), xorPlane(4 * 32, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (AndBit(x, y)) {
                andPlane[y * 4 + x / 8] |= BYTE(0x80 >> (x % 8));
            }
            if (XorBit(x, y)) {
                xorPlane[y * 4 + x / 8] |= BYTE(0x80 >> (x % 8));
            }
        }
    }
    HCURSOR cursor =
        CreateCursor(GetModuleHandleW(nullptr), 5, 7, 32, 32, andPlane.data(), xorPlane.data());
    ASSERT_NE(cursor, nullptr);
    HotSpot hotSpot{-1, -1};
    PixelBufferPtr image = CaptureCursorImage(cursor, &hotSpot);
    DestroyCursor(cursor);
    ASSERT_TRUE(image);
    EXPECT_EQ(hotSpot.x, 5);
    EXPECT_EQ(hotSpot.y, 7);
    ASSERT_EQ(image->width, 32);
    ASSERT_EQ(image->height, 32);
    EXPECT_EQ(image->bitsPerPixel, 32);
    EXPECT_FALSE(image->opaque);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const std::uint32_t want = AndBit(x, y)
                                           ? (XorBit(x, y) ? kCursorInverting : kCursorTransparent)
                                           : (XorBit(x, y) ? 0x00FFFFFFu : 0u);
            ASSERT_EQ(PixelAt(*image, x, y), want) << x << "," << y;
        }
    }
}

// A colour cursor 48 pixels wide (mask rows 8 bytes apart) from a 32-bit DIB.
TEST(CaptureCursorImage, ColourCursor) {
    constexpr int size = 48;
    // CreateBitmap takes word-aligned rows (6 bytes); GetDIBits gives rows of 8.
    std::vector<BYTE> mask(6 * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (AndBit(x, y)) {
                mask[y * 6 + x / 8] |= BYTE(0x80 >> (x % 8));
            }
        }
    }
    HBITMAP maskBitmap = CreateBitmap(size, size, 1, 1, mask.data());
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP colourBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(colourBitmap, nullptr);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            pixels[y * size + x] =
                std::uint32_t(x * 5) << 16 | std::uint32_t(y * 3) << 8 | std::uint32_t(x + y);
        }
    }
    ICONINFO iconInfo{FALSE, 3, 4, maskBitmap, colourBitmap};
    HICON cursor = CreateIconIndirect(&iconInfo);
    DeleteObject(maskBitmap);
    DeleteObject(colourBitmap);
    ASSERT_NE(cursor, nullptr);
    HotSpot hotSpot{};
    PixelBufferPtr image = CaptureCursorImage(cursor, &hotSpot);
    DestroyIcon(cursor);
    ASSERT_TRUE(image);
    EXPECT_EQ(hotSpot.x, 3);
    EXPECT_EQ(hotSpot.y, 4);
    ASSERT_EQ(image->width, size);
    ASSERT_EQ(image->height, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint32_t want = AndBit(x, y)
                                           ? kCursorTransparent
                                           : (std::uint32_t(x * 5) << 16 |
                                              std::uint32_t(y * 3) << 8 | std::uint32_t(x + y));
            ASSERT_EQ(PixelAt(*image, x, y), want) << x << "," << y;
        }
    }
}

// The standard arrow, whatever its scheme and size: its tip is the hot spot,
// its left edge runs straight down from there and its upper edge at 45
// degrees, so each row of the head is one opaque run from the left edge, a
// pixel longer than the row above (give or take the outline); no opaque
// pixel lies above, left of or right of that diagonal; a dark outline holds a
// light fill, and the arrow is taller than wide.
TEST(CaptureCursorImage, StandardArrowHasTheArrowsShape) {
    HotSpot hotSpot{-1, -1};
    PixelBufferPtr image =
        CaptureCursorImage(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)), &hotSpot); // IDC_ARROW
    ASSERT_TRUE(image);
    ASSERT_GE(image->width, 16);
    ASSERT_GE(image->height, 16);
    const int hx = hotSpot.x, hy = hotSpot.y;
    ASSERT_TRUE(hx >= 0 && hx < image->width / 2 && hy >= 0 && hy < image->height / 2)
        << "hot spot " << hx << "," << hy << " is not in the top-left quarter";
    auto opaque = [&](int x, int y) { return PixelAt(*image, x, y) >> 24 == 0; };
    std::string picture; // shown when a check fails
    int right = hx, bottom = hy, outside = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            picture += opaque(x, y) ? '#' : '.';
            if (opaque(x, y)) {
                outside += !(x >= hx && y >= hy && x - hx <= y - hy + 1);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
        picture += '\n';
    }
    SCOPED_TRACE("mask:\n" + picture);
    EXPECT_EQ(outside, 0) << "opaque pixels above, left of or right of the arrow's edges";
    const int headRows = image->height / 3;
    for (int d = 0; d < headRows; ++d) {
        int run = 0;
        while (hx + run < image->width && opaque(hx + run, hy + d)) {
            ++run;
        }
        EXPECT_TRUE(run == d + 1 || run == d + 2) << "row " << d << " of the head runs " << run;
        for (int x = hx + run; x < image->width; ++x) {
            EXPECT_FALSE(opaque(x, hy + d)) << "row " << d << " of the head is not one run";
        }
    }
    auto brightness = [&](int x, int y) {
        const std::uint32_t p = PixelAt(*image, x, y);
        return int(p & 0xFF) + int(p >> 8 & 0xFF) + int(p >> 16 & 0xFF);
    };
    const int middle = headRows / 2 + 1;
    EXPECT_LT(brightness(hx, hy + middle), 3 * 0x80) << "left edge of the head is not dark";
    EXPECT_GT(brightness(hx + middle / 2, hy + middle), 3 * 0x80) << "head is not filled light";
    EXPECT_GT(bottom - hy, right - hx) << "the arrow is not taller than wide";
}

TEST(CaptureCursorImage, UnreadableHandleGivesNothing) {
    HotSpot hotSpot{11, 12};
    EXPECT_FALSE(CaptureCursorImage(nullptr, &hotSpot));
    EXPECT_FALSE(CaptureCursorImage(reinterpret_cast<HICON>(0x1234), &hotSpot));
    EXPECT_EQ(hotSpot.x, 11); // untouched when the cursor cannot be read
    EXPECT_EQ(hotSpot.y, 12);
}

HDC NoDc() {
    return nullptr;
}

int dcsMade = 0;
HDC CountedDisplayDc() {
    ++dcsMade;
    return CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
}

// Without a device context the bitmaps cannot be read: no image at all, not
// the black square that zero-filled bits would decode to.
TEST(CaptureCursorImage, NoDeviceContextGivesNothing) {
    const HICON arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    const CursorDcFunction original = SetCursorDcFunction(&NoDc);
    HotSpot hotSpot{11, 12};
    PixelBufferPtr image = CaptureCursorImage(arrow, &hotSpot);
    EXPECT_EQ(SetCursorDcFunction(&CountedDisplayDc), &NoDc);
    EXPECT_FALSE(image);
    EXPECT_EQ(hotSpot.x, 11);
    EXPECT_EQ(hotSpot.y, 12);

    // The maker is asked for every capture, and its context reads the cursor.
    dcsMade = 0;
    EXPECT_TRUE(CaptureCursorImage(arrow, nullptr));
    EXPECT_EQ(dcsMade, 1);
    // Null puts the display's context back.
    EXPECT_EQ(SetCursorDcFunction(nullptr), &CountedDisplayDc);
    EXPECT_TRUE(CaptureCursorImage(arrow, nullptr));
    EXPECT_EQ(dcsMade, 1);
    SetCursorDcFunction(original);
}

TEST(ReadBitmapBits, RowsAreTopDownAtTheDibStride) {
    // 5 x 3 pixels of 24 bits: rows of 16 bytes.
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 3);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            SetPixel(memory, x, y, RGB(10 * x, 20 * y, 7));
        }
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    BitmapPixels pixels;
    ASSERT_TRUE(ReadBitmapBits(screen, bitmap, pixels, 24));
    EXPECT_EQ(pixels.width, 5);
    EXPECT_EQ(pixels.height, 3);
    EXPECT_EQ(pixels.bitsPerPixel, 24);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t* p = pixels.bits.get() + y * 16 + x * 3;
            EXPECT_EQ(p[0], 7);
            EXPECT_EQ(p[1], 20 * y);
            EXPECT_EQ(p[2], 10 * x);
        }
    }
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    BitmapPixels none;
    EXPECT_FALSE(ReadBitmapBits(screen, nullptr, none));
}

} // namespace
} // namespace Raster
