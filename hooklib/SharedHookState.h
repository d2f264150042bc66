#pragma once
// The hook state that every process mapping the hook library shares, and the
// per-process records the hook procedures work on. Windows only.

#include "hooklib/CursorReport.h"
#include "hooklib/ReservedKey.h"

#include <windows.h>

namespace Pellomarck {

struct SharedHookState {
    HINSTANCE module;
    HHOOK mouseHook;
    HHOOK keyboardHook;
    HHOOK callWndProcRetHook;
    HWINEVENTHOOK winEventHook;
    HWND targetWindow;     // receives the commands; never cleared
    DWORD reservedKey;     // VK_OEM_8
    ReservedKeyFlags keys; // reservedHeld, reservedUsed
    UINT refreshMessage;   // "Pellomarck_Refresh_Message"
    HANDLE refreshEvent;   // "Pellomarck_Refresh_Event"; valid in the installing process only
    HANDLE interlock;      // "Pellomarck_Interlock"; valid in the installing process only
    DWORD installer;       // process whose handles refreshEvent and interlock are, and that
                           // installed the hooks; 0 when none is recorded
};

// What one process's hook procedures work on: the shared state and this
// process's tracking record and published copy.
struct HookContext {
    SharedHookState* shared;
    CursorReport* tracking;
    CursorReport* published;
};

} // namespace Pellomarck
