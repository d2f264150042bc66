/*
 * Builds small 32-bit cursor images and checks two things: which of them count as drawable, and
 * what inverting pixels turn into over a frame. Image makes a cursor from a list of pixels, the
 * function under test reads it or rewrites it in place, and PixelAt reads the outcome back.
 */
#include "raster/CursorPixels.h"

#include "raster/CursorBits.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace Raster {
namespace {

std::uint32_t PixelAt(const PixelBuffer& buffer, int x, int y) {
    std::uint32_t value;
    std::memcpy(&value, buffer.bits + y * buffer.pitch + x * 4, 4);
    return value;
}

PixelBufferPtr Image(int width, int height, std::vector<std::uint32_t> pixels) {
    PixelBufferPtr image = CreateBuffer();
    EXPECT_TRUE(Allocate(*image, 32, std::uint16_t(width), std::uint16_t(height), false));
    // One block copy is enough because a 32-bit row has no padding: its pitch is width * 4. The
    // list must hold no more than width * height pixels.
    std::memcpy(image->bits, pixels.data(), pixels.size() * 4);
    return image;
}

TEST(IsDrawableCursor, OnlyACaptureThatShowsSomething) {
    constexpr std::uint32_t T = kCursorTransparent;
    constexpr std::uint32_t I = kCursorInverting;
    struct Case {
        const char* name;
        int width, height;
        std::vector<std::uint32_t> pixels;
        bool drawable;
    };
    // Black is the value 0, and the size decides what it means: it shows nothing at 1 x 1 but
    // counts as a visible pixel at 2 x 2.
    const Case cases[] = {
        {"1 x 1 black stand-in", 1, 1, {0}, false},
        {"1 x 1 transparent stand-in", 1, 1, {T}, false},
        {"all transparent", 2, 2, {T, T, T, T}, false},
        {"one black pixel", 2, 2, {T, T, 0, T}, true},
        {"only inverting pixels", 2, 2, {T, I, T, T}, true},
        {"a one-pixel column", 1, 2, {T, 0x00FFFFFFu}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDrawableCursor(*Image(c.width, c.height, c.pixels)), c.drawable) << c.name;
    }
    PixelBuffer empty{};
    EXPECT_FALSE(IsDrawableCursor(empty));
}

// A 3 x 2 cursor of inverting pixels, with one black and one transparent
// pixel, laid over a 2 x 2 frame at (-1, 1): only its top right two columns
// land on the frame's bottom row.
TEST(ResolveInvertingPixels, TakeTheFramePixelsUnderThemOrBecomeTransparent) {
    constexpr std::uint32_t T = kCursorTransparent;
    constexpr std::uint32_t I = kCursorInverting;
    PixelBuffer frame{};
    ASSERT_TRUE(Allocate(frame, 32, 2, 2, true));
    const std::uint32_t framePixels[4] = {0x00010203u, 0x00A0B0C0u, 0x00123456u, 0x00FF00FFu};
    std::memcpy(frame.bits, framePixels, sizeof(framePixels));

    // The cursor is rewritten in place, so both modes start from a fresh one.
    for (bool invert : {true, false}) {
        PixelBufferPtr cursor = Image(3, 2, {I, 0, I, T, I, I});
        ASSERT_TRUE(ResolveInvertingPixels(*cursor, frame, -1, 1, invert));
        // Cursor pixel (2, 0) lands on frame pixel (1, 1), which is 0x00FF00FF. Inverting flips
        // the three colour bytes and leaves the top byte zero, giving 0x0000FF00. Pixel (0, 0)
        // would land at x = -1, so it turns transparent.
        const std::uint32_t under3 = invert ? 0x0000FF00u : 0x00FF00FFu;
        // The black pixel stays; row 1 lies below the frame.
        const std::uint32_t want[6] = {T, 0, under3, T, T, T};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(PixelAt(*cursor, i % 3, i / 3), want[i]) << i << " invert " << invert;
        }
    }
    // The frame is only read.
    EXPECT_EQ(std::memcmp(frame.bits, framePixels, sizeof(framePixels)), 0);

    // A 24-bit frame is refused, and the cursor keeps its inverting pixels.
    PixelBuffer shallow{};
    ASSERT_TRUE(Allocate(shallow, 24, 2, 2, true));
    PixelBufferPtr cursor = Image(1, 2, {I, I});
    EXPECT_FALSE(ResolveInvertingPixels(*cursor, shallow, 0, 0, true));
    EXPECT_EQ(PixelAt(*cursor, 0, 0), I);
    Release(shallow);
    Release(frame);
}

TEST(ResolveInvertingPixels, FarPositionsDoNotOverflow) {
    PixelBuffer frame{};
    ASSERT_TRUE(Allocate(frame, 32, 2, 2, true));
    // At -2 and 2 the cursor just misses the frame. At INT32_MAX, adding column 1 in 32 bits would
    // overflow.
    for (std::int32_t at : {INT32_MIN, INT32_MAX, -2, 2}) {
        PixelBufferPtr cursor = Image(2, 2, {kCursorInverting, 0, 0, kCursorInverting});
        ASSERT_TRUE(ResolveInvertingPixels(*cursor, frame, at, at, true));
        EXPECT_EQ(PixelAt(*cursor, 0, 0), kCursorTransparent) << at;
        EXPECT_EQ(PixelAt(*cursor, 1, 1), kCursorTransparent) << at;
    }
    Release(frame);
}

} // namespace
} // namespace Raster
