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
    // the front buffer anew; its picture is the locked surface, and it counts
    // as a changed desktop only when the read differs from the copy the
    // capture keeps of what it read (frames draw into the surface), so an
    // unchanged desktop lets frames rest. The two are compared when the
    // lease is first asked, only within the region asked about, so a frame
    // whose picture is made from part of the desktop reads only that part
    // of the copy; the copy is made whole before a frame may draw.
    bool Create() override { return Create(0); }
    CaptureLease Acquire() override;
    unsigned PollMilliseconds() const override { return kPollMilliseconds; }
    static constexpr unsigned kPollMilliseconds = 100;

    // Releases what exists, reads the adapter's display mode and makes a
    // device on the desktop window (an Ex device where the shared interface
    // is IDirect3D9Ex) and a scratch surface of the display's size. False
    // when the shared interface is missing or a step fails.
    bool Create(UINT adapterIndex);

    // Copies the adapter's front buffer into the surface and locks it; a
    // failed read puts the last picture handed out back instead. The
    // record stays owned by this object and is the same from frame to frame
    // while the display size holds; its bits are valid until Unlock. 32 bits
    // per pixel, borrowed, rows the pitch the lock reports apart. Null before
    // a successful Create or when the lock fails (or reports a pitch the
    // record cannot describe), and while the device is lost.
    //
    // A lost device's reads may still answer success while writing nothing,
    // so the device is asked (TestCooperativeLevel) before a read at most
    // every kCheckMilliseconds and after every failed read. Lost: no read
    // and no picture until it can be reset. Not reset: reset, or made anew
    // (also after the display mode changed meanwhile); a device that cannot
    // be made yet is tried again at the same pace. A device made on another
    // thread is made anew on the calling one at its first check: only its
    // own thread may ask it.
    Raster::PixelBuffer* Capture();
    static constexpr DWORD kCheckMilliseconds = 250;

    // Replaces the clock of those checks (GetTickCount unless replaced) and
    // returns the previous one. The program never calls this.
    using TickCountFunction = DWORD(WINAPI*)();
    static TickCountFunction SetTickCountFunction(TickCountFunction tickCount);

    // Unlocks the surface; harmless when it is not locked or missing.
    void Unlock();

    // Whether the last Capture's picture differs from the one before (always
    // true for the first, and where the copy could not be allocated).
    bool DesktopChanged() const { return desktopChanged; }

private:
    Raster::PixelBuffer* LeasePicture() override;
    bool LeaseChangedWithin(const Raster::Rect* region, std::uint16_t width,
                            std::uint16_t height) override;
    void EndLease() override { Unlock(); }
    // Reads and locks the surface; false when there is no picture.
    bool Read();
    // After a read: a new picture waits to be compared; after a failed one
    // the surface gets the last picture back if a frame drew into it.
    void KeepPicture(bool read);
    // Compares the picture with the copy within region (null: all of it),
    // once per read, bringing the copy up to date there; answers whether
    // they differed.
    bool CompareWithin(const Raster::Rect* region);
    // Brings the rest of the copy up to date, so it holds the whole read.
    void KeepWhole();
    // Compares the picture with the mirror within part (mirrored), bringing
    // the mirror and the copy up to date there; answers whether they differed.
    bool CompareMirrored(const Raster::Rect& part);
    // Makes the mirror hold the copy within part, when part is small enough;
    // otherwise there is no mirror.
    void Mirror(const Raster::Rect& part);

    bool MakeDevice(IDirect3D9* direct3D);
    // Whether this frame may read: asks the device when a check is due.
    bool ReadAllowed();
    // Answers the device's state; false while nothing can be read.
    bool Cooperative();
    bool Remake(bool resettable);

    ComPtr<IDirect3DDevice9> device;
    ComPtr<IDirect3DSurface9> surface;
    D3DDISPLAYMODE displayMode{};
    D3DPRESENT_PARAMETERS parameters{};
    Raster::PixelBufferPtr buffer;
    // The copy of what was read: compact rows, owned.
    Raster::PixelBuffer lastPicture{};
    bool lastPictureKept = false;
    // Where the copy holds the last read (elsewhere an older one).
    Raster::Rect kept{0, 0, 0, 0};
    // The copy within mirrored, in compact rows of that part: a frame at rest
    // that asks about the part it asked about before compares the read with
    // one unbroken run of memory instead of rows spread over the copy, which
    // takes fewer pages and lets the processor fetch ahead across rows. At
    // most a quarter of the screen (a lens that zooms by two or more), in
    // memory allocated once at the first mirror; none while mirrored is empty.
    Raster::PixelBuffer mirrorMemory{};
    Raster::PixelBuffer mirror{};
    Raster::Rect mirrored{0, 0, 0, 0};
    Raster::Rect lastAsked{0, 0, 0, 0}; // the part the last comparison was asked about
    bool comparePending = false;        // the read is not compared yet
    bool surfaceDrawn = false;          // a frame may have drawn into the surface since the read
    bool desktopChanged = true;
    UINT adapter = 0;
    bool lost = false;     // TestCooperativeLevel answered D3DERR_DEVICELOST
    bool remaking = false; // the device went and is made anew when due
    bool checked = false;  // asked once at least
    DWORD checkedAt = 0;
    DWORD madeOnThread = 0; // the thread whose Create made the device
};

} // namespace Orvex::DirectX::Direct3D
