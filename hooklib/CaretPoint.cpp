#include "hooklib/CaretPoint.h"

namespace Pellomarck {

namespace {

template <typename Entry> Entry LookUp(HMODULE module, const char* name) {
    return module == nullptr ? nullptr
                             : reinterpret_cast<Entry>(
                                   reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

DpiCalls SystemDpiCalls() {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    DpiCalls calls;
    calls.windowContext = LookUp<DpiCalls::WindowContext>(user32, "GetWindowDpiAwarenessContext");
    calls.setThreadContext =
        LookUp<DpiCalls::SetThreadContext>(user32, "SetThreadDpiAwarenessContext");
    calls.logicalToPhysical =
        LookUp<DpiCalls::LogicalToPhysical>(user32, "LogicalToPhysicalPointForPerMonitorDPI");
    calls.clientToScreen = &ClientToScreen;
    return calls;
}

bool CaretToScreen(const DpiCalls& calls, HWND window, POINT& point) {
    if (calls.windowContext == nullptr || calls.setThreadContext == nullptr ||
        calls.logicalToPhysical == nullptr) {
        return calls.clientToScreen(window, &point) != FALSE;
    }
    // The thread takes the window's context only for the one call, so
    // nothing else it does changes its coordinates.
    const HANDLE windowContext = calls.windowContext(window);
    const HANDLE previous =
        windowContext != nullptr ? calls.setThreadContext(windowContext) : nullptr;
    const bool converted = calls.clientToScreen(window, &point) != FALSE;
    if (previous == nullptr) {
        return converted; // converted in this thread's own context after all
    }
    calls.setThreadContext(previous);
    if (!converted) {
        return false;
    }
    // A point of the window's logical screen; unchanged where logical is
    // physical (a per-monitor-aware window, an unscaled monitor).
    POINT physical = point;
    if (calls.logicalToPhysical(window, &physical)) {
        point = physical;
    }
    return true;
}

} // namespace Pellomarck
