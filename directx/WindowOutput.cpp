#include "directx/WindowOutput.h"

namespace Orvex::DirectX {

namespace {

constexpr wchar_t className[] = L"Glimra_OutputWindow";
constexpr wchar_t windowTitle[] = L"Glimra Output";
constexpr DWORD windowStyle = WS_POPUP;
constexpr DWORD windowExStyle =
    WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
constexpr std::uint32_t fallbackBlue = 0x000000FF;
constexpr std::int32_t widestRow = 0xFFFF / 4; // PixelBuffer::pitch holds the row

DisplayAffinityFunction affinityFunction = nullptr;

BOOL WINAPI SystemDisplayAffinity(HWND window, DWORD affinity) {
    // Looked up at run time: older systems lack it.
    static const auto set = reinterpret_cast<DisplayAffinityFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetWindowDisplayAffinity")));
    if (set == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return set(window, affinity);
}

bool RegisterOutputClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.lpszClassName = className;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

WindowOutput::WindowOutput() {
    InitializeCriticalSection(&dibLock);
}

WindowOutput::~WindowOutput() {
    Destroy();
    DeleteCriticalSection(&dibLock);
}

DisplayAffinityFunction WindowOutput::SetDisplayAffinityFunction(DisplayAffinityFunction function) {
    DisplayAffinityFunction previous = affinityFunction;
    affinityFunction = function;
    return previous;
}

void WindowOutput::Destroy() {
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
        window = nullptr;
    }
    EnterCriticalSection(&dibLock);
    if (memoryDc != nullptr) {
        SelectObject(memoryDc, previousBitmap);
        DeleteDC(memoryDc);
        memoryDc = nullptr;
    }
    if (dib != nullptr) {
        DeleteObject(dib);
        dib = nullptr;
    }
    Raster::Release(surface);
    LeaveCriticalSection(&dibLock);
}

bool WindowOutput::Create() {
    Destroy();
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0 || width > widestRow || height > 0xFFFF) {
        return false;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterOutputClass(instance, &WindowOutput::WindowProcedure)) {
        return false;
    }
    window = CreateWindowExW(windowExStyle, className, windowTitle, windowStyle, 0, 0, width,
                             height, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return false;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    DisplayAffinityFunction setAffinity =
        affinityFunction != nullptr ? affinityFunction : &SystemDisplayAffinity;
    if (!SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA) ||
        !setAffinity(window, excludeFromCapture)) {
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
    EnterCriticalSection(&dibLock);
    dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    memoryDc = dib != nullptr ? CreateCompatibleDC(nullptr) : nullptr;
    if (memoryDc != nullptr) {
        previousBitmap = SelectObject(memoryDc, dib);
        // DIB rows are 4 * width bytes, already a multiple of 4.
        Raster::Wrap(surface, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                     bits, 0);
    }
    LeaveCriticalSection(&dibLock);
    if (memoryDc == nullptr) {
        Destroy();
        return false;
    }
    return true;
}

bool WindowOutput::Show() {
    if (window == nullptr) {
        return false;
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    const bool placed = SetWindowPos(window, HWND_TOPMOST, 0, 0, width, height,
                                     SWP_NOACTIVATE | SWP_SHOWWINDOW) != FALSE;
    if (!shown) {
        shown = true;
        Present(nullptr);
    }
    return placed;
}

bool WindowOutput::Present(const Raster::PixelBuffer* frame) {
    if (window == nullptr || memoryDc == nullptr) {
        return false;
    }
    if (frame != nullptr &&
        (frame->width != width || frame->height != height || frame->bits == nullptr ||
         (frame->bitsPerPixel != 24 && frame->bitsPerPixel != 32))) {
        return false;
    }
    EnterCriticalSection(&dibLock);
    if (frame != nullptr) {
        Raster::Copy(*frame, surface);
    } else {
        Raster::Fill(surface, fallbackBlue);
    }
    GdiFlush();
    bool shownOnWindow = false;
    if (HDC target = GetDC(window)) {
        shownOnWindow = Blit(target);
        ReleaseDC(window, target);
    }
    LeaveCriticalSection(&dibLock);
    return shownOnWindow;
}

bool WindowOutput::Blit(HDC target) {
    return BitBlt(target, 0, 0, width, height, memoryDc, 0, 0, SRCCOPY) != FALSE;
}

void WindowOutput::Paint() {
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    if (target != nullptr) {
        EnterCriticalSection(&dibLock);
        if (memoryDc != nullptr) {
            Blit(target);
        }
        LeaveCriticalSection(&dibLock);
        EndPaint(window, &paint);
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
        return 1;
    case WM_PAINT:
        if (self != nullptr) {
            self->Paint();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace Orvex::DirectX
