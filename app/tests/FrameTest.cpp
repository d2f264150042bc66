/*
 * Checks how a frame is put together: the focus is taken from a cursor report, the lens draws
 * around it and the pointer is laid on top. The first fixture composes in place on a plain screen
 * with a lens that paints nothing, so whatever differs from the fill is the pointer's. The later
 * tests draw from a source into a target and compare the result, byte by byte, with the picture
 * made in place by real lenses. FrameState carries the focus and the pointer pictures from one
 * frame to the next, so the order of frames within a test matters.
 */
#include "app/Frame.h"

#include "lens/Fullscreen.h"
#include "lens/Null.h"
#include "lens/Window.h"
#include "raster/ColourEffect.h"
#include "raster/CursorBits.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace Dededid {
namespace {

using Pellomarck::CursorReport;

// Notes how it was called and leaves the frame untouched, which lets the tests tell the pointer's
// pixels from the lens's work. It returns true because the tests take a frame as drawn when
// ComposeFrame answers true.
class RecordingLens : public Lens::_Base {
public:
    bool Render(Raster::PixelBuffer& frame, int focusX, int focusY) override {
        ++calls;
        lastFrame = &frame;
        lastX = focusX;
        lastY = focusY;
        return true;
    }
    const wchar_t* Name() const override { return L"Recording"; }
    bool ShowsBackground() const override { return true; }

    int calls = 0;
    Raster::PixelBuffer* lastFrame = nullptr;
    // The focus bounds in these tests start at 0, so no clamped focus can be mistaken for this
    // value.
    int lastX = -1;
    int lastY = -1;
};

// Differs from each colour of the test pointer, so a drawn pixel cannot hide in the background.
constexpr std::uint32_t kScreenColour = 0x00336699u;
constexpr int kScreenW = 64;
constexpr int kScreenH = 48;

// Works for 32-bit buffers only and checks no bounds. The pitch counts bytes while x counts
// pixels: with a pitch of 256, pixel (3, 2) starts at byte 2 * 256 + 3 * 4 = 524. Copying the
// bytes avoids any demand on alignment.
std::uint32_t PixelAt(const Raster::PixelBuffer& buffer, int x, int y) {
    std::uint32_t value;
    std::memcpy(&value, buffer.bits + y * buffer.pitch + x * 4, 4);
    return value;
}

void SetPixel(Raster::PixelBuffer& buffer, int x, int y, std::uint32_t value) {
    std::memcpy(buffer.bits + y * buffer.pitch + x * 4, &value, 4);
}

// A 3 x 3 pointer: a transparent centre column, coloured pixels elsewhere.
Raster::PixelBufferPtr MakePointer() {
    Raster::PixelBufferPtr image = Raster::CreateBuffer();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(Raster::Allocate(*image, 32, 3, 3, false));
    const std::uint32_t colours[3] = {0x00102030u, 0x00F0E0D0u, 0x00808080u};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The centre column carries a colour of its own under its top byte, so drawing it by
            // mistake would change the screen visibly. That leaves six of the nine pixels to be
            // drawn.
            SetPixel(*image, x, y, x == 1 ? 0xFF0000FFu : colours[y]);
        }
    }
    return image;
}

class ComposeFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Raster::Allocate(screen, 32, kScreenW, kScreenH, true));
        Raster::Fill(screen, kScreenColour);
        state.focusPoint = {10, 12};
        // The hot spot is the middle pixel, so the image starts one pixel left of and above the
        // reported position.
        ASSERT_TRUE(SetPointerImage(state, MakePointer(), {1, 1}));
    }
    void TearDown() override { Raster::Release(screen); }

    // A null useLens stands for the recording lens, so a frame without any lens has to be tested
    // by calling ComposeFrame directly.
    bool Compose(const CursorReport* report, Raster::ColourEffect colour = Raster::kNoEffect,
                 Lens::_Base* useLens = nullptr, bool withFrame = true) {
        return ComposeFrame(state, bounds, colour, report, withFrame ? &screen : nullptr,
                            useLens != nullptr ? useLens : &lens);
    }

    // The pointer as it should appear at (x, y) minus the hot spot, given the
    // colour effect; transparent pixels must show the screen colour.
    void ExpectPointerAt(int x, int y, Raster::ColourEffect colour) {
        Raster::PixelBufferPtr expected = MakePointer();
        // The expected colours come from a fresh pointer recoloured once with the same function.
        // This checks that a frame applies the effect exactly once to the original colours, not
        // the colour arithmetic itself.
        Raster::ApplyColourEffect(*expected, colour);
        for (int py = 0; py < 3; ++py) {
            for (int px = 0; px < 3; ++px) {
                // Undoes the hot spot: for a pointer at (20, 30) the image covers columns 19 to 21
                // and rows 29 to 31.
                const int sx = x - 1 + px;
                const int sy = y - 1 + py;
                // PixelAt checks no bounds, so the clipped part of the pointer must be skipped
                // here.
                if (sx < 0 || sy < 0 || sx >= kScreenW || sy >= kScreenH) {
                    continue;
                }
                // The top byte is masked off on both sides, since only the visible colour is
                // compared.
                const std::uint32_t want =
                    px == 1 ? kScreenColour : PixelAt(*expected, px, py) & 0x00FFFFFFu;
                EXPECT_EQ(PixelAt(screen, sx, sy) & 0x00FFFFFFu, want)
                    << "pixel " << px << "," << py << " at " << sx << "," << sy;
            }
        }
    }

    // Compares all 32 bits, so a pixel whose top byte alone changed counts too. It is only
    // meaningful after the screen was filled with kScreenColour.
    int CountChangedPixels() const {
        int changed = 0;
        for (int y = 0; y < kScreenH; ++y) {
            for (int x = 0; x < kScreenW; ++x) {
                changed += PixelAt(screen, x, y) != kScreenColour;
            }
        }
        return changed;
    }

    Raster::PixelBuffer screen{};
    FrameState state;
    FocusBounds bounds{0, 0, kScreenW, kScreenH};
    RecordingLens lens;
};

// The caret lies far outside the 64 x 48 screen and the focus window at (7, 9), so each kind leads
// to a different focus and a mix-up of the sources shows.
CursorReport Report(std::int32_t kind, std::int32_t px, std::int32_t py) {
    CursorReport report{};
    report.kind = kind;
    report.pointerX = px;
    report.pointerY = py;
    report.caretX = 300;
    report.caretY = 200;
    report.focusX = 7;
    report.focusY = 9;
    return report;
}

TEST_F(ComposeFrameTest, PointerReportClampsFocusButDrawsAtRealPosition) {
    const CursorReport report = Report(Pellomarck::Pointer, kScreenW + 40, -3);
    ASSERT_TRUE(Compose(&report));
    // The far edge of the bounds is inclusive: 104 is clamped to 64, not 63.
    EXPECT_EQ(state.focusPoint.x, kScreenW);
    EXPECT_EQ(state.focusPoint.y, 0);
    EXPECT_EQ(lens.calls, 1);
    EXPECT_EQ(lens.lastFrame, &screen);
    EXPECT_EQ(lens.lastX, kScreenW);
    EXPECT_EQ(lens.lastY, 0);
    // Entirely outside the frame: Composite clips it all away.
    EXPECT_EQ(CountChangedPixels(), 0);

    const CursorReport inside = Report(Pellomarck::Pointer, 20, 30);
    ASSERT_TRUE(Compose(&inside));
    EXPECT_EQ(state.focusPoint.x, 20);
    EXPECT_EQ(state.focusPoint.y, 30);
    ExpectPointerAt(20, 30, Raster::kNoEffect);
    // Nine pixels less the three of the transparent column.
    EXPECT_EQ(CountChangedPixels(), 6);
}

TEST_F(ComposeFrameTest, PartlyOutsidePointerIsClipped) {
    // The image covers columns -1 to 1 and rows 47 to 49. Row 47 has columns 0 and 1 on the
    // screen, but column 0 gets the transparent pixel, so a single pixel changes.
    const CursorReport report = Report(Pellomarck::Pointer, 0, kScreenH);
    ASSERT_TRUE(Compose(&report));
    ExpectPointerAt(0, kScreenH, Raster::kNoEffect);
    EXPECT_EQ(CountChangedPixels(), 1); // only the top right pixel lies inside
}

