// A stand-in for the hook library with ParkCursor missing and an InstallHook
// that fails; it counts its calls so tests can read them back.

#include "hooklib/CursorReport.h"

#include <windows.h>

namespace {
LONG gInstallCalls = 0;
LONG gUninstallCalls = 0;
LONG gRenewCalls = 0;
HWND gLastTarget = nullptr;
Pellomarck::CursorReport gReport{};
} // namespace

extern "C" {

BOOL WINAPI InstallHook(HWND target) {
    InterlockedIncrement(&gInstallCalls);
    gLastTarget = target;
    return FALSE;
}

BOOL WINAPI UninstallHook() {
    InterlockedIncrement(&gUninstallCalls);
    return TRUE;
}

Pellomarck::CursorReport* WINAPI PollCursorData(DWORD) {
    return &gReport;
}

BOOL WINAPI RenewHooks() {
    InterlockedIncrement(&gRenewCalls);
    return FALSE;
}

UINT WINAPI GetWindowMessage() {
    return 0xC0DE;
}

LONG WINAPI InstallCalls() {
    return gInstallCalls;
}
LONG WINAPI UninstallCalls() {
    return gUninstallCalls;
}
LONG WINAPI RenewCalls() {
    return gRenewCalls;
}
HWND WINAPI LastTarget() {
    return gLastTarget;
}

} // extern "C"
