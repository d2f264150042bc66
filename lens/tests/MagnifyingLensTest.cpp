// The five magnifying lenses: equal to their plain versions on random frames,
// their geometry on a 1920 x 1080 screen and on screens smaller than the
// glass or band, and the pictures they draw.

#include "lens/Fullscreen.h"
#include "lens/HozSplit.h"
#include "lens/Strip.h"
#include "lens/VertSplit.h"
#include "lens/Window.h"
#include "lens/reference/LensReference.h"
#include "lens/tests/LensTestFrame.h"
#include "lens/tests/ShippedLenses.h"
#include "raster/ColourEffect.h"
#include "raster/Stretch.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace Raster {
// GoogleTest prints a Rect through this when a comparison fails. It finds the operator by the
// argument's namespace, so it has to stand in Raster and not beside the tests.
static std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}
} // namespace Raster

namespace Dededid::Lens {
namespace {

using Reference::Kind;
using Testing::CreateLens;
using Testing::FirstDifference;
using Testing::TestFrame;

// The shadow sets one channel only, so a swapped byte order would show: its low byte is red here
// and appears as 0xA00000 through TestFrame::Colour.
constexpr Raster::BevelColourValues kBevel = {0x00FFFFFF, 0x000000A0};

// Everything a render depends on besides the pixels, so that Describe can name the failing inputs
// in a trace.
struct Case {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t pitch;
    std::uint8_t bitsPerPixel;
    int focusX;
    int focusY;
    LensSettings settings;
    Raster::BevelColourValues bevel;

    std::string Describe() const {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%ux%u pitch %u bpp %u focus %d,%d zoom %.1f glass %08X background %08X "
                      "bevel %06X,%06X smoothing %u",
                      width, height, pitch, bitsPerPixel, focusX, focusY, settings.zoom,
                      settings.glassTint, settings.backgroundTint, bevel.highlight, bevel.shadow,
                      static_cast<unsigned>(settings.smoothing));
        return text;
    }
};

Raster::ColourEffect RandomEffect(std::mt19937& random) {
    static constexpr Raster::ColourEffect kEffects[] = {
        Raster::kNoEffect, Raster::kInvert, 0x80000000u, 0x01000001u,
        0x00000000u,       0x00FFFFFFu,     0x000000FFu, 0x00FFFF00u};
    // Picks 0 to 7 take a fixed effect; 8 and 9 take a random value with its top byte clear, so
    // about one effect in five is random.
    const auto pick = random() % 10;
    if (pick < 8) {
        return kEffects[pick];
    }
    return static_cast<Raster::ColourEffect>(random() & 0x00FFFFFFu);
}

// limit is the frame's width or height, so returning it gives the position just past the last
// pixel. Two cases in twelve lie within 3 of the int limits, where adding or subtracting half a
// picture in int could overflow. The default runs from -300 to limit + 300: for 200, the remainder
// is 0 to 800 and the result -300 to 500.
int RandomFocus(std::mt19937& random, int limit) {
    switch (random() % 12) {
    case 0:
        return INT_MIN + static_cast<int>(random() % 4);
    case 1:
        return INT_MAX - static_cast<int>(random() % 4);
    case 2:
        return 0;
    case 3:
        return limit;
    default:
        return static_cast<int>(random() % (limit + 601)) - 300;
    }
}

Case RandomCase(std::mt19937& random, float zoom) {
    // The braces give the settings their defaults, which is what smoothing keeps when the frame is
    // too large for it further down.
    Case c{};
    // Three in ten frames are 1 to 16 pixels a side, four in ten 17 to 266, and the rest 200 to
    // 639 wide by 200 to 479 high. The middle group lies on both sides of the 200 pixel glass.
    switch (random() % 10) {
    case 0:
    case 1:
    case 2:
        c.width = static_cast<std::uint16_t>(1 + random() % 16);
        c.height = static_cast<std::uint16_t>(1 + random() % 16);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        c.width = static_cast<std::uint16_t>(17 + random() % 250);
        c.height = static_cast<std::uint16_t>(17 + random() % 250);
        break;
    default:
        c.width = static_cast<std::uint16_t>(200 + random() % 440);
        c.height = static_cast<std::uint16_t>(200 + random() % 280);
        break;
    }
    c.bitsPerPixel = random() % 8 == 0 ? 24 : 32;
    // Rows are rounded up to four bytes and get 0 to 12 spare ones. Five pixels of 24 bits take 15
    // bytes, rounded to 16, so the pitch is 16, 20, 24 or 28.
    const unsigned row = c.width * (c.bitsPerPixel / 8u);
    c.pitch = static_cast<std::uint16_t>(((row + 3) & ~3u) + 4 * (random() % 4));
    c.focusX = RandomFocus(random, c.width);
    c.focusY = RandomFocus(random, c.height);
    c.settings.zoom = zoom;
    c.settings.glassTint = RandomEffect(random);
    c.settings.backgroundTint = RandomEffect(random);
    c.bevel = {static_cast<std::uint32_t>(random() & 0x00FFFFFFu),
               static_cast<std::uint32_t>(random() & 0x00FFFFFFu)};
    // The plain smooth and sharp versions take long on large frames; those
    // have a test of their own.
    const std::uint32_t smoothing = random() % 3;
    // The random number is drawn even when it goes unused, so the cases that follow do not depend
    // on this limit. A 250 x 250 frame has 62500 pixels and takes it; 266 x 266 has 70756 and does
    // not.
    if (std::uint32_t{c.width} * c.height <= 70000) {
        c.settings.smoothing = static_cast<Raster::Smoothing>(smoothing);
    }
    return c;
}

// New random bytes for every pixel, the bytes between rows kept.
void RandomisePixels(TestFrame& frame, std::mt19937& random) {
    const std::size_t rowBytes = std::size_t{frame.buffer.width} * frame.buffer.bytesPerPixel;
    for (int y = 0; y < frame.buffer.height; ++y) {
        std::uint8_t* row = frame.Pixel(0, y);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            row[i] = static_cast<std::uint8_t>(random());
        }
    }
}

