/*
 * Checks a lens that leaves magnification out: its output must equal the whole frame with the
 * background colour effect applied, whatever the focus, zoom or glass tint. The fixture supplies
 * settings, a randomised frame and the lens, but does not connect settings to lens. Each rendering
 * test that expects success must therefore call SetSettings first.
 */
#include "lens/Null.h"

#include "raster/reference/RasterReference.h"
#include "raster/reference/TestBuffer.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

namespace Dededid::Lens {
namespace {

using Raster::Reference::TestBuffer;

class NullLens : public testing::Test {
protected:
    NullLens() : frame(32, 37, 23, 160) {
        // The fixed seed gives each test the same pixels on every run.
        std::mt19937 random(9);
        frame.Randomise(random);
    }

    LensSettings settings;
    TestBuffer frame;
    Null lens;
};

TEST_F(NullLens, DescribesItself) {
    EXPECT_EQ(std::wstring(lens.Name()), L"Null Len");
    EXPECT_TRUE(lens.ShowsBackground());
    std::unique_ptr<_Base> asBase = std::make_unique<Null>();
    EXPECT_EQ(std::wstring(asBase->Name()), L"Null Len");
}

TEST_F(NullLens, RefusesToRenderWithoutSettings) {
    const TestBuffer before = frame;
    // This tint never reaches the lens, because SetSettings is not called, so the bytes must stay
    // as they were.
    settings.backgroundTint = 0xFFFFFFFF;
    EXPECT_FALSE(lens.Render(*frame, 5, 5));
    EXPECT_EQ(frame.Bytes(), before.Bytes());
}

TEST_F(NullLens, AppliesOnlyTheBackgroundEffectWhereverTheFocusIs) {
    const struct {
        Raster::ColourEffect background;
        Raster::ColourEffect glass;
    } cases[] = {
        {0x000000FF, 0xFF000000},
        {0xFFFFFFFF, 0x00FF0000},
        {0xFF000000, 0xFFFFFFFF},
        {0x00FFFFFF, 0x00000000},
    };
    // The pointer is handed over once, before the loop changes the settings, so Render has to pick
    // up later edits through it.
    lens.SetSettings(&settings);
    for (const auto& c : cases) {
        settings.backgroundTint = c.background;
        settings.glassTint = c.glass;
        settings.zoom = 7.5f;
        TestBuffer expected = frame;
        Raster::Reference::ApplyColourEffect(*expected, c.background);
        // The first pixel, the last pixel of a 37 by 23 frame, and a point far outside it, which
        // must still render.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{36, 22}, std::pair{-100, 5000}}) {
            TestBuffer rendered = frame;
            EXPECT_TRUE(lens.Render(*rendered, x, y));
            EXPECT_EQ(rendered.Bytes(), expected.Bytes())
                << std::hex << "background " << c.background << " focus " << std::dec << x << ", "
                << y;
        }
    }
}

TEST_F(NullLens, BlueBackgroundTurnsTheFrameIntoShadesOfBlue) {
    lens.SetSettings(&settings);
    settings.backgroundTint = 0x000000FF;
    ASSERT_TRUE(lens.Render(*frame, 3, 3));
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
            // The mask keeps the two middle colour bytes; blue in the lowest byte and the top byte
            // are not checked.
            ASSERT_EQ(frame.Pixel(x, y) & 0x00FFFF00u, 0u);
        }
    }
}

} // namespace
} // namespace Dededid::Lens
