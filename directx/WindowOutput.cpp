/*
 * Shows frames in a topmost popup over the primary screen that lets the mouse through and is left
 * out of screen captures. The picture lives in a DIB section: PresentDrawn has a caller draw into
 * it and blits it to the window, and Paint blits the same bits when the system asks for a repaint.
 * dibLock guards the DIB and its device context between the two, while visible, showWanted and
 * pictureIn decide when the window appears. Create comes first; a Show before the first picture
 * only records the wish, which the next successful draw carries out.
 */
#include "directx/WindowOutput.h"

#include "directx/WindowsBuild.h"

#include <utility>

namespace Orvex::DirectX {

namespace {

constexpr wchar_t className[] = L"Glimra_OutputWindow";
constexpr wchar_t windowTitle[] = L"Glimra Output";
constexpr DWORD windowStyle = WS_POPUP;
// WS_EX_LAYERED together with WS_EX_TRANSPARENT lets mouse input through to the windows beneath,
// and WS_EX_NOACTIVATE keeps clicks from moving the focus here.
constexpr DWORD windowExStyle =
    WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
constexpr std::uint32_t fallbackBlue = 0x000000FF;
// This gives 16383 pixels, whose rows of 65532 bytes still fit into 16 bits; 16384 pixels would
// need 65536.
constexpr std::int32_t widestRow = 0xFFFF / 4; // PixelBuffer::pitch holds the row

// Shared by all instances. A null member selects the system's own function at the point of use.
ExclusionSystem exclusionSystem;

// A user32 entry that older systems lack, looked up once.
template <typename Function> Function User32Entry(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

BOOL WINAPI SystemDisplayAffinity(HWND window, DWORD affinity) {
    static const auto set = User32Entry<DisplayAffinityFunction>("SetWindowDisplayAffinity");
    if (set == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return set(window, affinity);
}

BOOL WINAPI SystemCompositionAttribute(HWND window, CompositionAttributeData* data) {
    static const auto set =
        User32Entry<CompositionAttributeFunction>("SetWindowCompositionAttribute");
    if (set == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return set(window, data);
}

// The calling thread's awareness, which is the process's unless the thread
// set its own.
DpiAwareness SystemDpiAwareness() {
    using ContextFunction = DPI_AWARENESS_CONTEXT(WINAPI*)();
    using AwarenessFunction = int(WINAPI*)(DPI_AWARENESS_CONTEXT);
    static const auto context = User32Entry<ContextFunction>("GetThreadDpiAwarenessContext");
    static const auto awareness =
        User32Entry<AwarenessFunction>("GetAwarenessFromDpiAwarenessContext");
    // Create goes on when it gets Invalid, since it refuses only Unaware and System.
    if (context == nullptr || awareness == nullptr) {
        return DpiAwareness::Invalid;
    }
    return static_cast<DpiAwareness>(awareness(context()));
}

// dwmapi's DwmFlush, looked up once; null where there is no dwmapi.dll.
using FlushFunction = HRESULT(WINAPI*)();
FlushFunction DwmFlushEntry() {
    static const FlushFunction flush = [] {
        wchar_t path[MAX_PATH];
        // Loading by the full system path keeps the loader from searching other directories for
        // the name.
        const UINT length = GetSystemDirectoryW(path, MAX_PATH);
        constexpr wchar_t name[] = L"\\dwmapi.dll";
        // The appended name takes 12 characters with its terminator, so the sum leaves room for
        // both. When the buffer is too short, GetSystemDirectoryW answers the size it needs, which
        // this test refuses as well.
        if (length == 0 || length + sizeof(name) / sizeof(wchar_t) > MAX_PATH) {
            return FlushFunction(nullptr);
        }
        for (UINT i = 0; i < sizeof(name) / sizeof(wchar_t); ++i) {
            path[length + i] = name[i];
        }
        // Kept loaded for the life of the process.
        const HMODULE dwmapi = LoadLibraryW(path);
        if (dwmapi == nullptr) {
            return FlushFunction(nullptr);
        }
        return reinterpret_cast<FlushFunction>(
            reinterpret_cast<void*>(GetProcAddress(dwmapi, "DwmFlush")));
    }();
    return flush;
}

bool RegisterOutputClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.lpszClassName = className;
    // The class is not unregistered in Destroy, so a later Create in the same process finds it
    // already there and has to accept that.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

WindowOutput::WindowOutput() = default;

WindowOutput::~WindowOutput() {
    Destroy();
}

DisplayAffinityFunction WindowOutput::SetDisplayAffinityFunction(DisplayAffinityFunction function) {
    return std::exchange(exclusionSystem.setDisplayAffinity, function);
}

ExclusionSystem WindowOutput::SetExclusionSystem(const ExclusionSystem& system) {
    return std::exchange(exclusionSystem, system);
}

void WindowOutput::Destroy() {
    // This goes first because it was made from the window handle; the DIB goes last, when no paint
    // can ask for it any more.
    onTop.reset();
    showWanted.store(false);
    visible.store(false);
    pictureIn.store(false);
    if (window) {
        // No message reaches this object once it starts to go.
        SetWindowLongPtrW(window.Get(), GWLP_USERDATA, 0);
        window.Reset();
    }
    ReleaseDib();
    exclusion = CaptureExclusion::None;
}

void WindowOutput::ReleaseDib() {
    Orvex::Core::CriticalSectionHeld held(dibLock);
    // The selection ends first, because GDI does not delete a bitmap that is still selected into a
    // device context.
    dibSelected.reset();
    memoryDc.Reset();
    dib.Reset();
    Raster::Release(surface);
}

// Tries the wider exclusion first and records in exclusion which one took hold. A failed affinity
// call is not final: the composition attribute is tried next, where the build allows it.
bool WindowOutput::Exclude() {
    const DWORD build = (exclusionSystem.buildNumber != nullptr ? exclusionSystem.buildNumber
                                                                : &WindowsBuildNumber)();
    // Before its build the value is taken for WDA_MONITOR: never ask for it there.
    if (build >= excludeFromCaptureBuild) {
        const DisplayAffinityFunction setAffinity = exclusionSystem.setDisplayAffinity != nullptr
                                                        ? exclusionSystem.setDisplayAffinity
                                                        : &SystemDisplayAffinity;
        if (setAffinity(window.Get(), excludeFromCapture)) {
            exclusion = CaptureExclusion::FromEveryCapture;
            return true;
        }
    }
    if (build >= excludedFromDuplicationBuild) {
        const CompositionAttributeFunction setAttribute =
            exclusionSystem.setCompositionAttribute != nullptr
                ? exclusionSystem.setCompositionAttribute
                : &SystemCompositionAttribute;
        BOOL excluded = TRUE;
        CompositionAttributeData data{excludedFromDuplication, &excluded, sizeof(excluded)};
        if (setAttribute(window.Get(), &data)) {
            exclusion = CaptureExclusion::FromDuplicationOnly;
            return true;
        }
    }
    return false;
}

bool WindowOutput::Create() {
    Destroy();
    // Scaled by the system, the window and the screen metrics would be in
    // logical pixels and the captured picture in physical ones. Where the
    // system cannot tell, the manifest's per-monitor awareness holds.
    const DpiAwareness awareness =
        (exclusionSystem.dpiAwareness != nullptr ? exclusionSystem.dpiAwareness
                                                 : &SystemDpiAwareness)();
    scaledByWindows = awareness == DpiAwareness::Unaware || awareness == DpiAwareness::System;
    if (scaledByWindows) {
        return false;
    }
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0 || width > widestRow || height > 0xFFFF) {
        return false;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterOutputClass(instance, &WindowOutput::WindowProcedure)) {
        return false;
    }
    window.Reset(CreateWindowExW(windowExStyle, className, windowTitle, windowStyle, 0, 0, width,
                                 height, nullptr, nullptr, instance, nullptr));
    if (!window) {
        return false;
    }
    // Messages sent during CreateWindowExW find no object yet and go to DefWindowProcW; from here
    // on WM_PAINT reaches Paint.
    SetWindowLongPtrW(window.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A layered window stays invisible until its attributes are set; alpha 255 makes it opaque.
    // Without an exclusion the window would turn up in captures of the screen it covers, so
    // creation fails.
    if (!SetLayeredWindowAttributes(window.Get(), 0, 255, LWA_ALPHA) || !Exclude()) {
        Destroy();
        return false;
    }

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bool made = false;
    {
        // Filled under the lock, so that Paint never finds a device context without its bitmap
        // selected.
        Orvex::Core::CriticalSectionHeld held(dibLock);
        dib.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (dib) {
            memoryDc.Reset(CreateCompatibleDC(nullptr));
        }
        if (memoryDc) {
            dibSelected.emplace(memoryDc.Get(), dib.Get());
            // DIB rows are 4 * width bytes, already a multiple of 4.
            Raster::Wrap(surface, static_cast<std::uint16_t>(width),
                         static_cast<std::uint16_t>(height), bits, 0);
            made = true;
        }
    }
    if (!made) {
        Destroy();
        return false;
    }
    onTop.emplace(window.Get());
    return true;
}

bool WindowOutput::Show() {
    if (!window) {
        return false;
    }
    // Stored before pictureIn is read, while PresentDrawn stores pictureIn before it reads
    // showWanted. When both run at once, at least one of them sees the other's flag and places the
    // window.
    showWanted.store(true);
    if (pictureIn.load()) {
        Place(true);
    }
    return true;
}

// showWanted stays set, so the next successful PresentDrawn brings the window back.
void WindowOutput::Hide() {
    if (window && visible.load()) {
        Place(false);
    }
}

void WindowOutput::Place(bool show) {
    // Records what was asked for; with SWP_ASYNCWINDOWPOS the window itself may follow a little
    // later.
    visible.store(show);
    // From another thread the request is only posted, so the render thread does not wait for the
    // window's thread to handle it.
    const bool ownThread = GetWindowThreadProcessId(window.Get(), nullptr) == GetCurrentThreadId();
    const UINT flags = SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) |
                       (ownThread ? 0 : SWP_ASYNCWINDOWPOS);
    SetWindowPos(window.Get(), HWND_TOPMOST, 0, 0, width, height, flags);
}

bool WindowOutput::Present(const Raster::PixelBuffer* frame) {
    blitted = false;
    // The size must match exactly, as nothing here scales. A null frame passes and becomes a plain
    // blue picture.
    if (frame != nullptr &&
        (frame->width != width || frame->height != height || frame->bits == nullptr ||
         (frame->bitsPerPixel != 24 && frame->bitsPerPixel != 32))) {
        return false;
    }
    struct CopyFrame : FrameDraw {
        const Raster::PixelBuffer* frame;
        explicit CopyFrame(const Raster::PixelBuffer* given) : frame(given) {}
        bool Draw(Raster::PixelBuffer& target) override {
            if (frame == nullptr) {
                Raster::Fill(target, fallbackBlue);
                return true;
            }
            return Raster::Copy(*frame, target);
        }
    } copy(frame);
    return PresentDrawn(copy);
}

bool WindowOutput::PresentDrawn(FrameDraw& draw) {
    blitted = false;
    if (!window || !memoryDc) {
        return false;
    }
    bool shownOnWindow = false;
    {
        Orvex::Core::CriticalSectionHeld held(dibLock);
        GdiFlush(); // GDI's own work on the bits ends before they are written
        if (!draw.Draw(surface)) {
            return false;
        }
        // Finishes any GDI drawing that Draw queued, so the bits are complete before they count as
        // a picture.
        GdiFlush();
        pictureIn.store(true);
        // A hidden window gets no blit, but the picture stays in the DIB for a later paint.
        if (visible.load()) {
            if (Orvex::Core::UniqueWindowDc target =
                    Orvex::Core::UniqueWindowDc::Of(window.Get())) {
                shownOnWindow = Blit(target.Get());
            }
        }
    }
    // Done after the lock is released, because the paint that follows takes dibLock itself.
    if (!visible.load() && showWanted.load()) {
        Place(true); // its first paint blits the frame just written
        shownOnWindow = true;
    }
    blitted = shownOnWindow;
    return shownOnWindow;
}

bool WindowOutput::AwaitShown() {
    // Outside the lock: the window thread may repaint meanwhile. Without
    // composition (or without dwmapi) the call fails at once.
    const FlushFunction flush = DwmFlushEntry();
    // The flush runs only when the last frame reached the window. Clearing blitted afterwards
    // makes a second call for the same frame answer false at once.
    const bool awaited = blitted && flush != nullptr && SUCCEEDED(flush());
    blitted = false;
    return awaited;
}

bool WindowOutput::Blit(HDC target) {
    return BitBlt(target, 0, 0, width, height, memoryDc.Get(), 0, 0, SRCCOPY) != FALSE;
}

void WindowOutput::Paint() {
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window.Get(), &paint);
    if (target != nullptr) {
        {
            Orvex::Core::CriticalSectionHeld held(dibLock);
            // Without a device context nothing is drawn, yet BeginPaint and EndPaint still mark
            // the area as painted.
            if (memoryDc) {
                Blit(target);
            }
        }
        EndPaint(window.Get(), &paint);
    }
}

LRESULT CALLBACK WindowOutput::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    auto* self = reinterpret_cast<WindowOutput*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        // Reports the background as erased: the blit covers the whole window, and erasing first
        // would flicker.
        return 1;
    case WM_PAINT:
        if (self != nullptr) {
            self->Paint();
            return 0;
        }
        // With no object attached, the default procedure handles the paint and validates the
        // window; otherwise WM_PAINT would keep coming.
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace Orvex::DirectX
