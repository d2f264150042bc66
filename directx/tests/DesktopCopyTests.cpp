// The desktop copy against small surfaces: each rotation of a 3 x 2 surface
// spelled out, and runs of moves (overlapping ones included) and changed
// regions that must leave the copy equal to a full copy of the last surface.
#include "directx/DesktopCopy.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Orvex::DirectX::DesktopCopy;
using Orvex::DirectX::SurfaceImage;
using Orvex::DirectX::SurfaceMove;
using Orvex::DirectX::SurfaceRotation;

// A 32-bit surface whose rows are padded, as mapped textures often are.
struct Surface {
    int width, height;
    // Declared ahead of bytes because members are initialised in this order and the buffer's size
    // depends on it.
    std::uint32_t pitch;
    std::vector<std::uint8_t> bytes;

    // A 3 x 2 surface gets rows of 24 bytes, 12 of pixels and 12 of padding, so 48 bytes in all.
    // Pixels and padding alike start as 0xEE, so padding taken for a pixel would come out as
    // 0xEEEEEEEE and fail a comparison.
    Surface(int w, int h) : width(w), height(h), pitch(4 * w + 12), bytes(pitch * h, 0xEE) {}
    std::uint32_t At(int x, int y) const {
        std::uint32_t value;
        std::memcpy(&value, &bytes[y * pitch + 4 * x], 4);
        return value;
    }
    void Set(int x, int y, std::uint32_t value) {
        std::memcpy(&bytes[y * pitch + 4 * x], &value, 4);
    }
    // Points into bytes without copying them, so the image is usable only while this surface
    // lives.
    SurfaceImage Image() const { return {bytes.data(), pitch}; }
    // What the system does for a move: the destination shows what lay at
    // the source before.
    void Apply(const SurfaceMove& move) {
        const Raster::Rect& to = move.destination;
        // The whole source is read before anything is written, since the two rectangles may
        // overlap. Moving "a b" one to the right within "a b c" must give "a a b"; writing pixel
        // by pixel from the left would give "a a a".
        std::vector<std::uint32_t> moved;
        for (int y = 0; y < to.bottom - to.top; ++y) {
            for (int x = 0; x < to.right - to.left; ++x) {
                moved.push_back(At(move.sourceX + x, move.sourceY + y));
            }
        }
        std::size_t i = 0;
        for (int y = to.top; y < to.bottom; ++y) {
            for (int x = to.left; x < to.right; ++x) {
                Set(x, y, moved[i++]);
            }
        }
    }
};

// Steps through the rows by the picture's own pitch and leaves out whatever follows the last pixel
// of a row, so two pictures compare equal by size of list and pixel values, not by padding.
std::vector<std::uint32_t> Pixels(const Raster::PixelBuffer& picture) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint32_t value;
            std::memcpy(&value, picture.bits + y * picture.pitch + 4 * x, 4);
            pixels.push_back(value);
        }
    }
    return pixels;
}

const char* Name(SurfaceRotation rotation) {
    // Indexed by the enumerator's value, so the order here has to follow that of SurfaceRotation.
    // The names also become test name suffixes, which googletest wants unique and free of spaces
    // and punctuation.
    const char* names[] = {"None", "Quarter", "Half", "ThreeQuarters"};
    return names[static_cast<int>(rotation)];
}

// The surface            a b c
//                        d e f
// turned so that the desktop stands upright.
struct TurnCase {
    SurfaceRotation rotation;
    // The size of the upright picture, not of the surface: the 3 x 2 surface becomes 2 x 3 for the
    // quarter and three-quarter turns.
    int width, height;
    // The picture's pixels row by row. For Quarter, "daebfc" at width 2 reads da / eb / fc, the
    // surface turned clockwise; for ThreeQuarters, "cfbead" reads cf / be / ad, turned the other
    // way.
    const char* upright;
};

class Turns : public testing::TestWithParam<TurnCase> {};

INSTANTIATE_TEST_SUITE_P(EachRotation, Turns,
                         testing::Values(TurnCase{SurfaceRotation::None, 3, 2, "abcdef"},
                                         TurnCase{SurfaceRotation::Quarter, 2, 3, "daebfc"},
                                         TurnCase{SurfaceRotation::Half, 3, 2, "fedcba"},
                                         TurnCase{SurfaceRotation::ThreeQuarters, 2, 3, "cfbead"}),
                         [](const auto& info) { return std::string(Name(info.param.rotation)); });

