// Once the lens's buffers exist and each pointer shape has been seen once,
// composing a frame allocates nothing: every heap allocation of this program
// is counted across repeated frames with moving pointers, changing report
// kinds, changing pointer shapes and every pointer colour.

#include "app/Frame.h"
#include "app/LensFactory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <iterator>

namespace Dededid {
namespace {

// A 12 x 20 arrow-like pointer: opaque left part, transparent right part.
Raster::PixelBufferPtr MakePointer() {
    Raster::PixelBufferPtr image = Raster::CreateBuffer();
    EXPECT_TRUE(Raster::Allocate(*image, 32, 12, 20, false));
    Raster::Fill(*image, 0xFF0000FFu);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 12 && x <= y / 2; ++x) {
            reinterpret_cast<std::uint32_t*>(image->bits + y * image->pitch)[x] = 0x00202020u;
        }
    }
    return image;
}

// Programs' own pointers: a 6 x 6 square with an inverting centre.
Raster::PixelBufferPtr CaptureOwn(CursorHandle handle, Point& hotspot) {
    Raster::PixelBufferPtr image = Raster::CreateBuffer();
    if (!image || !Raster::Allocate(*image, 32, 6, 6, false)) {
        return nullptr;
    }
    Raster::Fill(*image, 0x00000000u + std::uint32_t(handle));
    reinterpret_cast<std::uint32_t*>(image->bits + 2 * image->pitch)[2] = 0xFEFFFFFFu;
    hotspot = {3, 3};
    return image;
}

// Standard shapes 0x20 (the arrow's handle) and 0x21, two programs' own
// shapes, one that cannot be read (the arrow), a hidden pointer.
const PointerShape kShapes[] = {{true, 0x20},  {true, 0x21}, {true, 0x300}, {false, 0x21},
                                {true, 0x301}, {true, 0x21}, {true, 0},     {true, 0x300}};

class FrameAllocationTest : public ::testing::TestWithParam<int> {};

TEST_P(FrameAllocationTest, FramesAfterTheFirstAllocateNothing) {
    constexpr int kWidth = 640;
    constexpr int kHeight = 400;
    Raster::PixelBuffer screen{};
    ASSERT_TRUE(Raster::Allocate(screen, 32, kWidth, kHeight, true));
    Raster::Fill(screen, 0x00406080u);

    FrameState state;
    ASSERT_TRUE(SetPointerImage(state, MakePointer(), {1, 1}));
    ASSERT_TRUE(state.pointers.SetArrow(0x20, MakePointer(), {1, 1}));
    ASSERT_TRUE(state.pointers.AddStandard(0x21, MakePointer(), {5, 9}));
    state.pointers.SetCapture(&CaptureOwn);
    const FocusBounds bounds{0, 0, kWidth, kHeight};
    LensPtr lens = CreateLens(GetParam());
    ASSERT_NE(lens, nullptr);
    Lens::LensSettings settings;
    settings.zoom = 3.0f;
    lens->SetSettings(&settings);

    Pellomarck::CursorReport report{};
    report.kind = Pellomarck::Pointer;
    report.pointerX = 320;
    report.pointerY = 200;
    for (const PointerShape& shape : kShapes) {
        state.pointerShape = shape;
        ASSERT_TRUE(ComposeFrame(state, bounds, Raster::kNoEffect, &report, &screen, lens.get()));
    }

    static constexpr Raster::ColourEffect kColours[] = {Raster::kNoEffect, Raster::kInvert,
                                                        0x00FF0000u, 0x00000000u, 0x00FFFFFFu};
    const long before = ::Testing::AllocationCount();
    for (int i = 0; i < 30; ++i) {
        report.kind = i % 4;
        report.pointerX = (i * 97) % (kWidth + 60) - 30;
        report.pointerY = (i * 61) % (kHeight + 60) - 30;
        report.caretX = (i * 13) % kWidth;
        report.caretY = (i * 7) % kHeight;
        report.focusX = kWidth / 2;
        report.focusY = kHeight / 2;
        settings.glassTint = kColours[i % 5];
        settings.backgroundTint = kColours[(i / 5) % 5];
        state.pointerShape = kShapes[(i * 3) % std::size(kShapes)];
        EXPECT_TRUE(ComposeFrame(state, bounds, kColours[i % 5], &report, &screen, lens.get()));
    }
    EXPECT_EQ(::Testing::AllocationCount() - before, 0);

    // The counter does see allocations: a new zoom makes the lens resize.
    settings.zoom = 5.0f;
    const long beforeZoom = ::Testing::AllocationCount();
    ComposeFrame(state, bounds, Raster::kNoEffect, &report, &screen, lens.get());
    if (GetParam() != 5) { // the Null lens has no buffers
        EXPECT_GT(::Testing::AllocationCount() - beforeZoom, 0);
    }
    Raster::Release(screen);
}

INSTANTIATE_TEST_SUITE_P(EveryLensMode, FrameAllocationTest, ::testing::Range(0, 6));

} // namespace
} // namespace Dededid
