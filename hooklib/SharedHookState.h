#pragma once
// The hook state: what the hook procedures decide on and the handles they
// use, shared between the library's hook procedures and exports within the
// process that loaded it, with that process's tracking record and published
// copy. It lies in the library's ordinary data, so every process that maps the
// library has its own and no other process can read or change the state of
// the one that installed the hooks. Windows only.

#include "hooklib/CursorReport.h"
#include "hooklib/ReservedKey.h"

#include <windows.h>

namespace Pellomarck {

// PhysicalToLogicalPointForPerMonitorDPI.
using PhysicalToLogicalPoint = BOOL(WINAPI*)(HWND window, POINT* point);

struct SharedHookState {
    HINSTANCE module;
    HHOOK mouseHook;
    HHOOK keyboardHook;
    HWINEVENTHOOK winEventHook;
    HWND targetWindow;                     // receives the commands; never cleared
    DWORD reservedKey;                     // VK_OEM_8
    ReservedKeyState keys;                 // reservedHeld, reservedUsed and the swallowed key-downs
    UINT refreshMessage;                   // "Pellomarck_Refresh_Message"
    HANDLE refreshEvent;                   // unnamed: announces news to the poll
    HANDLE interlock;                      // unnamed: guards the tracking record
    PhysicalToLogicalPoint toLogicalPoint; // looked up at installation; null where missing
    LONG keysResetRequested; // non-zero: the keyboard procedure resets keys before its next
                             // event (set from other threads, which must not touch keys)
};

// What the hook procedures work on: the state and this process's tracking
// record and published copy.
struct HookContext {
    SharedHookState* shared;
    CursorReport* tracking;
    CursorReport* published;
};

} // namespace Pellomarck