TEST_P(Turns, FullCopyAndRegionsStandTheDesktopUpright) {
    const TurnCase& turn = GetParam();
    Surface surface(3, 2);
    // Lays the letters out row by row: i = 4 goes to column 1, row 1, as 'e'.
    for (int i = 0; i < 6; ++i) {
        surface.Set(i % 3, i / 3, 'a' + i);
    }
    std::vector<std::uint32_t> expected;
    for (const char* c = turn.upright; *c != 0; ++c) {
        expected.push_back(std::uint32_t(*c));
    }

    DesktopCopy whole;
    ASSERT_TRUE(whole.Reset(3, 2, turn.rotation));
    EXPECT_EQ(whole.Picture().width, turn.width);
    EXPECT_EQ(whole.Picture().height, turn.height);
    EXPECT_TRUE(whole.CopyAll(surface.Image()));
    EXPECT_EQ(Pixels(whole.Picture()), expected);
    // The second copy finds the same pixels already in place, so it reports no change.
    EXPECT_FALSE(whole.CopyAll(surface.Image()));

    // The same picture from one-pixel and one-row regions.
    DesktopCopy pieces;
    ASSERT_TRUE(pieces.Reset(3, 2, turn.rotation));
    // Given in the surface's coordinates, before any turn, with right and bottom exclusive. They
    // tile the surface as a, bc and def, so together they must give the full picture.
    const Raster::Rect regions[] = {{0, 0, 1, 1}, {1, 0, 3, 1}, {0, 1, 3, 2}};
    EXPECT_TRUE(pieces.CopyRegions(surface.Image(), regions, 3));
    EXPECT_EQ(Pixels(pieces.Picture()), expected);
}

class Runs : public testing::TestWithParam<SurfaceRotation> {};

INSTANTIATE_TEST_SUITE_P(EachRotation, Runs,
                         testing::Values(SurfaceRotation::None, SurfaceRotation::Quarter,
                                         SurfaceRotation::Half, SurfaceRotation::ThreeQuarters),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST_P(Runs, MovesThenRegionsEqualAFullCopyOfTheLastSurface) {
    constexpr int w = 23, h = 17;
    // The fixed seed gives the same sequence on each run, so a failure at some step can be
    // repeated.
    std::mt19937 random(7);
    // Yields 0 to n - 1 and needs n above zero. The callers keep to that: for example, left is at
    // most w - 1, so w - left is at least 1.
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    Surface surface(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            surface.Set(x, y, random());
        }
    }
    DesktopCopy copy;
    ASSERT_TRUE(copy.Reset(w, h, GetParam()));
    copy.CopyAll(surface.Image());

    for (int step = 0; step < 40; ++step) {
        std::vector<SurfaceMove> moves;
        for (int n = below(3); n > 0; --n) {
            // Sizes run from 1 to one short of the surface, so a move has room to shift in both
            // directions.
            const int mw = 1 + below(w - 1), mh = 1 + below(h - 1);
            const int sx = below(w - mw + 1), sy = below(h - mh + 1);
            // Half of the moves are short scrolls onto themselves.
            const int dx = step % 2 ? below(w - mw + 1) : std::clamp(sx + below(5) - 2, 0, w - mw);
            // Even steps shift by -2 to 2 and clamp to the surface. With mh = 15 and sy = 2, a
            // shift of 2 would give 4 and is held at 2, the last top edge that fits.
            const int dy = step % 2 ? below(h - mh + 1) : std::clamp(sy + below(5) - 2, 0, h - mh);
            moves.push_back({sx, sy, {dx, dy, dx + mw, dy + mh}});
            // Applied at once, so the next move reads a surface that already holds this one. The
            // copy has to carry out the list in the same order.
            surface.Apply(moves.back());
        }
        std::vector<Raster::Rect> regions;
        for (int n = below(4); n > 0; --n) {
            const int left = below(w), top = below(h);
            const Raster::Rect region{left, top, left + 1 + below(w - left),
                                      top + 1 + below(h - top)};
            for (int y = region.top; y < region.bottom; ++y) {
                for (int x = region.left; x < region.right; ++x) {
                    // Painted after all the moves, so the surface now holds the final state. Where
                    // regions overlap, the later paint is what both copy.
                    surface.Set(x, y, random());
                }
            }
            regions.push_back(region);
        }
        ASSERT_TRUE(copy.Fits(moves.data(), moves.size(), regions.data(), regions.size()));
        // Moves come first because they shift pixels the copy already holds. Copying the regions
        // first would let the moves drag new pixels away or cover them with old ones.
        copy.Move(moves.data(), moves.size());
        copy.CopyRegions(surface.Image(), regions.data(), regions.size());

        // Built afresh at each step, so it owes nothing to earlier moves or regions.
        DesktopCopy reference;
        ASSERT_TRUE(reference.Reset(w, h, GetParam()));
        reference.CopyAll(surface.Image());
        ASSERT_EQ(Pixels(copy.Picture()), Pixels(reference.Picture())) << "step " << step;
    }
}

