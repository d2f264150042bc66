#pragma once
// What the render thread presents its frames to: the hardware overlay
// (DirectDraw::ScreenOverlay) or, where there is none, the capture-excluded
// window (WindowOutput). Portable header: no Windows types.

#include "raster/PixelBuffer.h"

namespace Orvex::DirectX {

// Draws a frame into a picture it is lent (FrameOutput::PresentDrawn).
class FrameDraw {
public:
    // False when nothing was drawn.
    virtual bool Draw(Raster::PixelBuffer& target) = 0;

protected:
    FrameDraw() = default;
    FrameDraw(const FrameDraw&) = default;
    FrameDraw& operator=(const FrameDraw&) = default;
    ~FrameDraw() = default;
};

class FrameOutput {
public:
    FrameOutput() = default;
    FrameOutput(const FrameOutput&) = delete;
    FrameOutput& operator=(const FrameOutput&) = delete;
    virtual ~FrameOutput() = default;

    // Builds the output the size of the screen, not yet visible. May be called
    // again: it releases what exists first. False when it cannot be built.
    virtual bool Create() = 0;
    // Puts the output in front of everything; the first call also presents the
    // uniformly blue fallback frame. False when placing it failed.
    virtual bool Show() = 0;
    // Writes a frame of exactly the output's size (24 or 32 bits per pixel)
    // and makes it visible; no frame means the blue fallback frame. False when
    // the frame was dropped (wrong size or format, output not created, the
    // display taken by another program, a failed system call); the caller
    // carries on with its next frame. Render thread only, once the output is
    // shown.
    virtual bool Present(const Raster::PixelBuffer* frame) = 0;
    // True when the output keeps a picture of its own (32 bits, its size)
    // that PresentDrawn lends.
    virtual bool LendsPicture() const { return false; }
    // Lets draw write the frame straight into the output's own picture, so
    // no frame of the caller's is copied, and makes it visible as Present
    // does. False when the output lends no picture, draw answered false
    // (what draw wrote may show at the next repaint) or Present would have
    // dropped the frame. Render thread only, once the output is shown.
    virtual bool PresentDrawn(FrameDraw& /*draw*/) { return false; }
    // Waits until the frame of the last Present that returned true is on the
    // display. True when the wait ended at the display's refresh that shows
    // it; false when the output cannot tell, returning without waiting (also
    // when the frame was shown before the call). Render thread only.
    virtual bool AwaitShown() { return false; }
    // Takes the output off the screen while there is no picture to show, so
    // the desktop and its own pointer are seen; the next Present puts it
    // back. Nothing for outputs that cannot be taken off.
    virtual void Hide() {}
};

} // namespace Orvex::DirectX
