#pragma once
// Where a caret reported in its window's own client units lies on the screen,
// in the physical pixels of a per-monitor-aware program. A window without DPI
// awareness on a scaled monitor keeps its caret in units of 96 DPI: converted
// as if they were physical, the caret would land short of where it is drawn.
// Windows only.

#include <windows.h>

namespace Pellomarck {

// The calls of the conversion, looked up at run time (from Windows 10
// version 1607 on; earlier systems have none of the DPI ones), so tests can
// stand in for the system.
struct DpiCalls {
    using WindowContext = HANDLE(WINAPI*)(HWND window);    // GetWindowDpiAwarenessContext
    using SetThreadContext = HANDLE(WINAPI*)(HANDLE);      // SetThreadDpiAwarenessContext
    using LogicalToPhysical = BOOL(WINAPI*)(HWND, POINT*); // ...PointForPerMonitorDPI
    using ClientToScreenCall = BOOL(WINAPI*)(HWND, POINT*);

    WindowContext windowContext = nullptr;
    SetThreadContext setThreadContext = nullptr;
    LogicalToPhysical logicalToPhysical = nullptr;
    ClientToScreenCall clientToScreen = nullptr;
};

// The system's calls; the DPI ones are null where the system lacks them.
DpiCalls SystemDpiCalls();

// Converts point, in window's client units, to physical screen pixels: in the
// window's own DPI context to the screen, then from the window's logical
// units to physical ones. Without the DPI calls the plain ClientToScreen.
// False when the window could not convert it.
bool CaretToScreen(const DpiCalls& calls, HWND window, POINT& point);

} // namespace Pellomarck