TEST(DesktopCopy, ChangeIsReportedOnlyWhenBytesDiffer) {
    Surface surface(8, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Columns 0 to 3 share one colour, so moves within them change nothing; the rest hold
            // distinct values from 4 to 47, so a shift there shows.
            surface.Set(x, y, x < 4 ? 0x111111 : std::uint32_t(y * 8 + x));
        }
    }
    DesktopCopy copy;
    ASSERT_TRUE(copy.Reset(8, 6, SurfaceRotation::None));
    EXPECT_TRUE(copy.CopyAll(surface.Image()));

    const Raster::Rect region{1, 1, 7, 5};
    EXPECT_FALSE(copy.CopyRegions(surface.Image(), &region, 1)); // repainted alike
    const SurfaceMove sameColour{0, 0, {2, 1, 4, 6}};            // inside the flat half
    EXPECT_FALSE(copy.Move(&sameColour, 1));
    // Column 4 lands on column 3, so (3, 0) changes from 0x111111 to 4. Only the copy moves; the
    // surface stays as it was.
    const SurfaceMove sideways{4, 0, {3, 0, 7, 2}};
    EXPECT_TRUE(copy.Move(&sideways, 1));

    surface.Set(6, 4, 0xABCDEF);
    // Neither the move nor the new pixel touched this corner, so it still matches although the
    // surface has changed at (6, 4).
    const Raster::Rect elsewhere{0, 0, 2, 2};
    EXPECT_FALSE(copy.CopyRegions(surface.Image(), &elsewhere, 1));
    EXPECT_TRUE(copy.CopyRegions(surface.Image(), &region, 1));
}

// An update that went over the whole area marks the picture, whatever it
// found; a smaller one leaves the mark as it was, for a frame to clear.
TEST(DesktopCopy, MarksThePictureSweptByAnUpdateOverItsWholeArea) {
    const Surface surface(8, 6);
    struct Case {
        const char* update;
        std::vector<Raster::Rect> regions;
        std::vector<SurfaceMove> moves;
        bool marks;
    };
    // The surface has 48 pixels. The halves cover 24 + 24 and the scroll 40 + 8, while the short
    // cases stop at 40.
    const Case cases[] = {
        {"whole region", {{0, 0, 8, 6}}, {}, true},
        {"two halves", {{0, 0, 8, 3}, {0, 3, 8, 6}}, {}, true},
        {"a row short", {{0, 0, 8, 5}}, {}, false},
        {"outside, so not copied", {{0, 0, 9, 6}}, {}, false},
        {"whole move", {}, {{0, 0, {0, 0, 8, 6}}}, true},
        {"move a row short", {}, {{0, 1, {0, 0, 8, 5}}}, false},
        {"a scroll: the move and the row it uncovers",
         {{0, 5, 8, 6}},
         {{0, 1, {0, 0, 8, 5}}},
         true},
    };
    for (const Case& c : cases) {
        // A new copy for each case, since a mark left by one would carry over into the next.
        DesktopCopy copy;
        ASSERT_TRUE(copy.Reset(8, 6, SurfaceRotation::Quarter));
        EXPECT_FALSE(copy.Picture().sweptCaches);
        copy.Update(surface.Image(), c.moves.data(), c.moves.size(), c.regions.data(),
                    c.regions.size());
        EXPECT_EQ(copy.Picture().sweptCaches != 0, c.marks) << c.update;
    }
    DesktopCopy copy;
    ASSERT_TRUE(copy.Reset(8, 6, SurfaceRotation::None));
    const SurfaceMove scroll{0, 1, {0, 0, 8, 5}};
    const Raster::Rect uncovered{0, 5, 8, 6};
    // The same scroll marks the picture when given to one Update; split in two, neither part
    // covers the whole area, and coverage does not add up between calls.
    copy.Move(&scroll, 1); // the scroll's two parts as two updates
    copy.CopyRegions(surface.Image(), &uncovered, 1);
    EXPECT_FALSE(copy.Picture().sweptCaches);
    copy.CopyAll(surface.Image());
    copy.CopyRegions(surface.Image(), &uncovered, 1);
    EXPECT_TRUE(copy.Picture().sweptCaches);
}

