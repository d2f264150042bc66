#pragma once
// The output for systems without hardware overlays: a full-screen window in
// front of everything that takes no input and no activation and is left out of
// screen capture, so the next capture still shows the desktop.

#include "directx/FrameOutput.h"

#include <cstdint>
#include <windows.h>

namespace Orvex::DirectX {

// SetWindowDisplayAffinity's signature.
using DisplayAffinityFunction = BOOL(WINAPI*)(HWND window, DWORD affinity);

// Not every winuser.h defines it (Windows 10 version 2004 and later).
inline constexpr DWORD excludeFromCapture = 0x00000011; // WDA_EXCLUDEFROMCAPTURE

// Same use as DirectDraw::ScreenOverlay: Create and Show on the thread that
// runs the message loop (the window belongs to it), Present on the render
// thread, destruction on the creating thread after the render thread stopped.
class WindowOutput : public FrameOutput {
public:
    WindowOutput();
    ~WindowOutput() override;

    // Makes the window (hidden) over the whole primary screen, excludes it
    // from capture and makes the DIB section frames are written into. False,
    // with nothing left behind, when any of it fails or the system refuses the
    // exclusion (before Windows 10 version 2004, and under Wine): the window
    // would otherwise be captured and magnified again.
    bool Create() override;
    // Shows the window topmost without activating it; the first call presents
    // the fallback frame.
    bool Show() override;
    // Writes the frame into the DIB section (32-bit rows; a 24-bit frame's
    // three bytes per pixel) and blits it to the window. Refuses frames of
    // another size than the window and frames neither 24 nor 32 bits per pixel.
    // Allocates nothing.
    bool Present(const Raster::PixelBuffer* frame) override;

    HWND Window() const { return window; }
    std::int32_t Width() const { return width; }
    std::int32_t Height() const { return height; }

    // Replaces the function that sets the display affinity (user32's
    // SetWindowDisplayAffinity, looked up at run time, unless replaced) and
    // returns the previous one; null restores the look-up. The program never
    // calls this; tests decide with it whether the exclusion is accepted.
    static DisplayAffinityFunction SetDisplayAffinityFunction(DisplayAffinityFunction function);

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    void Destroy();
    void Paint();
    bool Blit(HDC target);

    HWND window = nullptr;
    HDC memoryDc = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    Raster::PixelBuffer surface{};
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool shown = false;
    // The window thread repaints from the DIB while the render thread writes it.
    CRITICAL_SECTION dibLock;
};

} // namespace Orvex::DirectX
