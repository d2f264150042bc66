// Pellomarck.dll: the hook procedures and exports bound to the library's
// state. The state, the tracking record and the published copy lie in the
// library's ordinary data: each process that maps the library has its own,
// and the library shares no section with other processes.

#include "hooklib/HookCore.h"

namespace {

using namespace Pellomarck;

SharedHookState gShared{.reservedKey = kReservedKey};

CursorReport gTracking{};
CursorReport gPublished{};
HookContext gContext{&gShared, &gTracking, &gPublished};

LRESULT CALLBACK MouseProc(int code, WPARAM message, LPARAM event) {
    return MouseEvent(gContext, code, message, event);
}

LRESULT CALLBACK KeyboardProc(int code, WPARAM message, LPARAM event) {
    return KeyboardEvent(gContext, code, message, event);
}

void CALLBACK WindowEventProc(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD, DWORD) {
    WindowEvent(gContext, event, window);
}

} // namespace

extern "C" {

BOOL WINAPI InstallHook(HWND target) {
    return InstallHooks(gContext, target, HookProcedures{MouseProc, KeyboardProc, WindowEventProc});
}

BOOL WINAPI UninstallHook() {
    return UninstallHooks(gContext);
}

CursorReport* WINAPI PollCursorData(DWORD milliseconds) {
    return Poll(gContext, milliseconds);
}

CursorReport* WINAPI PollCursorDataOrWake(DWORD milliseconds, HANDLE wake) {
    return PollOrWake(gContext, milliseconds, wake);
}

UINT WINAPI GetWindowMessage() {
    return RefreshMessage(gShared);
}

BOOL WINAPI ParkCursor() {
    return Park(gContext);
}

BOOL WINAPI ForgetHeldKeys() {
    return RequestKeyReset(gContext);
}

BOOL WINAPI RenewHooks() {
    return Pellomarck::RenewHooks(gContext);
}

BOOL WINAPI MouseButtonTime(DWORD* tick) {
    return LastMouseButton(gContext, tick);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    // Nothing that may load or wait: this runs under the loader lock.
    if (reason == DLL_PROCESS_ATTACH) {
        gShared.module = module;
    }
    return TRUE;
}

} // extern "C"