TEST_F(ComposeFrameTest, FocusFollowsTheReportKind) {
    struct Case {
        std::int32_t kind;
        Point focus;
    };
    // The rows build on each other through state: None and the unknown kind 17 must keep the focus
    // the row before left. The caret at (300, 200) is clamped to (64, 48).
    const Case cases[] = {
        {Pellomarck::None, {10, 12}},      {Pellomarck::Caret, {kScreenW, kScreenH}},
        {Pellomarck::FocusWindow, {7, 9}}, {Pellomarck::None, {7, 9}},
        {Pellomarck::Pointer, {5, 6}},     {17, {5, 6}},
    };
    for (const Case& c : cases) {
        // The lens does not repaint the background, so the previous row's pointer has to be
        // cleared by hand.
        Raster::Fill(screen, kScreenColour);
        const CursorReport report = Report(c.kind, 5, 6);
        ASSERT_TRUE(Compose(&report));
        EXPECT_EQ(state.focusPoint.x, c.focus.x) << "kind " << c.kind;
        EXPECT_EQ(state.focusPoint.y, c.focus.y) << "kind " << c.kind;
        EXPECT_EQ(lens.lastX, c.focus.x);
        EXPECT_EQ(lens.lastY, c.focus.y);
        // The arrow stays at the last pointer position whatever the kind.
        ExpectPointerAt(5, 6, Raster::kNoEffect);
    }
}

TEST_F(ComposeFrameTest, CaretInsideTheScreenIsNotClamped) {
    // Wider than the frame itself: the clamp goes by the bounds handed in, not by the size of the
    // buffer.
    bounds = {0, 0, 640, 480};
    const CursorReport report = Report(Pellomarck::Caret, 4, 4);
    ASSERT_TRUE(Compose(&report));
    EXPECT_EQ(state.focusPoint.x, 300);
    EXPECT_EQ(state.focusPoint.y, 200);
    ExpectPointerAt(4, 4, Raster::kNoEffect);
}

TEST_F(ComposeFrameTest, PointerColoursNeverAccumulate) {
    // Two effects return later in the other order, each after different ones, so a remnant of an
    // earlier colour would show against the freshly computed expectation.
    const Raster::ColourEffect effects[] = {0xFF000000u, 0xFFFFFFFFu, 0x00FF0000u,
                                            0x00000000u, 0xFFFFFFFFu, 0xFF000000u};
    const CursorReport report = Report(Pellomarck::Pointer, 30, 20);
    for (Raster::ColourEffect effect : effects) {
        Raster::Fill(screen, kScreenColour);
        ASSERT_TRUE(Compose(&report, effect));
        ExpectPointerAt(30, 20, effect);
    }
    // The pristine copy is never touched.
    Raster::PixelBufferPtr pristine = MakePointer();
    EXPECT_EQ(
        std::memcmp(state.pointers.Arrow().pointerSource->bits, pristine->bits, pristine->size), 0);
}

TEST_F(ComposeFrameTest, NoFrameOrNoLensDrawsNothing) {
    const CursorReport report = Report(Pellomarck::Pointer, 30, 20);
    // Called directly because Compose would replace the null lens with the fixture's own.
    EXPECT_FALSE(ComposeFrame(state, bounds, Raster::kInvert, &report, &screen, nullptr));
    EXPECT_FALSE(ComposeFrame(state, bounds, Raster::kInvert, &report, nullptr, &lens));
    EXPECT_EQ(lens.calls, 0);
    // The report asked for (30, 20), yet a frame that is not drawn must not move the focus either.
    EXPECT_EQ(state.focusPoint.x, 10);
    EXPECT_EQ(state.focusPoint.y, 12);
    EXPECT_EQ(CountChangedPixels(), 0);
    // The working image was restored, not recoloured.
    const PointerPicture& arrow = state.pointers.Arrow();
    EXPECT_EQ(
        std::memcmp(arrow.pointerImage->bits, arrow.pointerSource->bits, arrow.pointerSource->size),
        0);
}

