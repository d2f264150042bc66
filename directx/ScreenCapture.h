#pragma once
// Reads the picture the display adapter shows into a locked Direct3D 9 surface
// and lends it to the render thread as a PixelBuffer.

#include "directx/ComPtr.h"
#include "directx/Direct3DBase.h"
#include "directx/FrameCapture.h"
#include "raster/PixelBuffer.h"

namespace Orvex::DirectX::Direct3D {

// Use from start-up and the render thread:
//   ScreenCapture capture;                 // application's thread
//   if (!capture.Create(0)) { ... "Unable to create capture interface!" ... }
//   per frame on the render thread:
//     Raster::PixelBuffer* frame = capture.Capture();  // null: skip this frame
//     ... draw into *frame in place, present it ...
//     capture.Unlock();                    // always, whether or not Capture succeeded
// or through FrameCapture, where a lease stands for Capture ... Unlock:
//     CaptureLease lease = capture.Acquire();   // empty: skip this frame
//     Raster::PixelBuffer* frame = lease.Picture();
class ScreenCapture : public Direct3DBase, public FrameCapture {
public:
    ScreenCapture();
    ~ScreenCapture() override;

    // FrameCapture. Create() builds on the default adapter. Every lease reads
    // the front buffer anew, so each one counts as a changed desktop; its
    // picture is the locked surface.
    bool Create() override { return Create(0); }
    CaptureLease Acquire() override;
    unsigned PollMilliseconds() const override { return kPollMilliseconds; }
    static constexpr unsigned kPollMilliseconds = 100;

    // Releases what exists, reads the adapter's display mode and makes a
    // device on the desktop window and a scratch surface of the display's
    // size. False when the shared interface is missing or a step fails.
    bool Create(UINT adapterIndex);

    // Copies the adapter's front buffer into the surface and locks it. The
    // record stays owned by this object and is the same from frame to frame
    // while the display size holds; its bits are valid until Unlock. 32 bits
    // per pixel, borrowed, rows the pitch the lock reports apart. Null before
    // a successful Create or when the lock fails (or reports a pitch the
    // record cannot describe).
    Raster::PixelBuffer* Capture();

    // Unlocks the surface; harmless when it is not locked or missing.
    void Unlock();

private:
    Raster::PixelBuffer* LeasePicture() override { return buffer.get(); }
    void EndLease() override { Unlock(); }

    ComPtr<IDirect3DDevice9> device;
    ComPtr<IDirect3DSurface9> surface;
    D3DDISPLAYMODE displayMode{};
    Raster::PixelBufferPtr buffer;
    UINT adapter = 0;
};

} // namespace Orvex::DirectX::Direct3D