TEST(DesktopCopy, ReportsOutsideTheSurfaceDoNotFit) {
    DesktopCopy copy;
    const Raster::Rect inside{0, 0, 8, 6};
    EXPECT_FALSE(copy.Fits(nullptr, 0, &inside, 1)); // nothing to update yet
    // Rectangles are checked against the 8 x 6 surface, not the turned 6 x 8 picture, so the first
    // case fits.
    ASSERT_TRUE(copy.Reset(8, 6, SurfaceRotation::Quarter));
    struct Case {
        Raster::Rect region;
        SurfaceMove move;
        bool fits;
    };
    // Each case that must fail has one bad rectangle beside a valid partner, so the refusal can
    // come only from that one.
    const Case cases[] = {
        {{0, 0, 8, 6}, {0, 0, {0, 0, 8, 6}}, true},
        {{3, 3, 3, 3}, {7, 5, {0, 0, 1, 1}}, true},   // empty region, corner move
        {{0, 0, 9, 6}, {0, 0, {0, 0, 1, 1}}, false},  // region a pixel too wide
        {{-1, 0, 2, 2}, {0, 0, {0, 0, 1, 1}}, false}, // region left of the surface
        {{2, 2, 1, 3}, {0, 0, {0, 0, 1, 1}}, false},  // region turned inside out
        {{0, 0, 1, 1}, {5, 0, {0, 0, 4, 2}}, false},  // move source runs off the right
        {{0, 0, 1, 1}, {0, 0, {0, 5, 2, 7}}, false},  // move destination runs off the bottom
        {{0, 0, 1, 1}, {0, -1, {0, 0, 2, 2}}, false}, // move source above the surface
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copy.Fits(&c.move, 1, &c.region, 1), c.fits)
            << c.region.left << "," << c.region.top << "," << c.region.right << ","
            << c.region.bottom << " move from " << c.move.sourceX << "," << c.move.sourceY;
    }
}

TEST(DesktopCopy, ResetKeepsThePixelsOnlyForTheSameSurface) {
    Surface surface(4, 3);
    for (int i = 0; i < 12; ++i) {
        surface.Set(i % 4, i / 4, 0x100 + i);
    }
    DesktopCopy copy;
    ASSERT_TRUE(copy.Reset(4, 3, SurfaceRotation::None));
    copy.CopyAll(surface.Image());
    // The same address after the second Reset shows that the buffer was kept, and the copy that
    // then reports no change shows that its pixels were too.
    const std::uint8_t* bits = copy.Picture().bits;
    ASSERT_TRUE(copy.Reset(4, 3, SurfaceRotation::None));
    EXPECT_EQ(copy.Picture().bits, bits);
    EXPECT_FALSE(copy.CopyAll(surface.Image()));

    // The size is the same, but another rotation places pixels elsewhere, so the old ones are
    // cleared to zero and the next full copy reports a change.
    ASSERT_TRUE(copy.Reset(4, 3, SurfaceRotation::Half));
    EXPECT_EQ(Pixels(copy.Picture()), std::vector<std::uint32_t>(12, 0));
    EXPECT_TRUE(copy.Picture().opaque);
    EXPECT_TRUE(copy.CopyAll(surface.Image()));

    EXPECT_FALSE(copy.Reset(20000, 3, SurfaceRotation::None)); // a row the record cannot hold
    // A refused Reset leaves the copy empty instead of keeping the earlier picture, and copying
    // into it reports no change.
    EXPECT_TRUE(copy.Empty());
    EXPECT_FALSE(copy.CopyAll(surface.Image()));
}

} // namespace
