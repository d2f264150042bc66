/*
 * Drives PointerShapes through its standard pointers, its cache of captured ones and its fallback
 * to the arrow. Pictures are told apart by colour: Picture paints one, a Choose call selects one,
 * and Colour reads it back. CaptureOwn takes the place of reading a program's pointer and counts
 * its calls, which shows whether a picture was kept or taken again. The steps of the longest test
 * depend on their order, since a call to Choose can change what is kept.
 */
#include "app/PointerShapes.h"

#include "raster/CursorBits.h"

#include <cstring>
#include <gtest/gtest.h>

namespace Dededid {
namespace {

// A 2 x 2 picture of one colour with a transparent corner, its hot spot
// made from the colour, so a drawn picture tells which capture it came from.
Raster::PixelBufferPtr Picture(std::uint32_t colour) {
    Raster::PixelBufferPtr image = Raster::CreateBuffer();
    EXPECT_TRUE(Raster::Allocate(*image, 32, 2, 2, false));
    Raster::Fill(*image, colour);
    // Only the first pixel is made transparent; the other three keep the colour.
    std::memcpy(image->bits, &Raster::kCursorTransparent, 4);
    return image;
}

std::uint32_t Colour(const PointerPicture& picture) {
    std::uint32_t value;
    // Four bytes in is the second pixel of the first row, past the transparent corner that Picture
    // makes.
    std::memcpy(&value, picture.pointerSource->bits + 4, 4);
    return value;
}

constexpr CursorHandle kArrow = 0x10;
constexpr CursorHandle kBeam = 0x20;
constexpr CursorHandle kBrokenStandard = 0x30; // captured as the invisible stand-in
constexpr CursorHandle kUnreadable = 0x1BAD;
constexpr CursorHandle kInvisibleCopy = 0x1EE;   // 1 x 1
constexpr CursorHandle kTransparentOnly = 0x1EF; // no visible pixel

// Shared by the whole file, so the fixture sets it back to 0 before its test compares it.
int captures = 0;

// Programs' own pointers 0x100 ... 0x1FF: colour 0x00AA0000 plus the handle.
Raster::PixelBufferPtr CaptureOwn(CursorHandle handle, Point& hotspot) {
    // Counted before any branch, so failed reads count as well; this is how the steps can tell
    // that a failure is remembered.
    ++captures;
    if (handle == kUnreadable) {
        return nullptr;
    }
    if (handle == kInvisibleCopy) {
        Raster::PixelBufferPtr one = Raster::CreateBuffer();
        EXPECT_TRUE(Raster::Allocate(*one, 32, 1, 1, false));
        Raster::Fill(*one, 0x00000000u);
        return one;
    }
    if (handle == kTransparentOnly) {
        Raster::PixelBufferPtr clear = Picture(0);
        // Fills over the whole picture, so a 2 x 2 image has a valid size but nothing to see.
        Raster::Fill(*clear, Raster::kCursorTransparent);
        return clear;
    }
    // The low byte of the handle becomes the hot spot's x: 0x103 gives {3, 1} and the colour
    // 0x00AA0103.
    hotspot = {int(handle & 0xFF), 1};
    return Picture(0x00AA0000u + std::uint32_t(handle));
}

constexpr std::uint32_t kArrowColour = 0x00101010u;
constexpr std::uint32_t kBeamColour = 0x00202020u;
// Marks a step where Choose must return null; no colour is read then.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

class PointerShapesTest : public ::testing::Test {
protected:
    void SetUp() override {
        captures = 0;
        ASSERT_TRUE(shapes.SetArrow(kArrow, Picture(kArrowColour), {1, 2}));
        ASSERT_TRUE(shapes.AddStandard(kBeam, Picture(kBeamColour), {4, 8}));
        Raster::PixelBufferPtr standIn = Raster::CreateBuffer();
        ASSERT_TRUE(Raster::Allocate(*standIn, 32, 1, 1, false));
        // The 1 x 1 picture is refused, yet the handle stays known as a standard one: the steps
        // expect the arrow for it with no capture made.
        EXPECT_FALSE(shapes.AddStandard(kBrokenStandard, std::move(standIn), {1, 1}));
        shapes.SetCapture(&CaptureOwn);
    }
    PointerShapes shapes;
};

TEST_F(PointerShapesTest, EachFrameDrawsThePictureOfTheCurrentShape) {
    struct Step {
        bool showing;
        CursorHandle handle;
        std::uint32_t colour; // kNone: nothing is drawn
        Point hotspot;
        int captures; // so far
    };
    // The cache has four places, and drawing a kept shape makes it the most recent. After 0x101 to
    // 0x104, drawing 0x101 again leaves 0x102 the oldest, so 0x105 replaces it. Drawing 0x103 and
    // 0x101 then leaves 0x104 the oldest when 0x102 returns. The last step shows that standard
    // pointers outlive all these captures.
    const Step steps[] = {
        {true, kArrow, kArrowColour, {1, 2}, 0},
        {true, 0, kArrowColour, {1, 2}, 0}, // shape not known
        {false, kBeam, kNone, {0, 0}, 0},   // hidden pointer
        {true, kBeam, kBeamColour, {4, 8}, 0},
        {true, kBrokenStandard, kArrowColour, {1, 2}, 0},
        {true, 0x101, 0x00AA0101u, {1, 1}, 1},
        {true, 0x101, 0x00AA0101u, {1, 1}, 1}, // kept
        {false, 0x101, kNone, {0, 0}, 1},
        {true, 0x102, 0x00AA0102u, {2, 1}, 2},
        {true, 0x103, 0x00AA0103u, {3, 1}, 3},
        {true, 0x104, 0x00AA0104u, {4, 1}, 4}, // every place taken
        {true, 0x101, 0x00AA0101u, {1, 1}, 4},
        {true, 0x105, 0x00AA0105u, {5, 1}, 5}, // 0x102 gives way
        {true, 0x103, 0x00AA0103u, {3, 1}, 5},
        {true, 0x101, 0x00AA0101u, {1, 1}, 5},
        {true, 0x102, 0x00AA0102u, {2, 1}, 6}, // captured again, 0x104 gives way
        {true, 0x105, 0x00AA0105u, {5, 1}, 6},
        {true, 0x104, 0x00AA0104u, {4, 1}, 7},
        {true, kUnreadable, kArrowColour, {1, 2}, 8},
        {true, kUnreadable, kArrowColour, {1, 2}, 8}, // the failure is kept too
        {true, kInvisibleCopy, kArrowColour, {1, 2}, 9},
        {true, kTransparentOnly, kArrowColour, {1, 2}, 10},
        {true, kBeam, kBeamColour, {4, 8}, 10},
    };
    int index = 0;
    for (const Step& step : steps) {
        const PointerPicture* picture = shapes.Choose({step.showing, step.handle});
        EXPECT_EQ(captures, step.captures) << "step " << index;
        if (step.colour == kNone) {
            EXPECT_EQ(picture, nullptr) << "step " << index;
        } else if (picture == nullptr) {
            // Records the failure without ending the test, so the later steps still run on the
            // same cache.
            ADD_FAILURE() << "nothing drawn at step " << index;
        } else {
            EXPECT_EQ(Colour(*picture), step.colour) << "step " << index;
            EXPECT_EQ(picture->hotspot.x, step.hotspot.x) << "step " << index;
            EXPECT_EQ(picture->hotspot.y, step.hotspot.y) << "step " << index;
            EXPECT_TRUE(picture->pointerImage) << "step " << index;
        }
        ++index;
    }
}

TEST(PointerShapes, WithoutTheArrowAFailedShapeDrawsNothing) {
    PointerShapes shapes;
    EXPECT_FALSE(shapes.SetArrow(0x10, nullptr, {0, 0}));
    ASSERT_TRUE(shapes.AddStandard(0x20, Picture(kBeamColour), {0, 0}));
    shapes.SetCapture(&CaptureOwn);
    // CaptureOwn would return a visible picture for 0x10, so null here shows that the refused
    // arrow's handle is not captured instead.
    EXPECT_EQ(shapes.Choose({true, 0x10}), nullptr);
    EXPECT_EQ(shapes.Choose({true, 0}), nullptr);
    EXPECT_EQ(shapes.Choose({true, kUnreadable}), nullptr);
    ASSERT_NE(shapes.Choose({true, 0x20}), nullptr);
    // No capture function: another handle cannot be read.
    shapes.SetCapture(nullptr);
    // 0x123 has not been chosen before, so no kept picture can answer for it.
    EXPECT_EQ(shapes.Choose({true, 0x123}), nullptr);
}

TEST(PointerShapes, TheStandardTableHoldsThirteen) {
    PointerShapes shapes;
    for (int i = 0; i < PointerShapes::kStandardCount; ++i) {
        EXPECT_TRUE(shapes.AddStandard(CursorHandle(0x40 + i), Picture(0x00300000u + i), {0, 0}));
    }
    // One more than kStandardCount is refused although its picture is good.
    EXPECT_FALSE(shapes.AddStandard(0x99, Picture(0x00400000u), {0, 0}));
    // Reads every entry back after the refusal, which must not have replaced one. There is no
    // arrow to fall back on, so a lost entry gives null, and the differing colours reveal a
    // mix-up.
    for (int i = 0; i < PointerShapes::kStandardCount; ++i) {
        const PointerPicture* picture = shapes.Choose({true, CursorHandle(0x40 + i)});
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(Colour(*picture), 0x00300000u + i);
    }
}

} // namespace
} // namespace Dededid
