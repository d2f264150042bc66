#pragma once
// Reads the primary display through DXGI 1.2 Output Duplication on Direct3D 11:
// the system hands over a new desktop image only when something changed,
// with the rectangles that moved and changed, and leaves out windows excluded
// from capture. The capture keeps its own copy of the desktop up to date from
// those rectangles alone and lends each frame a working picture made from it.
// Windows 8 and later; Windows only.

#include "directx/ComPtr.h"
#include "directx/DesktopCopy.h"
#include "directx/DuplicationSystem.h"
#include "directx/FrameCapture.h"
#include "raster/PixelBuffer.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace Orvex::DirectX::Dxgi {

// What the frames brought since the capture was made; for diagnostics.
struct DuplicationCounts {
    unsigned frames = 0;      // frames acquired
    unsigned pointerOnly = 0; // of them, pointer updates without a new desktop image
    unsigned fullCopies = 0;
    unsigned otherFormats = 0; // desktop images left out: not 32-bit BGRA
    unsigned moves = 0;        // moved rectangles the frames reported
    unsigned regions = 0;      // changed rectangles the frames reported
    unsigned timeouts = 0;
    unsigned failures = 0; // failed acquires, updates and rebuilds
};

// Use from the render thread:
//   DuplicationCapture capture(SystemDuplicationEntries());
//   if (!capture.Create()) { ... take another capture ... }
//   per frame: CaptureLease lease = capture.Acquire();   // never blocks
//     if (lease && (lease.DesktopChanged() || ...)) draw into lease.Picture()
// A lost duplication, a removed device or a refusal by the system is
// recovered on later frames; until then frames get the last picture, unchanged.
class DuplicationCapture : public FrameCapture {
public:
    explicit DuplicationCapture(DuplicationSystem system);
    ~DuplicationCapture() override;

    // Releases what exists, finds an adapter with the primary output (the
    // one whose desktop starts at 0, 0), makes a device on it and duplicates
    // the output. Where the duplication answers DXGI_ERROR_UNSUPPORTED (on a
    // laptop with two graphics adapters, the one that does not drive the
    // display), every other attached output at 0, 0 of every adapter is
    // tried, from build 17134 in the order of least power. False when a step
    // fails (no DXGI 1.2, every output refused the duplication).
    bool Create() override;
    // Takes the next frame without waiting. A lease whose desktop did not
    // change lends the last picture (nothing new, a pointer-only update, a
    // capture waiting to be rebuilt); empty before the first picture.
    CaptureLease Acquire() override;
    unsigned PollMilliseconds() const override { return kPollMilliseconds; }
    const DuplicationCounts& Counts() const { return counts; }

    // A duplication the system refused or lost is rebuilt at the next frame
    // rather than when the retry interval has passed.
    void RequestRetry() override { retryRequested.store(true); }
    // DuplicateOutput refused with one of the codes after which its
    // documentation tells the program to try again (a desktop switch, a
    // mode change, another program ending its duplication).
    bool MakesItselfLater() const override { return refusedForNow; }

    static constexpr unsigned kPollMilliseconds = 33;
    // How long a capture whose rebuilding failed waits before it tries again.
    static constexpr DWORD kRetryMilliseconds = 2000;

private:
    enum class Missing { Nothing, Duplication, Device };

    Raster::PixelBuffer* LeasePicture() override;
    Raster::PixelBuffer* LeaseDesktop() override;
    void EndLease() override;

    // The steps of building, each answering the system's result. Build
    // keeps the device when it is still there and the duplication alone is
    // to be made; refused tells whether the result is DuplicateOutput's.
    HRESULT Build(bool keepDevice, bool& refused);
    HRESULT BuildOnEachOutput(bool& refused);
    HRESULT BuildDevice(IDXGIAdapter1* candidate, IDXGIOutput* primary);
    HRESULT BuildDuplication();
    // Brings the copy up to date from the acquired frame.
    HRESULT Update(const DXGI_OUTDUPL_FRAME_INFO& info, IDXGIResource* resource, bool& changed);
    // Reads the moved and changed rectangles; false when they do not fit
    // the buffer (which is then grown for the next frame) or the surface.
    HRESULT ReadRegions(UINT totalSize, bool& fit);
    bool Grow(UINT bytes);
    HRESULT EnsureStaging(const D3D11_TEXTURE2D_DESC& desc);
    // Drops what a failed call made useless and says when to rebuild.
    void Fail(HRESULT result, bool rebuilding);
    bool RebuildDue();
    void ReleaseFrame();
    void ReleaseDevice();
    CaptureLease Unchanged();

    DuplicationSystem system;
    ComPtr<IDXGIAdapter1> adapter;
    ComPtr<IDXGIOutput1> output;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<IDXGIOutputDuplication> duplication;
    ComPtr<ID3D11Texture2D> staging;
    UINT stagingWidth = 0;
    UINT stagingHeight = 0;
    SurfaceRotation rotation = SurfaceRotation::None;
    bool frameHeld = false;
    bool fullCopyDue = true;

    DesktopCopy copy;
    Raster::PixelBufferPtr picture;
    // The frame's rectangles as the system writes them, and in the copy's
    // terms; sized at the first frame from its report (a page at least) and
    // grown, doubling, only when a report does not fit.
    std::unique_ptr<std::uint8_t[]> metadata;
    UINT metadataSize = 0;
    std::unique_ptr<SurfaceMove[]> moves;
    std::unique_ptr<Raster::Rect[]> regions;
    std::size_t moveCount = 0;
    std::size_t regionCount = 0;

    Missing missing = Missing::Device;
    // A rebuild after a loss is tried at the next frame; after a failed
    // rebuild only once asked to or when the retry interval has passed.
    bool waitForRetry = false;
    bool refusedForNow = false; // the last Create's failure, see MakesItselfLater
    DWORD failedAt = 0;
    std::atomic<bool> retryRequested{false};
    DuplicationCounts counts;
};

} // namespace Orvex::DirectX::Dxgi
