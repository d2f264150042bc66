// A stand-in for the hook library beside the in-process application test:
// its hooks "install" without hooking anything, its shortcut message is a
// registered message of its own, every poll reports the pointer where the
// test put it (with the standard arrow as its shape), and it counts the
// calls of ParkCursor. Armed, its UninstallHook sends the target a Space
// command, as a key pressed while the program shuts down would.

#include "hooklib/CursorReport.h"

#include <windows.h>

namespace {
LONG gParkCalls = 0;
LONG gPointerX = 0;
LONG gPointerY = 0;
HWND gTarget = nullptr;
LONG gArmed = 0;
LONG gCommandsAtUninstall = 0;
Pellomarck::CursorReport gReport{};
} // namespace

extern "C" {

UINT WINAPI GetWindowMessage();

BOOL WINAPI InstallHook(HWND target) {
    gTarget = target;
    return TRUE;
}

BOOL WINAPI UninstallHook() {
    DWORD_PTR ignored = 0;
    if (InterlockedExchange(&gArmed, 0) != 0 &&
        SendMessageTimeoutW(gTarget, GetWindowMessage(), 8, 0, SMTO_NORMAL, 5000, &ignored) != 0) {
        InterlockedIncrement(&gCommandsAtUninstall);
    }
    return TRUE;
}

// A short wait stands for the wait for news, so frames do not spin.
Pellomarck::CursorReport* WINAPI PollCursorData(DWORD milliseconds) {
    Sleep(milliseconds < 5 ? milliseconds : 5);
    gReport = Pellomarck::CursorReport{};
    gReport.kind = Pellomarck::Pointer;
    gReport.cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    gReport.pointerX = InterlockedCompareExchange(&gPointerX, 0, 0);
    gReport.pointerY = InterlockedCompareExchange(&gPointerY, 0, 0);
    return &gReport;
}

UINT WINAPI GetWindowMessage() {
    return RegisterWindowMessageW(L"Glimra stand-in shortcut");
}

BOOL WINAPI ParkCursor() {
    InterlockedIncrement(&gParkCalls);
    return TRUE;
}

// For the test.
void WINAPI PutPointer(LONG x, LONG y) {
    InterlockedExchange(&gPointerX, x);
    InterlockedExchange(&gPointerY, y);
}
LONG WINAPI ParkCalls() {
    return gParkCalls;
}
void WINAPI ArmCommandAtUninstall() {
    InterlockedExchange(&gArmed, 1);
}
LONG WINAPI CommandsAtUninstall() {
    return gCommandsAtUninstall;
}

} // extern "C"