// Without a report there is no position for the pointer, so none is drawn, while the lens gets the
// focus kept in state.
TEST_F(ComposeFrameTest, WithoutReportTheLensStillRendersAtTheOldFocus) {
    ASSERT_TRUE(Compose(nullptr));
    EXPECT_EQ(lens.calls, 1);
    EXPECT_EQ(lens.lastX, 10);
    EXPECT_EQ(lens.lastY, 12);
    EXPECT_EQ(CountChangedPixels(), 0);
}

TEST_F(ComposeFrameTest, WithoutPointerImagesTheScreenHasNoPointer) {
    // A null image is answered with false and also drops the arrow set in SetUp, so no outdated
    // pointer stays behind. Composing still succeeds afterwards.
    EXPECT_FALSE(SetPointerImage(state, nullptr, {2, 3}));
    EXPECT_FALSE(state.pointers.Arrow().pointerImage);
    EXPECT_FALSE(state.pointers.Arrow().pointerSource);
    const CursorReport report = Report(Pellomarck::Pointer, 30, 20);
    ASSERT_TRUE(Compose(&report, Raster::kInvert));
    EXPECT_EQ(lens.calls, 1);
    EXPECT_EQ(state.focusPoint.x, 30);
    EXPECT_EQ(CountChangedPixels(), 0);
}

TEST_F(ComposeFrameTest, ExtremePositionsDoNotOverflow) {
    const CursorReport report = Report(Pellomarck::Pointer, INT32_MIN, INT32_MAX);
    // The hot spot pushes both coordinates out of the 32-bit range: the image would start at
    // INT32_MIN - 5 and INT32_MAX + 5, so the subtraction needs a wider type or a check
    // beforehand.
    ASSERT_TRUE(SetPointerImage(state, MakePointer(), {5, -5}));
    ASSERT_TRUE(Compose(&report));
    EXPECT_EQ(state.focusPoint.x, 0);
    EXPECT_EQ(state.focusPoint.y, kScreenH);
    EXPECT_EQ(CountChangedPixels(), 0);
}

// The frame's shape picks the picture: a standard shape draws its own image
// with its own hot spot, a hidden pointer draws none while the lens still runs.
TEST_F(ComposeFrameTest, TheShapeOfTheFrameChoosesThePicture) {
    Raster::PixelBufferPtr beam = Raster::CreateBuffer();
    ASSERT_TRUE(Raster::Allocate(*beam, 32, 1, 3, false));
    Raster::Fill(*beam, 0x00ABCDEFu);
    // The picture is handed over together with its hot spot on the lowest of three rows, so at
    // (30, 20) it covers rows 18 to 20 of column 30.
    ASSERT_TRUE(state.pointers.AddStandard(0x20, std::move(beam), {0, 2}));
    const CursorReport report = Report(Pellomarck::Pointer, 30, 20);

    state.pointerShape = {true, 0x20};
    ASSERT_TRUE(Compose(&report));
    for (int y = 18; y <= 20; ++y) {
        EXPECT_EQ(PixelAt(screen, 30, y) & 0x00FFFFFFu, 0x00ABCDEFu) << y;
    }
    EXPECT_EQ(CountChangedPixels(), 3);

    Raster::Fill(screen, kScreenColour);
    // Same handle as before: the showing flag alone has to suppress the drawing.
    state.pointerShape = {false, 0x20};
    ASSERT_TRUE(Compose(&report));
    EXPECT_EQ(CountChangedPixels(), 0);
    EXPECT_EQ(lens.calls, 2);

    // Any shape that cannot be read falls back to the arrow.
    state.pointerShape = {true, 0x77};
    // No refill is needed first, because the hidden pointer left the screen blank.
    ASSERT_TRUE(Compose(&report));
    ExpectPointerAt(30, 20, Raster::kNoEffect);
}

