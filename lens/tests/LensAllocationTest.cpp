// Once a lens's buffers exist, a frame allocates nothing: every heap
// allocation of this program is counted. The same counter can refuse
// allocations, to show what a lens draws when its buffers are missing.

#include "lens/reference/LensReference.h"
#include "lens/tests/LensTestFrame.h"
#include "lens/tests/ShippedLenses.h"
#include "raster/ColourEffect.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <random>

namespace Dededid::Lens {
namespace {

using Reference::Kind;

class LensAllocationTest : public ::testing::TestWithParam<Kind> {};

TEST_P(LensAllocationTest, FramesAfterTheFirstAllocateNothing) {
    std::mt19937 random(3);
    Testing::TestFrame frame(640, 480, 640 * 4 + 16);
    frame.Randomise(random);
    auto lens = Testing::CreateLens(GetParam());
    LensSettings settings;
    settings.zoom = 3.0f;
    lens->SetSettings(&settings);
    // This first frame, drawn before the count starts, is the one allowed to create the buffers.
    ASSERT_TRUE(lens->Render(frame.buffer, 320, 240));

    static constexpr Raster::ColourEffect kEffects[] = {Raster::kNoEffect, Raster::kInvert,
                                                        0x00FFFF00u, 0x00000000u};
    const long before = ::Testing::AllocationCount();
    // The two indexes run through all 16 pairs of glass and background effect in the first 16
    // frames; the last 8 repeat. The zoom stays at 3, so the buffer sizes do not change.
    for (int i = 0; i < 24; ++i) {
        settings.glassTint = kEffects[i % 4];
        settings.backgroundTint = kEffects[(i / 4) % 4];
        // Columns run from -30 to 669 and rows from -30 to 509, so the focus also falls outside
        // the 640 x 480 frame on every side.
        lens->Render(frame.buffer, static_cast<int>(random() % 700) - 30,
                     static_cast<int>(random() % 540) - 30);
    }
    EXPECT_EQ(::Testing::AllocationCount() - before, 0);

    // A new zoom replaces the buffers: the counter does see the lens allocate.
    settings.zoom = 4.0f;
    const long beforeZoom = ::Testing::AllocationCount();
    lens->Render(frame.buffer, 320, 240);
    EXPECT_GT(::Testing::AllocationCount() - beforeZoom, 0);
}

// Renders with every allocation refused.
bool RenderRefused(_Base& lens, Raster::PixelBuffer& frame, int focusX, int focusY) {
    ::Testing::RefuseAllocations(true);
    // No assertion may stand between the two switches: one that returned early would leave
    // allocations refused, and its own message needs memory.
    const bool drawn = lens.Render(frame, focusX, focusY);
    ::Testing::RefuseAllocations(false);
    return drawn;
}

class LensWithoutMemoryTest : public ::testing::Test {
protected:
    // The tests render copies of this frame, because Render draws in place and the unchanged
    // pixels are needed for the comparison.
    LensWithoutMemoryTest() : original(400, 300, 400 * 4) {
        std::mt19937 random(8);
        original.Randomise(random);
    }
    Testing::TestFrame original;
    LensSettings settings;
};

// A new zoom needs a new source region; when it cannot be had the picture
// shows what it showed last (the second frame's, not the first's), and the
// next frame tries again.
TEST_F(LensWithoutMemoryTest, ViewLensesKeepTheirLastPictureWhileTheNewSourceIsMissing) {
    const struct {
        Kind kind;
        LayoutFunction layout;
    } kViewLenses[] = {{Kind::Window, Window::Layout},
                       {Kind::Strip, Strip::Layout},
                       {Kind::VertSplit, VertSplit::Layout},
                       {Kind::HozSplit, HozSplit::Layout}};
    std::mt19937 random(9);
    for (const auto& viewLens : kViewLenses) {
        SCOPED_TRACE(Reference::KindName(viewLens.kind));
        // The lenses share the fixture's settings, and each round ends with zoom 3 and an inverted
        // background, so they are reset here.
        settings = LensSettings{};
        auto lens = Testing::CreateLens(viewLens.kind);
        lens->SetSettings(&settings);
        Testing::TestFrame first(original);
        ASSERT_TRUE(lens->Render(first.buffer, 200, 150));
        Testing::TestFrame shown(original);
        shown.Randomise(random);
        ASSERT_TRUE(lens->Render(shown.buffer, 200, 150));

        // Only the picture's place is used from this layout, and that does not depend on the zoom,
        // so it still holds after the change below.
        const ViewLayout layout = viewLens.layout(400, 300, settings.zoom, 200, 150);
        settings.zoom = 3.0f;
        // Inverting the background proves that the frame is still drawn while the picture stays
        // old.
        settings.backgroundTint = Raster::kInvert;
        Testing::TestFrame second(original);
        ASSERT_TRUE(RenderRefused(*lens, second.buffer, 200, 150));
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 400; ++x) {
                const bool inPicture =
                    x >= layout.pictureX && x < layout.pictureX + layout.pictureWidth &&
                    y >= layout.pictureY && y < layout.pictureY + layout.pictureHeight;
                const std::uint32_t expected =
                    inPicture ? shown.Colour(x, y) : original.Colour(x, y) ^ 0xFFFFFFu;
                ASSERT_EQ(second.Colour(x, y), expected) << x << "," << y;
            }
        }

        Testing::TestFrame third(original);
        Testing::TestFrame expected(original);
        ASSERT_TRUE(lens->Render(third.buffer, 200, 150));
        // The bevel colours are read back because both renderers must draw the same ones.
        Reference::Render(viewLens.kind, expected.buffer, &settings, 200, 150,
                          Raster::BevelColours());
        EXPECT_EQ(Testing::FirstDifference(third, expected), -1);
    }
}

TEST_F(LensWithoutMemoryTest, FullscreenWithoutASourceLeavesTheFrameUnmagnified) {
    Fullscreen lens;
    lens.SetSettings(&settings);
    // The lens keeps using the settings it was given by address, so this late change counts; the
    // tint would show up if it were applied without a source.
    settings.glassTint = Raster::kInvert;
    Testing::TestFrame frame(original);
    ASSERT_TRUE(RenderRefused(lens, frame.buffer, 200, 150));
    EXPECT_EQ(Testing::FirstDifference(frame, original), -1);
}

TEST_F(LensWithoutMemoryTest, WithoutAViewOnlyTheBackgroundEffectIsApplied) {
    settings.backgroundTint = Raster::kInvert;
    for (const Kind kind : {Kind::Window, Kind::Strip, Kind::VertSplit, Kind::HozSplit}) {
        // The lens itself is created while allocations still succeed; only its first frame is
        // refused, so it has no earlier picture to fall back on.
        auto lens = Testing::CreateLens(kind);
        lens->SetSettings(&settings);
        Testing::TestFrame frame(original);
        ASSERT_TRUE(RenderRefused(*lens, frame.buffer, 200, 150));
        Testing::TestFrame inverted(original);
        Raster::Invert(inverted.buffer);
        EXPECT_EQ(Testing::FirstDifference(frame, inverted), -1) << Reference::KindName(kind);
    }
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(AllLenses, LensAllocationTest, ::testing::ValuesIn(Reference::kAllKinds),
                         [](const auto& info) { return Reference::KindName(info.param); });

} // namespace
} // namespace Dededid::Lens
