// The check that the output window is left out of the capture: which frames
// start it, when the marker counts as seen, and when the path is kept.
#include "app/ExclusionCheck.h"

#include "raster/reference/TestBuffer.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace Dededid {
namespace {

using Raster::Reference::TestBuffer;
using Action = ExclusionCheck::Action;
using Verdict = ExclusionCheck::Verdict;

// Noise from a fixed seed, so that runs repeat exactly. It has many colours and does not resemble
// the marker, which makes it fit to start a check and to pass one.
TestBuffer Desktop(int width = 320, int height = 200) {
    TestBuffer picture(32, width, height, 0, 0);
    std::mt19937 random(3);
    picture.Randomise(random);
    return picture;
}

TEST(ExclusionMarker, IsFoundInAPictureOfItAndNotInADesktop) {
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case c :
         {Case{"display", 1920, 1080}, Case{"small", 160, 120}, Case{"tall", 768, 1366}}) {
        SCOPED_TRACE(c.name);
        // Rows are 8 bytes longer than their pixels need, so code that took the rows as packed
        // would draw or read the marker askew.
        TestBuffer marker(32, c.width, c.height, 4 * c.width + 8, 0x11);
        DrawMarker(*marker);
        EXPECT_TRUE(ShowsMarker(*marker));
        EXPECT_FALSE(OneColour(*marker));
        // A pointer drawn over it, or a tenth of it covered, leaves it seen.
        for (int y = 0; y < c.height / 10; ++y) {
            for (int x = 0; x < c.width; ++x) {
                marker.SetPixel(x, y, 0xFF000000u);
            }
        }
        EXPECT_TRUE(ShowsMarker(*marker));
        EXPECT_FALSE(ShowsMarker(*Desktop(c.width, c.height)));
    }
    // The fourth byte of the capture's pixels does not count.
    TestBuffer marker(32, 64, 48);
    DrawMarker(*marker);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            marker.SetPixel(x, y, marker.Pixel(x, y) | 0xFF000000u);
        }
    }
    EXPECT_TRUE(ShowsMarker(*marker));
    // Half of it is not enough: the marker moved off or was only partly shown.
    TestBuffer half = Desktop(64, 48);
    TestBuffer whole(32, 64, 48);
    DrawMarker(*whole);
    // The upper 24 of 48 rows are marker and the rest stays noise. Together with the covered tenth
    // above, this places the share needed for a sighting between a half and nine tenths.
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 64; ++x) {
            half.SetPixel(x, y, whole.Pixel(x, y));
        }
    }
    EXPECT_FALSE(ShowsMarker(*half));
}

TEST(ExclusionMarker, OneColourPicturesAreTold) {
    TestBuffer black(32, 40, 30, 0, 0);
    EXPECT_TRUE(OneColour(*black));
    // The last pixel differs in its lowest bit alone, so a comparison that stops early or allows a
    // tolerance fails here.
    black.SetPixel(39, 29, 0x00000001u);
    EXPECT_FALSE(OneColour(*black));
    TestBuffer alphaOnly(32, 40, 30, 0, 0);
    alphaOnly.SetPixel(5, 5, 0xFF000000u);
    EXPECT_TRUE(OneColour(*alphaOnly));
}

TEST(ExclusionCheck, UnarmedItOnlyComposes) {
    ExclusionCheck check;
    TestBuffer desktop = Desktop();
    // The same picture starts the check once Arm has been called; here it must not.
    EXPECT_EQ(check.Frame(&*desktop, true, 0), Action::Compose);
    EXPECT_EQ(check.Result(), Verdict::Unchecked);
}

TEST(ExclusionCheck, StartsOnlyWithADesktopImage) {
    ExclusionCheck check;
    check.Arm();
    TestBuffer black(32, 320, 200, 0, 0);
    TestBuffer desktop = Desktop();
    EXPECT_EQ(check.Frame(nullptr, true, 0), Action::Compose) << "no picture";
    EXPECT_EQ(check.Frame(&*black, true, 0), Action::Compose) << "one colour";
    EXPECT_EQ(check.Frame(&*desktop, false, 0), Action::Compose) << "unchanged";
    EXPECT_EQ(check.Result(), Verdict::Unchecked);
    // A picture, more than one colour in it and a changed desktop are needed together. The three
    // refused frames used nothing up: the check is still armed and starts at this one.
    EXPECT_EQ(check.Frame(&*desktop, true, 0), Action::ShowMarker);
    EXPECT_EQ(check.Result(), Verdict::Checking);
}