// A monochrome pointer decoded from its two mask planes, 4 x 2: row 0 holds
// black, white, transparent and inverting pixels, row 1 only inverting ones
// (the monochrome I-beam is drawn mostly with these).
TEST_F(ComposeFrameTest, InvertingPixelsShowTheInverseOfTheFrameUnderThem) {
    const std::uint8_t planes[4 * 4] = {
        0x30, 0, 0, 0, 0xF0, 0, 0, 0, // AND rows
        0x50, 0, 0, 0, 0xF0, 0, 0, 0, // XOR rows
    };
    // Gives neighbouring pixels different colours, so an inverse taken from the wrong place shows.
    // For example (5, 2) is 0x00404050 and its inverse 0x00BFBFAF.
    auto frameAt = [](int x, int y) {
        return std::uint32_t(x * 0x10) | std::uint32_t(y * 0x20) << 8 | 0x00400000u;
    };
    auto inverse = [&](int x, int y) { return frameAt(x, y) ^ 0x00FFFFFFu; };
    const CursorReport report = Report(Pellomarck::Pointer, 3, 2); // image at (2, 2)
    struct Case {
        Raster::ColourEffect colour;
        std::uint32_t black, white;
        bool tintInverse;
    };
    const Case cases[] = {
        {Raster::kNoEffect, 0x00000000u, 0x00FFFFFFu, false},
        // Inverted: black and white swap, inverting pixels still show the
        // inverse rather than the screen's own pixels.
        {Raster::kInvert, 0x00FFFFFFu, 0x00000000u, false},
        {0x00FF0000u, 0x00000000u, 0x00FF0000u, true}, // red: the inverse washed red
    };
    for (const Case& c : cases) {
        // The height counts both planes: four mask rows make a picture two rows high.
        const Raster::BitmapBits mask{planes, 4, 4, 1};
        ASSERT_TRUE(SetPointerImage(state, Raster::DecodeCursor(mask, nullptr), {1, 0}));
        for (int y = 0; y < kScreenH; ++y) {
            for (int x = 0; x < kScreenW; ++x) {
                SetPixel(screen, x, y, frameAt(x, y));
            }
        }
        ASSERT_TRUE(Compose(&report, c.colour));
        // Computes the expected colour by tinting a single pixel. The buffer wraps the by-value
        // parameter, so Tint changes that copy in place and it can be read back afterwards.
        auto washed = [&](std::uint32_t pixel) {
            if (!c.tintInverse) {
                return pixel;
            }
            Raster::PixelBuffer one{};
            Raster::Wrap(one, 1, 1, &pixel, 0);
            Raster::Tint(one, c.colour);
            return pixel & 0x00FFFFFFu;
        };
        // Laid out as the image appears on the screen, from (2, 2) to (5, 3). The transparent
        // pixel at (4, 2) expects the frame's own colour, untouched by the effect.
        const std::uint32_t want[2][4] = {
            {c.black, c.white, frameAt(4, 2), washed(inverse(5, 2))},
            {washed(inverse(2, 3)), washed(inverse(3, 3)), washed(inverse(4, 3)),
             washed(inverse(5, 3))},
        };
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(PixelAt(screen, 2 + x, 2 + y) & 0x00FFFFFFu, want[y][x])
                    << x << "," << y << " colour " << std::hex << c.colour;
            }
        }
        // The direct neighbours to the left and right of the image must stay as they were, top
        // byte included.
        EXPECT_EQ(PixelAt(screen, 1, 2), frameAt(1, 2));
        EXPECT_EQ(PixelAt(screen, 6, 3), frameAt(6, 3));
    }
    // Frames never change the pristine image: its inverting pixels stay marked.
    std::uint32_t pristine;
    // Byte 12 is the fourth pixel of row 0, the inverting one.
    std::memcpy(&pristine, state.pointers.Arrow().pointerSource->bits + 12, 4);
    EXPECT_EQ(pristine, Raster::kCursorInverting);
}

