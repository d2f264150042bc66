// Pellomarck.dll: the hook procedures and exports bound to the library's
// state. The shared hook state lies in a section of its own, shared by every
// process that maps the library; the tracking record and the published copy
// are this process's own.

#include "hooklib/HookCore.h"

namespace {

using namespace Pellomarck;

SharedHookState gShared __attribute__((section(".pmshare"), shared)) = {
    nullptr,      nullptr, nullptr, nullptr, nullptr, nullptr,
    kReservedKey, {0, 0},  0,       nullptr, nullptr, 0,
};

CursorReport gTracking{};
CursorReport gPublished{};
HookContext gContext{&gShared, &gTracking, &gPublished};

LRESULT CALLBACK MouseProc(int code, WPARAM message, LPARAM event) {
    return MouseEvent(gContext, code, message, event);
}

LRESULT CALLBACK KeyboardProc(int code, WPARAM message, LPARAM event) {
    return KeyboardEvent(gContext, code, message, event);
}

LRESULT CALLBACK CallWndProcRetProc(int code, WPARAM flag, LPARAM record) {
    return CallWndProcRetEvent(gContext, code, flag, record);
}

void CALLBACK WindowEventProc(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD, DWORD) {
    WindowEvent(gContext, event, window);
}

} // namespace

extern "C" {

BOOL WINAPI InstallHook(HWND target) {
    return InstallHooks(
        gContext, target,
        HookProcedures{MouseProc, KeyboardProc, CallWndProcRetProc, WindowEventProc});
}

BOOL WINAPI UninstallHook() {
    return UninstallHooks(gContext);
}

CursorReport* WINAPI PollCursorData(DWORD milliseconds) {
    return Poll(gContext, milliseconds);
}

UINT WINAPI GetWindowMessage() {
    return gShared.refreshMessage;
}

BOOL WINAPI ParkCursor() {
    return Park(gContext);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        gShared.module = module;
        if (gShared.refreshMessage == 0) {
            gShared.refreshMessage = RegisterWindowMessageW(kRefreshMessageName);
        }
    }
    return TRUE;
}

} // extern "C"
