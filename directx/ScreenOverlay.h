#pragma once
// Shows frames on a DirectDraw 7 hardware overlay laid over the whole primary
// surface; the desktop underneath keeps working.

#include "directx/ComPtr.h"
#include "directx/DirectDrawBase.h"
#include "directx/FrameOutput.h"

#include <cstdint>

namespace Orvex::DirectX::DirectDraw {

// Row of the overlay format table the overlay was created with, in the order
// the formats are tried.
enum OverlayFormat : std::int32_t {
    Rgb32 = 0,  // 32-bit RGB: frames are copied row by row
    Rgb565 = 1, // 16-bit 5-6-5
    Rgb555 = 2, // 16-bit 5-5-5
    Uyvy = 3,   // packed 4:2:2 "UYVY"
    Yuy2 = 4,   // packed 4:2:2 "YUY2"
};
inline constexpr int overlayFormatCount = 5;

// The pixel format description of a row of the table.
DDPIXELFORMAT OverlayPixelFormat(int formatIndex);

// Use at start-up (application's thread, before the render thread runs):
//   ScreenOverlay overlay;
//   if (!overlay.Create()) { ... "Unable to create overlay interface!" ... }
//   overlay.Show();                     // puts the blue fallback frame up once
// then per frame on the render thread: overlay.Present(frame);  (result may be ignored)
class ScreenOverlay : public DirectDrawBase, public FrameOutput {
public:
    ScreenOverlay();
    ~ScreenOverlay() override;

    // Releases the surfaces, then makes the primary surface (and reads its
    // size) and an overlay flipping chain of that size in the first format of
    // the table the hardware accepts. Also called by Present when lost
    // surfaces cannot be restored.
    bool Create() override;
    // Positions the overlay over the whole primary surface, shows it and brings
    // it to the front; the first call presents the fallback frame.
    bool Show() override;
    // Writes the frame (or, for none, the blue fallback frame) into the back
    // buffer in the overlay's format and flips it visible. Refuses frames of
    // another size than the primary surface and frames neither 24 nor 32 bits
    // per pixel, without touching any surface. Restores lost surfaces first,
    // or makes them anew when they cannot be restored (again with every frame
    // until that succeeds); returns false while another program holds
    // exclusive mode.
    bool Present(const Raster::PixelBuffer* frame) override;
    // Waits for vertical blanks until the last flip is done; true when it
    // was still pending at the call (so the wait ended at the blank that
    // showed it), false at once when it was done already or the flip status
    // cannot be read.
    bool AwaitShown() override;
    // Takes the overlay off the screen (DDOVER_HIDE); the next frame that
    // is presented shows it again. Render thread.
    void Hide() override;

    // The row of the format table in use (meaningful after a successful Create).
    std::int32_t FormatIndex() const { return formatIndex; }
    std::int32_t Width() const { return width; }
    std::int32_t Height() const { return height; }

private:
    void ReleaseSurfaces();
    bool CreatePrimary();
    bool CreateOverlaySurface();
    bool WriteFrame(const Raster::PixelBuffer& frame, const DDSURFACEDESC2& locked) const;
    bool FitsSurface(const Raster::PixelBuffer* frame) const;

    ComPtr<IDirectDrawSurface7> primarySurface;
    ComPtr<IDirectDrawSurface7> overlaySurface;
    ComPtr<IDirectDrawSurface7> backBuffer;
    bool lost = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool shown = false;
    bool hidden = false;  // by Hide, until the next presented frame
    bool flipped = false; // by the last Present, until AwaitShown
    std::int32_t formatIndex = 0;
};

} // namespace Orvex::DirectX::DirectDraw