// Drawn from a source into a target, a frame is the picture ComposeFrame
// makes in place, pointers with inverting pixels, colours and clipping
// included, and the source holds the desktop's pixels again afterwards.
TEST(ComposeFrameIntoTest, DrawsComposeFramesPictureAndPutsTheSourceBack) {
    constexpr std::uint16_t kWidth = 96;
    constexpr std::uint16_t kHeight = 64;
    // A pointer with opaque, transparent and inverting pixels, 8 x 8: eight
    // AND rows, then eight XOR rows, each padded to four bytes.
    std::uint8_t planes[16 * 4] = {};
    for (int row = 0; row < 16; ++row) {
        // Eight pixels fill one byte, so only the first byte of each padded row is set. The two
        // halves of the AND plane differ while the XOR rows are all alike, which yields the
        // different kinds of pixels.
        planes[row * 4] = row < 4 ? 0x0F : row < 8 ? 0xF0 : 0x3C;
    }
    const Raster::BitmapBits mask{planes, 8, 16, 1};
    struct Row {
        const char* where;
        std::int32_t x, y;
        bool withReport;
    };
    // With the hot spot at (2, 1), the bottom right row puts the image at columns 91 to 98 and
    // rows 62 to 69, of which 91 to 95 and 62 to 63 are inside. The row without a report comes
    // last and uses the focus left by the one before, clamped to (0, 64).
    const Row rows[] = {
        {"inside", 40, 30, true},
        {"clipped at the top left", 1, 2, true},
        {"clipped at the bottom right", kWidth - 3, kHeight - 1, true},
        {"outside", kWidth + 20, -30, true},
        {"far outside", INT32_MIN, INT32_MAX, true},
        {"without a report", 40, 30, false},
    };
    const Raster::ColourEffect colours[] = {Raster::kNoEffect, Raster::kInvert, 0x00FF0000u};
    // A fixed seed gives the same desktop on each run, so a failure can be repeated.
    std::mt19937 random(21);
    Raster::PixelBuffer desktop{};
    Raster::PixelBuffer target{};
    Raster::PixelBuffer expected{};
    ASSERT_TRUE(Raster::Allocate(desktop, 32, kWidth, kHeight, true));
    ASSERT_TRUE(Raster::Allocate(target, 32, kWidth, kHeight, true));
    ASSERT_TRUE(Raster::Allocate(expected, 32, kWidth, kHeight, true));
    for (std::uint32_t i = 0; i < desktop.size; ++i) {
        desktop.bits[i] = static_cast<std::uint8_t>(random());
    }
    std::vector<std::unique_ptr<Lens::_Base>> lenses;
    lenses.push_back(std::make_unique<Lens::Fullscreen>());
    lenses.push_back(std::make_unique<Lens::Window>());
    lenses.push_back(std::make_unique<Lens::Null>());
    Lens::LensSettings settings;
    settings.backgroundTint = 0x0000FF00u;
    // Kept to prove that the source is put back after each frame. The next round copies desktop
    // again, so a leftover pointer would spoil the expected picture as well.
    const std::vector<std::uint8_t> desktopBefore(desktop.bits, desktop.bits + desktop.size);
    // One state for every frame, as the render thread keeps it.
    FrameState into;
    // A state of its own, so neither way of drawing can lean on the focus or the recoloured
    // pointer of the other. Both see the same reports in the same order, which keeps their focus
    // points comparable.
    FrameState inPlace;
    ASSERT_TRUE(SetPointerImage(into, Raster::DecodeCursor(mask, nullptr), {2, 1}));
    ASSERT_TRUE(SetPointerImage(inPlace, Raster::DecodeCursor(mask, nullptr), {2, 1}));
    const FocusBounds bounds{0, 0, kWidth, kHeight};
    for (const auto& lens : lenses) {
        lens->SetSettings(&settings);
        for (const Row& row : rows) {
            for (const Raster::ColourEffect colour : colours) {
                SCOPED_TRACE(::testing::Message() << row.where << ", colour " << std::hex << colour
                                                  << ", " << lens->Name());
                const CursorReport report = Report(Pellomarck::Pointer, row.x, row.y);
                const CursorReport* given = row.withReport ? &report : nullptr;
                ASSERT_TRUE(Raster::Copy(desktop, expected));
                ASSERT_TRUE(ComposeFrame(inPlace, bounds, colour, given, &expected, lens.get()));
                // Drawn past the caches (a swept desktop) or not, alike.
                for (const std::uint8_t swept : {0, 1}) {
                    // Wipes the previous picture. Otherwise the second pass would find the right
                    // pixels already there and succeed without drawing.
                    Raster::Fill(target, 0x00ABCDEFu);
                    // Set anew for each frame, because ComposeFrameInto clears it.
                    desktop.sweptCaches = swept;
                    ASSERT_TRUE(
                        ComposeFrameInto(into, bounds, colour, given, desktop, target, lens.get()));
                    EXPECT_EQ(std::memcmp(target.bits, expected.bits, target.size), 0);
                    EXPECT_TRUE(
                        std::equal(desktopBefore.begin(), desktopBefore.end(), desktop.bits));
                    EXPECT_EQ(into.focusPoint.x, inPlace.focusPoint.x);
                    EXPECT_EQ(into.focusPoint.y, inPlace.focusPoint.y);
                }
            }
        }
    }
    // A target of another size is refused, and the source still put back.
    Raster::PixelBuffer small{};
    // Half as wide as the desktop, 48 instead of 96 pixels, with the height unchanged, so a
    // difference in width alone must be refused.
    ASSERT_TRUE(Raster::Allocate(small, 32, kWidth / 2, kHeight, true));
    const CursorReport report = Report(Pellomarck::Pointer, 40, 30);
    EXPECT_FALSE(ComposeFrameInto(into, bounds, Raster::kNoEffect, &report, desktop, small,
                                  lenses[0].get()));
    EXPECT_TRUE(std::equal(desktopBefore.begin(), desktopBefore.end(), desktop.bits));
    EXPECT_FALSE(
        ComposeFrameInto(into, bounds, Raster::kNoEffect, &report, desktop, target, nullptr));
    // These buffers were allocated by hand and are not freed by going out of scope.
    for (Raster::PixelBuffer* buffer : {&desktop, &target, &expected, &small}) {
        Raster::Release(*buffer);
    }
}

