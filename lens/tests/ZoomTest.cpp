/*
 * Pins down the default lens settings and the zoom stepping, which edits a settings object in
 * place. Zoom moves by 0.5 and stops at 2 and 36, checked first from chosen values and then by
 * walking the whole range up and back down.
 */
#include "lens/Lens.h"

#include <gtest/gtest.h>

namespace Dededid::Lens {
namespace {

TEST(LensSettings, StartsAtZoomTwoWithoutEffects) {
    const LensSettings settings;
    EXPECT_EQ(settings.zoom, 2.0f);
    EXPECT_EQ(settings.backgroundTint, 0xFF000000u);
    EXPECT_EQ(settings.glassTint, 0xFF000000u);
}

struct ZoomCase {
    float before;
    float in;
    float out;
};

TEST(LensSettings, ZoomStepsByHalvesWithinTheLimits) {
    const ZoomCase cases[] = {
        {2.0f, 2.5f, 2.0f},    {2.5f, 3.0f, 2.0f},    {3.0f, 3.5f, 2.5f},
        {35.5f, 36.0f, 35.0f}, {36.0f, 36.0f, 35.5f}, {17.0f, 17.5f, 16.5f},
    };
    for (const ZoomCase& c : cases) {
        LensSettings settings;
        settings.zoom = c.before;
        ZoomIn(settings);
        EXPECT_EQ(settings.zoom, c.in) << "ZoomIn from " << c.before;
        // ZoomIn has changed the value in place, so the start is restored before stepping out.
        settings.zoom = c.before;
        ZoomOut(settings);
        EXPECT_EQ(settings.zoom, c.out) << "ZoomOut from " << c.before;
    }
}

TEST(LensSettings, EveryReachableZoomIsAnExactHalf) {
    LensSettings settings;
    for (int step = 1; step <= 80; ++step) {
        ZoomIn(settings);
        // From 2 to 36 takes (36 - 2) / 0.5 = 68 steps; the other 12 push against the limit.
        // Halves are exact in a float, so plain equality works.
        const float wanted = step <= 68 ? 2.0f + 0.5f * step : 36.0f;
        ASSERT_EQ(settings.zoom, wanted) << "after " << step << " steps in";
    }
    for (int step = 1; step <= 80; ++step) {
        ZoomOut(settings);
        const float wanted = step <= 68 ? 36.0f - 0.5f * step : 2.0f;
        ASSERT_EQ(settings.zoom, wanted) << "after " << step << " steps out";
    }
}

} // namespace
} // namespace Dededid::Lens
