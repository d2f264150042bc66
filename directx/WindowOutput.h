#pragma once
// The output for systems without hardware overlays: a full-screen window in
// front of everything that takes no input and no activation and is left out of
// screen capture, so the next capture still shows the desktop.

#include "directx/FrameOutput.h"
#include "directx/OnTopKeeper.h"
#include "ui/CriticalSection.h"
#include "ui/UniqueHandle.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <windows.h>

namespace Orvex::DirectX {

// SetWindowDisplayAffinity's signature.
using DisplayAffinityFunction = BOOL(WINAPI*)(HWND window, DWORD affinity);

// SetWindowCompositionAttribute's argument (WINDOWCOMPOSITIONATTRIBDATA) and
// signature; user32 exports it without declaring it in any header.
struct CompositionAttributeData {
    DWORD attribute;
    void* data;
    SIZE_T size;
};
using CompositionAttributeFunction = BOOL(WINAPI*)(HWND window, CompositionAttributeData* data);

using BuildNumberFunction = DWORD (*)();

// DPI_AWARENESS's values. Invalid where the system cannot tell: before
// Windows 10 version 1607, which has no window output anyway.
enum class DpiAwareness : int { Invalid = -1, Unaware = 0, System = 1, PerMonitor = 2 };
using DpiAwarenessFunction = DpiAwareness (*)();

// Not every winuser.h defines it (Windows 10 version 2004 and later).
inline constexpr DWORD excludeFromCapture = 0x00000011; // WDA_EXCLUDEFROMCAPTURE
// The composition attribute that leaves a window out of Output Duplication.
inline constexpr DWORD excludedFromDuplication = 24; // WCA_EXCLUDED_FROM_DDA

// What the system is asked while the window output is made. A null entry
// stands for the system's own: WindowsBuildNumber, user32's
// SetWindowDisplayAffinity and SetWindowCompositionAttribute, and the
// calling thread's DPI awareness (GetThreadDpiAwarenessContext with
// GetAwarenessFromDpiAwarenessContext), all looked up at run time.
struct ExclusionSystem {
    BuildNumberFunction buildNumber = nullptr;
    DisplayAffinityFunction setDisplayAffinity = nullptr;
    CompositionAttributeFunction setCompositionAttribute = nullptr;
    DpiAwarenessFunction dpiAwareness = nullptr;
};

// From which captures a window output is left out.
enum class CaptureExclusion {
    None,
    // WDA_EXCLUDEFROMCAPTURE: every capture, Direct3D 9 and Output
    // Duplication alike (build 19041 and later).
    FromEveryCapture,
    // WCA_EXCLUDED_FROM_DDA only: Output Duplication alone (build 16299 and
    // later); a Direct3D 9 capture would still see the window.
    FromDuplicationOnly,
};

// Same use as DirectDraw::ScreenOverlay: Create and Show on the thread that
// runs the message loop (the window belongs to it), Present on the render
// thread, destruction on the creating thread after the render thread stopped.
class WindowOutput : public FrameOutput {
public:
    WindowOutput();
    ~WindowOutput() override;

    // Makes the window (hidden) over the whole primary screen, leaves it out
    // of capture and makes the DIB section frames are written into. The
    // exclusion from every capture is asked for only on builds that honour
    // it, the exclusion from Output Duplication alone only where that exists
    // and when the first was not had. False, with nothing left behind, when
    // any of it fails or neither exclusion is had (Windows 8 and 8.1, early
    // Windows 10, Wine): the window would otherwise be captured and magnified
    // again. Also false when the program is not per-monitor DPI aware, which
    // a compatibility override of its scaling makes it whatever its manifest
    // says (ScaledByWindows): the window would be sized in scaled pixels and
    // every frame, in physical ones, refused.
    bool Create() override;
    // Lets the window show, topmost and without activation, with its next
    // presented frame: it never shows an empty or stale picture, also after
    // Create made it anew. At once when a frame is in it already.
    // From Create on, windows shown, reordered or brought to the foreground
    // later do not stay above it (OnTopKeeper); the creating thread's message
    // loop takes those events.
    bool Show() override;
    // Writes the frame into the DIB section (32-bit rows; a 24-bit frame's
    // three bytes per pixel) and blits it to the window. Once Show was
    // called, the window appears with this frame. Refuses frames of another
    // size than the window and frames neither 24 nor 32 bits per pixel.
    // Allocates nothing.
    bool Present(const Raster::PixelBuffer* frame) override;
    // The DIB section is lent, under the lock the window's repaint takes.
    bool LendsPicture() const override { return true; }
    bool PresentDrawn(FrameDraw& draw) override;
    // Waits for the desktop's next composition (DwmFlush), which draws the
    // frame blitted last; so frames are also not made faster than the
    // display shows them. False at once without composition or dwmapi.
    bool AwaitShown() override;
    // Hides the window; the next presented frame shows it again. Any thread:
    // the window's own thread is never waited for.
    void Hide() override;

    // Whether the last Create was refused because Windows scales the program.
    bool ScaledByWindows() const { return scaledByWindows; }
    // What the last successful Create had; None before.
    CaptureExclusion Exclusion() const { return exclusion; }
    HWND Window() const { return window.Get(); }
    // What keeps the window on top; null without a window.
    const OnTopKeeper* Keeper() const { return onTop ? &*onTop : nullptr; }
    std::int32_t Width() const { return width; }
    std::int32_t Height() const { return height; }

    // Replaces the function that sets the display affinity (user32's
    // SetWindowDisplayAffinity, looked up at run time, unless replaced) and
    // returns the previous one; null restores the look-up. The program never
    // calls this; tests decide with it whether the exclusion is accepted.
    static DisplayAffinityFunction SetDisplayAffinityFunction(DisplayAffinityFunction function);
    // Replaces every entry the exclusion asks (see ExclusionSystem) and
    // returns the previous ones. The program never calls this.
    static ExclusionSystem SetExclusionSystem(const ExclusionSystem& system);

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    void Destroy();
    void ReleaseDib();
    bool Exclude();
    void Paint();
    bool Blit(HDC target);
    // Shows or hides the window; from another thread than the window's the
    // request is posted to it, so the render thread never waits for the
    // window thread (which may be waiting for the frame to end).
    void Place(bool visible);

    // The window thread repaints from the DIB while the render thread writes it.
    Orvex::Core::CriticalSection dibLock;
    Orvex::Core::UniqueWindow window;
    // Goes before the window it raises.
    std::optional<OnTopKeeper> onTop;
    // Released last selection first: the bitmap leaves the DC before the DC
    // goes, and the DC before the bitmap.
    Orvex::Core::UniqueBitmap dib;
    Orvex::Core::UniqueCreatedDc memoryDc;
    std::optional<Orvex::Core::ScopedSelect> dibSelected;
    Raster::PixelBuffer surface{};
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Since Create: Show was called; the window is visible (or asked to be);
    // the DIB holds a presented frame.
    std::atomic<bool> showWanted{false};
    std::atomic<bool> visible{false};
    std::atomic<bool> pictureIn{false};
    // The last Present put its frame on the window (render thread).
    bool blitted = false;
    bool scaledByWindows = false;
    CaptureExclusion exclusion = CaptureExclusion::None;
};

} // namespace Orvex::DirectX