// The lens writes the target past the caches for the first frame drawn
// from a desktop its update swept, and only then; the target keeps its own
// hint afterwards.
TEST(ComposeFrameIntoTest, AsksForStoresPastTheCachesAfterASweptDesktop) {
    // Looks at the hint from inside the render call. ComposeFrameInto restores the target's own
    // value before it returns, so the caller could not see what the lens was given.
    class HintLens : public RecordingLens {
    public:
        bool RenderInto(const Raster::PixelBuffer&, Raster::PixelBuffer& target, int,
                        int) override {
            hints.push_back(target.storesPastCaches);
            return true;
        }
        std::vector<std::uint8_t> hints;
    };
    Raster::PixelBuffer desktop{};
    Raster::PixelBuffer target{};
    ASSERT_TRUE(Raster::Allocate(desktop, 32, 8, 8, true));
    ASSERT_TRUE(Raster::Allocate(target, 32, 8, 8, true));
    FrameState state;
    HintLens lens;
    const FocusBounds bounds{0, 0, 8, 8};
    const CursorReport report = Report(Pellomarck::Pointer, 3, 3);
    // Set once for two frames: the first uses it up, so the second must be drawn without the hint.
    desktop.sweptCaches = 1;
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(
            ComposeFrameInto(state, bounds, Raster::kNoEffect, &report, desktop, target, &lens));
        EXPECT_EQ(desktop.sweptCaches, 0);
        EXPECT_EQ(target.storesPastCaches, 0);
    }
    target.storesPastCaches = 1; // kept when the desktop was not swept
    ASSERT_TRUE(
        ComposeFrameInto(state, bounds, Raster::kNoEffect, &report, desktop, target, &lens));
    EXPECT_EQ(target.storesPastCaches, 1);
    // The third entry is 0 although the target's own hint was 1: the desktop's state decides
    // during the render, and the target's value returns afterwards.
    EXPECT_EQ(lens.hints, (std::vector<std::uint8_t>{1, 0, 0}));
    Raster::Release(desktop);
    Raster::Release(target);
}

} // namespace
} // namespace Dededid