// After the marker: the frames that look at the capture, by what they read.
TEST(ExclusionCheck, KeepsThePathOnlyWhenNoReadShowsTheMarker) {
    TestBuffer desktop = Desktop();
    TestBuffer captured(32, 320, 200);
    DrawMarker(*captured);
    // One frame after the marker went up: what the capture shows, the milliseconds since then, and
    // the answer expected. A null picture is a frame for which the capture had none.
    struct Step {
        const TestBuffer* picture;
        std::uint32_t at;
        Action action;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Verdict verdict;
    };
    // One sighting decides at once, even at 120 after two clean reads. Keeping the path takes time
    // as well as clean reads: at 40 the marker is still held, at 150 the path is kept.
    const Case cases[] = {
        {"left out",
         {{&desktop, 10, Action::HoldMarker},
          {nullptr, 40, Action::HoldMarker},
          {&desktop, 150, Action::Compose}},
         Verdict::Kept},
        {"three frames are not enough before the time",
         {{&desktop, 10, Action::HoldMarker},
          {&desktop, 20, Action::HoldMarker},
          {&desktop, 30, Action::HoldMarker},
          {&desktop, 150, Action::Compose}},
         Verdict::Kept},
        {"seen at once", {{&captured, 10, Action::Compose}}, Verdict::Seen},
        {"seen late",
         {{&desktop, 10, Action::HoldMarker},
          {&desktop, 40, Action::HoldMarker},
          {&captured, 120, Action::Compose}},
         Verdict::Seen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExclusionCheck check;
        check.Arm();
        ASSERT_EQ(check.Frame(&*desktop, true, 990), Action::ShowMarker);
        // The step times are added to 1000, the moment the marker was shown, and not to 990, when
        // the frame asked for it.
        check.MarkerShown(true, 1000);
        for (const Step& step : c.steps) {
            // The first star follows the step's pointer and the second reaches the buffer inside
            // the TestBuffer, so a null step has to be sorted out before either.
            const Raster::PixelBuffer* picture =
                step.picture != nullptr ? &**step.picture : nullptr;
            EXPECT_EQ(check.Frame(picture, true, 1000 + step.at), step.action) << step.at;
        }
        EXPECT_EQ(check.Result(), c.verdict);
        // Decided: frames compose, and a marker in the capture changes nothing.
        EXPECT_EQ(check.Frame(&*captured, true, 5000), Action::Compose);
        EXPECT_EQ(check.Result(), c.verdict);
    }
}

TEST(ExclusionCheck, AMarkerThatCouldNotBeShownIsTriedAgain) {
    ExclusionCheck check;
    check.Arm();
    TestBuffer desktop = Desktop();
    ASSERT_EQ(check.Frame(&*desktop, true, 0), Action::ShowMarker);
    // A failed showing drops the check back to its armed start: the next frame asks for the marker
    // again without another Arm.
    check.MarkerShown(false, 0);
    EXPECT_EQ(check.Result(), Verdict::Unchecked);
    EXPECT_EQ(check.Frame(&*desktop, true, 10), Action::ShowMarker);
}

TEST(ExclusionCheck, ANewOutputIsCheckedAgain) {
    ExclusionCheck check;
    check.Arm();
    TestBuffer desktop = Desktop();
    ASSERT_EQ(check.Frame(&*desktop, true, 0), Action::ShowMarker);
    check.MarkerShown(true, 0);
    // Once the marker is up the desktop need not change: these frames, at 50, 100, 150 and 200,
    // are all passed as unchanged and still lead to a verdict.
    for (std::uint32_t t = 50; t <= 200; t += 50) {
        check.Frame(&*desktop, false, t);
    }
    ASSERT_EQ(check.Result(), Verdict::Kept);
    // Arming again throws the earlier verdict away, as it held only for the previous output.
    check.Arm();
    EXPECT_EQ(check.Result(), Verdict::Unchecked);
    EXPECT_EQ(check.Frame(&*desktop, true, 300), Action::ShowMarker);
    // Reset also disarms, even with a check under way, so a frame that would otherwise start one
    // is merely composed.
    check.Reset();
    EXPECT_EQ(check.Frame(&*desktop, true, 400), Action::Compose);
}

} // namespace
} // namespace Dededid
