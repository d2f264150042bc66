#pragma once
// The hook state: what the hook procedures decide on and the handles they
// use, shared between the library's hook procedures and exports within the
// process that loaded it, with that process's tracking record and published
// copy. It lies in the library's ordinary data, so every process that maps the
// library has its own and no other process can read or change the state of
// the one that installed the hooks. Windows only.

#include "hooklib/CaretPoint.h"
#include "hooklib/CursorReport.h"
#include "hooklib/HookLiveness.h"
#include "hooklib/ReservedKey.h"

#include <windows.h>

namespace Pellomarck {

// PhysicalToLogicalPointForPerMonitorDPI.
using PhysicalToLogicalPoint = BOOL(WINAPI*)(HWND window, POINT* point);

// The procedures the library installs.
struct HookProcedures {
    HOOKPROC mouse;
    HOOKPROC keyboard;
    WINEVENTPROC windowEvent;
};

struct SharedHookState {
    HINSTANCE module = nullptr;
    HHOOK mouseHook = nullptr;
    HHOOK keyboardHook = nullptr;
    HWINEVENTHOOK winEventHook = nullptr;
    HWND targetWindow = nullptr;   // receives the commands; never cleared
    DWORD reservedKey = 0;         // VK_OEM_8
    ReservedKeyState keys{};       // reservedHeld, reservedUsed and the keys they hold
    UINT refreshMessage = 0;       // "Pellomarck_Refresh_Message", registered on first use
    HANDLE refreshEvent = nullptr; // unnamed: announces news to the poll
    HANDLE interlock = nullptr;    // unnamed: guards the tracking record
    PhysicalToLogicalPoint toLogicalPoint =
        nullptr;                 // looked up at installation; null where missing
    DpiCalls dpiCalls{};         // looked up at installation
    LONG keysResetRequested = 0; // non-zero: the keyboard procedure resets keys before its next
                                 // event (set from other threads, which must not touch keys)
    HookProcedures procedures{}; // as installed, to install them again
    HookWatch watch{};           // written on the hook thread only
    LONG lastButtonTick = 0;     // GetTickCount of the last mouse button event
    LONG buttonSeen = 0;         // non-zero once lastButtonTick means something
};

// What the hook procedures work on: the state and this process's tracking
// record and published copy.
struct HookContext {
    SharedHookState* shared;
    CursorReport* tracking;
    CursorReport* published;
};

} // namespace Pellomarck
