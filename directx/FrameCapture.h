#pragma once
// What the render thread reads the screen with: the Direct3D 9 front-buffer
// read (Direct3D::ScreenCapture) or Output Duplication
// (Dxgi::DuplicationCapture). A frame's picture is lent as a lease whose end
// gives the frame back, because a duplicated frame may be released only after
// it was acquired, while the Direct3D 9 surface is unlocked every frame.
// Portable header: no Windows types.

#include "raster/PixelBuffer.h"

#include <memory>

namespace Orvex::DirectX {

class FrameCapture;

// One frame's picture, lent by a capture until the lease ends. Move-only; its
// end (destructor or End()) gives the frame back to the capture.
class CaptureLease {
public:
    CaptureLease() = default; // empty: nothing captured
    // current false: the picture is the one kept from before the capture
    // lost the desktop (lost, refused, waiting to be made again).
    CaptureLease(FrameCapture& capture, bool desktopChanged, bool current = true);
    // A lease whose change the capture tells at the first ask
    // (FrameCapture::LeaseChangedWithin).
    enum class ComparedWhenAsked { Yes };
    CaptureLease(FrameCapture& capture, ComparedWhenAsked);
    CaptureLease(CaptureLease&& other) noexcept;
    CaptureLease& operator=(CaptureLease&& other) noexcept;
    CaptureLease(const CaptureLease&) = delete;
    CaptureLease& operator=(const CaptureLease&) = delete;
    ~CaptureLease();

    // A frame was captured.
    explicit operator bool() const { return capture != nullptr; }
    // True when the desktop image differs from the one of the previous lease.
    // The Direct3D 9 capture compares what it read with what it kept, at
    // the first ask of the lease, and every later ask has that answer.
    bool DesktopChanged() { return ChangedWithin(nullptr, 0, 0); }
    // The same where a frame reads only region of a picture of width by
    // height: a capture that compares, compares only there if its picture
    // has that size (all of it otherwise). A change elsewhere may go untold,
    // so only a frame whose picture is made from region alone asks this.
    bool DesktopChangedWithin(const Raster::Rect& region, std::uint16_t width,
                              std::uint16_t height) {
        return ChangedWithin(&region, width, height);
    }
    // True until the first ask of a lease whose capture compares then; the
    // others know their answer when they are made.
    bool ComparesWhenAsked() const { return comparesWhenAsked; }
    // True when the picture follows the desktop now; false for a picture
    // kept from before a loss, which is shown only for a short while.
    bool Current() const { return current; }
    // The frame's working picture (32 bits, the whole primary display) that
    // the pointer and the lens draw into. The capture brings it up to date on
    // the first call of a lease, so a frame that draws nothing copies
    // nothing. Null when the lease is empty or the picture cannot be made.
    Raster::PixelBuffer* Picture();
    // The desktop as the capture keeps it (32 bits, the whole primary
    // display), for a frame that draws from it into a picture of its own
    // and leaves it as it found it before the lease ends, so no working
    // picture is copied. Null when the lease is empty or the capture keeps
    // no such picture (the Direct3D 9 capture).
    Raster::PixelBuffer* Desktop();
    // Gives the frame back; the lease is empty afterwards. Harmless when empty.
    void End();

private:
    bool ChangedWithin(const Raster::Rect* region, std::uint16_t width, std::uint16_t height);

    FrameCapture* capture = nullptr;
    Raster::PixelBuffer* picture = nullptr;
    bool pictureAsked = false;
    bool desktopChanged = false;
    bool comparesWhenAsked = false;
    bool current = false;
};

class FrameCapture {
public:
    FrameCapture() = default;
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;
    virtual ~FrameCapture() = default;

    // (Re)builds the capture for the current primary display; false when it
    // cannot be built. May be called again (display change).
    virtual bool Create() = 0;
    // Takes the next frame; an empty lease when there is none. Never blocks.
    // At most one lease lives at a time.
    virtual CaptureLease Acquire() = 0;
    // How long the render thread may wait for input news before it captures
    // again.
    virtual unsigned PollMilliseconds() const = 0;
    // Asks a capture that the system refused or took away to try again at
    // its next frame instead of after its own retry interval: for a desktop
    // switch or a display change. Any thread; nothing for captures that
    // never wait.
    virtual void RequestRetry() {}
    // After a failed Create: true when the system refused the capture only
    // for now (another desktop, a mode it cannot duplicate, too many
    // duplicating programs) and the capture makes itself on a later frame.
    virtual bool MakesItselfLater() const { return false; }

protected:
    friend class CaptureLease;
    // Picture()'s work, called at most once per lease.
    virtual Raster::PixelBuffer* LeasePicture() = 0;
    // Desktop()'s work.
    virtual Raster::PixelBuffer* LeaseDesktop() { return nullptr; }
    // The first DesktopChanged or DesktopChangedWithin of a lease made with
    // ComparedWhenAsked; region null: the whole picture.
    virtual bool LeaseChangedWithin(const Raster::Rect* /*region*/, std::uint16_t /*width*/,
                                    std::uint16_t /*height*/) {
        return true;
    }
    // Gives the leased frame back, once per lease.
    virtual void EndLease() = 0;
};

using FrameCapturePtr = std::unique_ptr<FrameCapture>;

} // namespace Orvex::DirectX
