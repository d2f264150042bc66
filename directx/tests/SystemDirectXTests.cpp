// The capture and the overlay against the system's own Direct3D 9 and
// DirectDraw 7. Under Wine these calls succeed but read a black screen and
// show nothing on the X display, so only the calls and the record's shape are
// checked here; what is captured and shown is checked against the doubles.
#include "directx/ScreenCapture.h"
#include "directx/ScreenOverlay.h"

#include <gtest/gtest.h>

namespace {

using Orvex::DirectX::Direct3D::ScreenCapture;
using Orvex::DirectX::DirectDraw::ScreenOverlay;

TEST(SystemDirectX, CaptureReturnsARecordOfTheDisplaysSize) {
    ScreenCapture capture;
    ASSERT_NE(Orvex::DirectX::Direct3D::Direct3DBase::Interface(), nullptr);
    ASSERT_TRUE(capture.Create(0));
    for (int frame = 0; frame < 2; ++frame) {
        Raster::PixelBuffer* buffer = capture.Capture();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->width, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(buffer->height, GetSystemMetrics(SM_CYSCREEN));
        EXPECT_EQ(buffer->bitsPerPixel, 32);
        EXPECT_GE(buffer->pitch, 4 * buffer->width);
        EXPECT_TRUE(buffer->borrowed);
        ASSERT_NE(buffer->bits, nullptr);
        // The whole last row is readable.
        volatile std::uint8_t last =
            buffer->bits[(buffer->height - 1) * buffer->pitch + 4 * buffer->width - 1];
        (void)last;
        capture.Unlock();
    }
}

TEST(SystemDirectX, OverlayIsCreatedShownAndPresentsACapturedFrame) {
    ScreenOverlay overlay;
    ASSERT_NE(Orvex::DirectX::DirectDraw::DirectDrawBase::Interface(), nullptr);
    ASSERT_TRUE(overlay.Create());
    EXPECT_EQ(overlay.Width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(overlay.Height(), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(overlay.Show());

    ScreenCapture capture;
    ASSERT_TRUE(capture.Create(0));
    Raster::PixelBuffer* frame = capture.Capture();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(overlay.Present(frame));
    capture.Unlock();
    EXPECT_TRUE(overlay.Present(nullptr));
}

} // namespace