// Renders the case with the shipped lens and with the plain version and
// expects every byte of the frame memory (between-row bytes included) equal.
void ExpectEqualToReference(Kind kind, _Base& lens, Case c, std::mt19937& random) {
    SCOPED_TRACE(std::string(Reference::KindName(kind)) + " " + c.Describe());
    TestFrame shipped(c.width, c.height, c.pitch, c.bitsPerPixel);
    // Fills the spare bytes as well, before the copy is made, so both renderers start from
    // identical memory and a write between rows is seen.
    shipped.Randomise(random);
    TestFrame expected(shipped);
    Raster::SetBevelColours(c.bevel);
    // The lens gets the address of this call's own copy of the case. Those settings end with the
    // call, so a lens used again needs SetSettings first, as each call here does.
    lens.SetSettings(&c.settings);
    // The same picture drawn from a source into a target whose pixels were
    // other ones (its bytes between rows are the source's, which no lens
    // writes).
    const TestFrame source(shipped);
    // Both copies are taken before Render, which draws over shipped in place.
    TestFrame target(shipped);
    RandomisePixels(target, random);
    ASSERT_TRUE(lens.Render(shipped.buffer, c.focusX, c.focusY));
    ASSERT_TRUE(Reference::Render(kind, expected.buffer, &c.settings, c.focusX, c.focusY, c.bevel));
    const long difference = FirstDifference(shipped, expected);
    ASSERT_EQ(difference, -1) << "first differing byte at row " << difference / c.pitch << ", byte "
                              << difference % c.pitch;
    const TestFrame sourceBefore(source);
    // Held to the same expected picture as Render. A pixel the lens failed to write would keep the
    // random value it had in the target and show as a difference.
    ASSERT_TRUE(lens.RenderInto(source.buffer, target.buffer, c.focusX, c.focusY));
    const long intoDifference = FirstDifference(target, expected);
    ASSERT_EQ(intoDifference, -1) << "drawn into a target: first differing byte at row "
                                  << intoDifference / c.pitch << ", byte "
                                  << intoDifference % c.pitch;
    ASSERT_EQ(FirstDifference(source, sourceBefore), -1) << "the source was written";
}

class MagnifyingLensTest : public ::testing::TestWithParam<Kind> {
protected:
    // The bevel colours are shared by the whole program, and the cases set random ones. Setting a
    // fixed pair after each test keeps them from reaching the next one.
    void TearDown() override { Raster::SetBevelColours({0x00FFFFFF, 0x00A0A0A0}); }
};

TEST_P(MagnifyingLensTest, EqualsPlainVersionAtEveryZoomOnRandomFrames) {
    // Adding the kind gives each lens its own sequence, which is the same in every run.
    std::mt19937 random(1234 + static_cast<int>(GetParam()));
    // One lens for every case, so its buffers are kept and replaced as sizes change.
    auto lens = CreateLens(GetParam());
    for (float zoom = kMinZoom; zoom <= kMaxZoom; zoom += kZoomStep) {
        for (int i = 0; i < 3; ++i) {
            ExpectEqualToReference(GetParam(), *lens, RandomCase(random, zoom), random);
            // An ASSERT in the helper leaves only the helper, so the loop has to stop itself;
            // otherwise later cases would bury the first failure.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST_P(MagnifyingLensTest, EqualsPlainVersionOnScreenSizedAndExtremeFrames) {
    std::mt19937 random(99 + static_cast<int>(GetParam()));
    auto lens = CreateLens(GetParam());
    struct Size {
        std::uint16_t width;
        std::uint16_t height;
    };
    // The sizes cover a screen with even and with odd sides, a very wide and a very narrow frame,
    // a single pixel, and sides one below and one above the 200 pixel glass.
    static constexpr Size kSizes[] = {{1920, 1080}, {1921, 1081}, {16383, 3}, {3, 700},
                                      {1, 1},       {199, 201},   {201, 199}};
    static constexpr float kZooms[] = {2.0f, 2.5f, 3.5f, 36.0f};
    for (const Size size : kSizes) {
        for (const float zoom : kZooms) {
            // Supplies the tints, bevel and smoothing; the size, depth and pitch are replaced
            // below. The focus is drawn again since it was chosen for the old size.
            Case c = RandomCase(random, zoom);
            c.width = size.width;
            c.height = size.height;
            c.bitsPerPixel = 32;
            // The pitch is a 16-bit number. At width 16383 a row takes 65532 bytes and 64 more
            // would wrap round, so the widest frame has no spare bytes, while 1920 gets 7744.
            c.pitch = static_cast<std::uint16_t>(size.width * 4 + (size.width < 16000 ? 64 : 0));
            c.focusX = RandomFocus(random, c.width);
            c.focusY = RandomFocus(random, c.height);
            ExpectEqualToReference(GetParam(), *lens, c, random);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST_P(MagnifyingLensTest, EqualsPlainVersionWithEverySmoothingOnALargeFrame) {
    std::mt19937 random(555 + static_cast<int>(GetParam()));
    auto lens = CreateLens(GetParam());
    // RandomCase leaves frames of more than 70000 pixels at the default smoothing, so a frame of
    // 961 x 541, or 519901 pixels, is given Smooth and Sharp here.
    for (const Raster::Smoothing smoothing :
         {Raster::Smoothing::Smooth, Raster::Smoothing::Sharp}) {
        for (const float zoom : {2.0f, 5.5f, 36.0f}) {
            Case c = RandomCase(random, zoom);
            c.width = 961;
            c.height = 541;
            c.bitsPerPixel = 32;
            c.pitch = 961 * 4 + 16;
            c.focusX = RandomFocus(random, c.width);
            c.focusY = RandomFocus(random, c.height);
            c.settings.smoothing = smoothing;
            ExpectEqualToReference(GetParam(), *lens, c, random);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// A capture at rest compares only the region a lens names: no pixel outside
// it may change the picture, whatever the zoom, smoothing, tints and focus.
// Every pixel on the ring just outside the region (and everything beyond)
// is changed; the picture must stay the same.
TEST_P(MagnifyingLensTest, PixelsOutsideTheSourceRegionLeaveThePictureAsItIs) {
    std::mt19937 random(77 + static_cast<int>(GetParam()));
    auto lens = CreateLens(GetParam());
    for (const Raster::Smoothing smoothing :
         {Raster::Smoothing::Pixels, Raster::Smoothing::Smooth, Raster::Smoothing::Sharp}) {
        for (const float zoom : {2.0f, 3.5f, 36.0f}) {
            Case c = RandomCase(random, zoom);
            c.width = 203;
            c.height = 151;
            c.bitsPerPixel = 32;
            c.pitch = 203 * 4;
            c.focusX = RandomFocus(random, c.width);
            c.focusY = RandomFocus(random, c.height);
            c.settings.smoothing = smoothing;
            SCOPED_TRACE(c.Describe());
            Raster::SetBevelColours(c.bevel);
            // SourceRegion takes no zoom as an argument, so the settings have to be in place
            // before it is asked.
            lens->SetSettings(&c.settings);
            const Raster::Rect region = lens->SourceRegion(c.width, c.height, c.focusX, c.focusY);
            ASSERT_TRUE(region.left >= 0 && region.top >= 0 && region.right <= c.width &&
                        region.bottom <= c.height && region.left < region.right &&
                        region.top < region.bottom)
                << region;
            // A region of the whole frame would pass the pixel test without proving anything. At
            // zoom 2 the Fullscreen region is 100 x 74, or 7400 pixels, below the bound of 10217.
            // The other lenses show background too, so the bound is not asked of them.
            if (GetParam() == Kind::Fullscreen) {
                EXPECT_LT(std::int64_t(region.right - region.left) * (region.bottom - region.top),
                          std::int64_t(c.width) * c.height / 3)
                    << "the region is what the zoom shows";
            }
            TestFrame original(c.width, c.height, c.pitch);
            original.Randomise(random);
            TestFrame changed(original);
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    if (x < region.left || x >= region.right || y < region.top ||
                        y >= region.bottom) {
                        // Flipping the highest and lowest bit of one byte always changes it. The
                        // index is 0 to 2, so the change is in a colour byte and never in the
                        // fourth byte of the pixel.
                        changed.Pixel(x, y)[int(random() % 3)] ^= 0x81;
                    }
                }
            }
            ASSERT_TRUE(lens->Render(original.buffer, c.focusX, c.focusY));
            ASSERT_TRUE(lens->Render(changed.buffer, c.focusX, c.focusY));
            // The whole frames are compared, so a changed pixel that the lens did not draw over
            // would count as a difference as well.
            const long difference = FirstDifference(original, changed);
            ASSERT_EQ(difference, -1) << "first differing byte at row " << difference / c.pitch
                                      << ", byte " << difference % c.pitch;
        }
    }
}

TEST_P(MagnifyingLensTest, WithoutSettingsRenderFailsAndLeavesTheFrame) {
    auto lens = CreateLens(GetParam());
    std::mt19937 random(7);
    TestFrame frame(50, 40, 200);
    frame.Randomise(random);
    const TestFrame before(frame);
    // SetSettings has not been called, so this also holds a new lens to starting without any.
    EXPECT_FALSE(lens->Render(frame.buffer, 25, 20));
    EXPECT_EQ(FirstDifference(frame, before), -1);
}

TEST_P(MagnifyingLensTest, RenderIntoRefusesTargetsOfAnotherShapeOrWithoutSettings) {
    auto lens = CreateLens(GetParam());
    std::mt19937 random(8);
    TestFrame source(50, 40, 200);
    source.Randomise(random);
    struct Row {
        const char* what;
        TestFrame target;
        bool withSettings;
    };
    // Each row breaks one condition only. The 24 bit target needs 150 bytes a row and has a pitch
    // of 200, so it is a sound frame that differs just in its pixel depth.
    Row rows[] = {{"no settings", TestFrame(50, 40, 200), false},
                  {"narrower", TestFrame(49, 40, 200), true},
                  {"lower", TestFrame(50, 39, 200), true},
                  {"24 bits", TestFrame(50, 40, 200, 24), true}};
    LensSettings settings;
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        lens->SetSettings(row.withSettings ? &settings : nullptr);
        row.target.Randomise(random);
        const TestFrame before(row.target);
        EXPECT_FALSE(lens->RenderInto(source.buffer, row.target.buffer, 25, 20));
        EXPECT_EQ(FirstDifference(row.target, before), -1);
    }
}

TEST_P(MagnifyingLensTest, RenderIntoItselfIsRender) {
    auto lens = CreateLens(GetParam());
    LensSettings settings;
    settings.glassTint = Raster::kInvert;
    lens->SetSettings(&settings);
    std::mt19937 random(9);
    TestFrame frame(300, 200, 1216);
    frame.Randomise(random);
    TestFrame expected(frame);
    ASSERT_TRUE(lens->Render(expected.buffer, 100, 60));
    // Source and target are the same record here, so the lens must have taken what it needs before
    // it writes over it; expected was copied before either render.
    ASSERT_TRUE(lens->RenderInto(frame.buffer, frame.buffer, 100, 60));
    EXPECT_EQ(FirstDifference(frame, expected), -1);
}

TEST_P(MagnifyingLensTest, EmptyFrameIsLeftAlone) {
    auto lens = CreateLens(GetParam());
    LensSettings settings;
    lens->SetSettings(&settings);
    Raster::PixelBuffer empty{};
    // Nothing to draw counts as success as long as settings are set, just as in Reference::Render.
    EXPECT_TRUE(lens->Render(empty, 0, 0));
    EXPECT_EQ(empty.bits, nullptr);
}

// A record whose size falls one byte short of its last row: every step
// refuses it, none writes past the memory it states.
TEST_P(MagnifyingLensTest, FrameRecordShorterThanItsRowsIsLeftAlone) {
    auto lens = CreateLens(GetParam());
    LensSettings settings;
    settings.backgroundTint = Raster::kInvert;
    settings.glassTint = Raster::kInvert;
    lens->SetSettings(&settings);
    constexpr std::uint16_t kWidth = 300;
    constexpr std::uint16_t kHeight = 250;
    constexpr std::uint16_t kPitch = kWidth * 4;
    // 1200 bytes times 250 rows is 300000, less one is 299999. The vector is exactly this long, so
    // the last byte of the last row does not exist.
    const std::size_t stated = std::size_t{kPitch} * kHeight - 1;
    std::vector<std::uint8_t> memory(stated);
    std::mt19937 random(11);
    for (auto& byte : memory) {
        byte = static_cast<std::uint8_t>(random());
    }
    const std::vector<std::uint8_t> before = memory;
    // Filled by position, so the values have to follow the order of PixelBuffer's members.
    Raster::PixelBuffer frame{memory.data(),
                              kWidth,
                              kHeight,
                              kPitch,
                              32,
                              4,
                              static_cast<std::uint32_t>(stated),
                              1,
                              1,
                              0,
                              0};
    // The result is true although no pixel changes, so callers cannot read it as proof of a drawn
    // picture. Both tints invert, so a step that ran would show.
    EXPECT_TRUE(lens->Render(frame, 150, 125));
    EXPECT_TRUE(memory == before);
}

INSTANTIATE_TEST_SUITE_P(AllLenses, MagnifyingLensTest, ::testing::ValuesIn(Reference::kAllKinds),
                         [](const auto& info) { return Reference::KindName(info.param); });

TEST(MagnifyingLensNames, NameAndBackground) {
    struct Row {
        Kind kind;
        const wchar_t* name;
        bool showsBackground;
    };
    static const Row kRows[] = {{Kind::Fullscreen, L"Fullscreen Len", false},
                                {Kind::Window, L"Window Len", true},
                                {Kind::Strip, L"Strip Len", true},
                                {Kind::VertSplit, L"VertSplit Len", true},
                                {Kind::HozSplit, L"HozSplit Len", true}};
    for (const Row& row : kRows) {
        auto lens = CreateLens(row.kind);
        EXPECT_EQ(std::wstring(lens->Name()), row.name);
        EXPECT_EQ(lens->ShowsBackground(), row.showsBackground) << Reference::KindName(row.kind);
    }
}

TEST(FullscreenGeometry, SourceRegion) {
    struct Row {
        std::uint16_t width, height;
        float zoom;
        int focusX, focusY;
        Raster::Rect source;
    };
    // At zoom 3.5, 1920 / 3.5 is 548.57, cut to 548, and 960 less and plus 274 gives 686 and 1234.
    // At 36, 53.33 becomes 53 and then the even 52: 934 to 986. The row with INT_MIN and INT_MAX
    // ends at the left and bottom edges with its size unchanged.
    static const Row kRows[] = {
        {1920, 1080, 2.0f, 960, 540, {480, 270, 1440, 810}},
        {1920, 1080, 2.0f, 100, 100, {0, 0, 960, 540}},
        {1920, 1080, 2.0f, 1920, 1080, {960, 540, 1920, 1080}},
        {1920, 1080, 2.5f, 960, 540, {576, 324, 1344, 756}},
        {1920, 1080, 3.0f, 960, 540, {640, 360, 1280, 720}},
        {1920, 1080, 3.5f, 960, 540, {686, 386, 1234, 694}},
        {1920, 1080, 4.0f, 960, 540, {720, 405, 1200, 675}},
        {1920, 1080, 36.0f, 960, 540, {934, 525, 986, 555}},
        {1920, 1080, 2.0f, INT_MIN, INT_MAX, {0, 540, 960, 1080}},
        // Less than two zoomed pixels: one source pixel.
        {3, 1, 2.0f, 2, 0, {2, 0, 3, 1}},
        {1, 1, 36.0f, 0, 0, {0, 0, 1, 1}},
    };
    for (const Row& row : kRows) {
        EXPECT_EQ(Fullscreen::SourceRect(row.width, row.height, row.zoom, row.focusX, row.focusY),
                  row.source)
            << row.width << "x" << row.height << " zoom " << row.zoom << " focus " << row.focusX
            << "," << row.focusY;
    }
}

struct ViewRow {
    const char* what;
    // Window, Strip, VertSplit and HozSplit share this signature, so one table can serve them all;
    // Strip takes a focus column too.
    ViewLayout (*layout)(std::uint16_t, std::uint16_t, float, int, int);
    std::uint16_t width, height;
    float zoom;
    int focusX, focusY;
    std::uint16_t pictureWidth, pictureHeight;
    Raster::Rect source;
    int pictureX, pictureY;
};

TEST(ViewGeometry, PictureAndSourceRegions) {
    // Glass at 3: 200 / 3 is cut to 66, and 500 less and plus 33 gives 467 and 533. Low screen:
    // the glass is 150 high, half is 75, made even 74, so the rows are 38 to 112. Tiny screen: 5 x
    // 3 gives a source of 2 x 1, and the glass, which would start at column 2, moves back to 0.
    static const ViewRow kRows[] = {
        {"glass",
         Window::Layout,
         1920,
         1080,
         2.0f,
         500,
         400,
         200,
         200,
         {450, 350, 550, 450},
         400,
         300},
        {"glass near corner",
         Window::Layout,
         1920,
         1080,
         2.0f,
         10,
         10,
         200,
         200,
         {0, 0, 100, 100},
         0,
         0},
        {"glass at far corner",
         Window::Layout,
         1920,
         1080,
         2.0f,
         1920,
         1080,
         200,
         200,
         {1820, 980, 1920, 1080},
         1720,
         880},
        {"glass at 36",
         Window::Layout,
         1920,
         1080,
         36.0f,
         500,
         400,
         200,
         200,
         {498, 398, 502, 402},
         400,
         300},
        {"glass at 3",
         Window::Layout,
         1920,
         1080,
         3.0f,
         500,
         400,
         200,
         200,
         {467, 367, 533, 433},
         400,
         300},
        {"glass on a low screen",
         Window::Layout,
         640,
         150,
         2.0f,
         320,
         75,
         200,
         150,
         {270, 38, 370, 112},
         220,
         0},
        {"glass on a tiny screen", Window::Layout, 5, 3, 2.0f, 4, 1, 5, 3, {3, 1, 5, 2}, 0, 0},
        {"band", Strip::Layout, 1920, 1080, 2.0f, 123, 500, 1920, 200, {0, 450, 1920, 550}, 0, 400},
        {"band at top", Strip::Layout, 1920, 1080, 2.0f, 0, 30, 1920, 200, {0, 0, 1920, 100}, 0, 0},
        {"band at bottom",
         Strip::Layout,
         1920,
         1080,
         2.0f,
         0,
         1080,
         1920,
         200,
         {0, 980, 1920, 1080},
         0,
         880},
        {"band on a low screen",
         Strip::Layout,
         300,
         120,
         4.0f,
         0,
         100,
         300,
         120,
         {0, 85, 300, 115},
         0,
         0},
        {"vertical split, focus left",
         VertSplit::Layout,
         1920,
         1080,
         2.0f,
         959,
         540,
         960,
         1080,
         {719, 270, 1199, 810},
         960,
         0},
        {"vertical split, focus right",
         VertSplit::Layout,
         1920,
         1080,
         2.0f,
         960,
         540,
         960,
         1080,
         {720, 270, 1200, 810},
         0,
         0},
        {"vertical split at 4",
         VertSplit::Layout,
         1920,
         1080,
         4.0f,
         0,
         0,
         960,
         1080,
         {0, 0, 240, 270},
         960,
         0},
        {"vertical split, odd width",
         VertSplit::Layout,
         1921,
         1080,
         2.0f,
         100,
         540,
         960,
         1080,
         {0, 270, 480, 810},
         960,
         0},
        {"vertical split, one column",
         VertSplit::Layout,
         1,
         10,
         2.0f,
         0,
         5,
         0,
         10,
         {0, 0, 0, 5},
         0,
         0},
        {"horizontal split, focus top",
         HozSplit::Layout,
         1920,
         1080,
         2.0f,
         960,
         539,
         1920,
         540,
         {480, 404, 1440, 674},
         0,
         540},
        {"horizontal split, focus bottom",
         HozSplit::Layout,
         1920,
         1080,
         2.0f,
         960,
         540,
         1920,
         540,
         {480, 405, 1440, 675},
         0,
         0},
        {"horizontal split at 4",
         HozSplit::Layout,
         1920,
         1080,
         4.0f,
         1920,
         1080,
         1920,
         540,
         {1440, 946, 1920, 1080},
         0,
         0},
    };
    for (const ViewRow& row : kRows) {
        const ViewLayout layout =
            row.layout(row.width, row.height, row.zoom, row.focusX, row.focusY);
        EXPECT_EQ(layout.pictureWidth, row.pictureWidth) << row.what;
        EXPECT_EQ(layout.pictureHeight, row.pictureHeight) << row.what;
        // An empty picture shows nothing of its source, so the rectangle is left out of the check.
        // This is the case for the one column frame, whose half is 0 wide.
        if (row.pictureWidth > 0) {
            EXPECT_EQ(layout.source, row.source) << row.what;
        }
        EXPECT_EQ(layout.pictureX, row.pictureX) << row.what;
        EXPECT_EQ(layout.pictureY, row.pictureY) << row.what;
    }
}

// Pictures checked pixel by pixel against the unchanged frame.
class LensPictureTest : public ::testing::Test {
protected:
    LensPictureTest() : original(1920, 1080, 1920 * 4 + 32) {
        std::mt19937 random(5);
        original.Randomise(random);
    }
    void TearDown() override { Raster::SetBevelColours({0x00FFFFFF, 0x00A0A0A0}); }

    TestFrame original;
    LensSettings settings;
};

// The settings are left at their defaults, and the expected blocks rest on them: zoom 2, no tint
// and no smoothing.
TEST_F(LensPictureTest, FullscreenShowsEachSourcePixelAsATwoByTwoBlock) {
    struct Row {
        int focusX, focusY, left, top;
    };
    // A focus of 960,540 starts the 960 x 540 source at 480,270; one of 100,100 would start it at
    // -380,-170, so it is moved to 0,0.
    for (const Row row : {Row{960, 540, 480, 270}, Row{100, 100, 0, 0}}) {
        TestFrame frame(original);
        Fullscreen lens;
        lens.SetSettings(&settings);
        ASSERT_TRUE(lens.Render(frame.buffer, row.focusX, row.focusY));
        for (int y = 0; y < 1080; ++y) {
            for (int x = 0; x < 1920; ++x) {
                ASSERT_EQ(frame.Colour(x, y), original.Colour(row.left + x / 2, row.top + y / 2))
                    << x << "," << y;
            }
        }
    }
}

TEST_F(LensPictureTest, WindowGlassIsUntintedAndItsSurroundingsTakeTheBackgroundEffect) {
    settings.backgroundTint = Raster::kInvert;
    Raster::SetBevelColours(kBevel);
    TestFrame frame(original);
    Window lens;
    lens.SetSettings(&settings);
    ASSERT_TRUE(lens.Render(frame.buffer, 500, 400));
    for (int y = 250; y < 550; ++y) {
        for (int x = 350; x < 650; ++x) {
            const bool inGlass = x >= 400 && x < 600 && y >= 300 && y < 500;
            const bool edge = x == 400 || x == 599 || y == 300 || y == 499;
            if (!inGlass) {
                ASSERT_EQ(frame.Colour(x, y), original.Colour(x, y) ^ 0xFFFFFFu) << x << "," << y;
            } else if (!edge) {
                // The source starts at 450,350, since 200 / 2 is 100 and half of that lies before
                // the focus. Column 403 of the frame therefore shows column 451.
                ASSERT_EQ(frame.Colour(x, y),
                          original.Colour(450 + (x - 400) / 2, 350 + (y - 300) / 2))
                    << x << "," << y;
            }
        }
    }
    EXPECT_EQ(frame.Colour(450, 300), 0xFFFFFFu);
    EXPECT_EQ(frame.Colour(450, 499), 0xA00000u) << "shadow red in the pixel layout";
    EXPECT_EQ(frame.Colour(599, 450), 0xA00000u);
    EXPECT_EQ(frame.Colour(400, 499), 0xFFFFFFu) << "bottom-left corner is highlight";
}

TEST_F(LensPictureTest, GlassEffectOnlyChangesTheGlass) {
    settings.glassTint = Raster::kInvert;
    TestFrame frame(original);
    Window lens;
    lens.SetSettings(&settings);
    ASSERT_TRUE(lens.Render(frame.buffer, 500, 400));
    EXPECT_EQ(frame.Colour(399, 400), original.Colour(399, 400));
    EXPECT_EQ(frame.Colour(600, 400), original.Colour(600, 400));
    // Two pixels in from the corner lies past the one pixel bevel: 450 + 2 / 2 is 451, and 350 + 2
    // / 2 is 351.
    EXPECT_EQ(frame.Colour(402, 302), original.Colour(451, 351) ^ 0xFFFFFFu);
}

TEST_F(LensPictureTest, StripIgnoresTheFocusColumn) {
    TestFrame left(original);
    TestFrame right(original);
    // Two lenses, so that nothing kept from the first frame can make the second one match.
    Strip lensA;
    Strip lensB;
    lensA.SetSettings(&settings);
    lensB.SetSettings(&settings);
    ASSERT_TRUE(lensA.Render(left.buffer, 0, 500));
    ASSERT_TRUE(lensB.Render(right.buffer, 1919, 500));
    EXPECT_EQ(FirstDifference(left, right), -1);
    // Column c of the band shows column c of the screen, each row twice.
    for (int x = 1; x < 1919; x += 37) {
        // The band starts at row 400 and its source at 450. Row 401 shows 450 + 1 / 2, which is
        // 450, and row 598 shows 450 + 99, which is 549. Rows 400 and 599 and the outer columns
        // are skipped, as the bevel covers them.
        EXPECT_EQ(left.Colour(x, 401), original.Colour(x, 450));
        EXPECT_EQ(left.Colour(x, 598), original.Colour(x, 549));
    }
}

// The half that holds the focus point stays as it was; an odd last column
// stays unmagnified.
TEST_F(LensPictureTest, SplitLensesMagnifyTheOtherHalf) {
    struct Row {
        const char* what;
        Kind kind;
        std::uint16_t width;
        int focusX, focusY;
        int keptLeft, keptTop, keptRight, keptBottom;
    };
    static const Row kRows[] = {
        {"vertical, focus left", Kind::VertSplit, 1920, 959, 540, 0, 0, 960, 1080},
        {"vertical, focus right", Kind::VertSplit, 1920, 960, 540, 960, 0, 1920, 1080},
        {"vertical, odd width", Kind::VertSplit, 1921, 100, 540, 0, 0, 960, 1080},
        {"horizontal, focus top", Kind::HozSplit, 1920, 960, 539, 0, 0, 1920, 540},
        {"horizontal, focus bottom", Kind::HozSplit, 1920, 960, 540, 0, 540, 1920, 1080},
    };
    for (const Row& row : kRows) {
        // The pitch is that of the wider frame in each case, so the 1920 frames have one spare
        // pixel per line.
        TestFrame source(row.width, 1080, 1921 * 4);
        std::mt19937 random(11);
        source.Randomise(random);
        TestFrame frame(source);
        auto lens = CreateLens(row.kind);
        lens->SetSettings(&settings);
        ASSERT_TRUE(lens->Render(frame.buffer, row.focusX, row.focusY));
        long unchangedOutside = 0;
        for (int y = 0; y < 1080; ++y) {
            for (int x = 0; x < row.width; ++x) {
                const bool kept = x >= row.keptLeft && x < row.keptRight && y >= row.keptTop &&
                                  y < row.keptBottom;
                if (kept) {
                    ASSERT_EQ(frame.Colour(x, y), source.Colour(x, y))
                        << row.what << " " << x << "," << y;
                } else if (frame.Colour(x, y) == source.Colour(x, y)) {
                    // Chance matches are tolerated up to 20736, one in a hundred of 1920 x 1080.
                    // At width 1921 the unmagnified last column adds 1080 of its own and still
                    // fits.
                    ++unchangedOutside;
                }
            }
        }
        // With width 1921 the picture covers columns 960 to 1919, so column 1920 belongs to
        // neither half and is checked by one sample.
        if (row.width == 1921) {
            EXPECT_EQ(frame.Colour(1920, 7), source.Colour(1920, 7));
        }
        // Random pixels: a magnified pixel rarely equals the one it covers.
        EXPECT_LT(unchangedOutside, 1920 * 1080 / 100) << row.what;
    }
}

} // namespace
} // namespace Dededid::Lens
