#include "app/SingleInstance.h"

namespace Dededid {

InstanceLock::InstanceLock() : mutex(CreateMutexW(nullptr, FALSE, kInstanceMutexName)) {
    const DWORD error = GetLastError();
    // Created by an instance with other rights (elevated, say), the mutex
    // may exist and still refuse to open: that is a running instance too.
    anotherRuns =
        mutex.Get() == nullptr ? error == ERROR_ACCESS_DENIED : error == ERROR_ALREADY_EXISTS;
}

namespace {

HWND WaitForRunningWindow(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (const HWND window = FindWindowW(kMainWindowClassName, nullptr)) {
            return window;
        }
        if (GetTickCount() - start >= milliseconds) { // right across the count's wrap
            return nullptr;
        }
        Sleep(50);
    }
}

} // namespace

int HandOverToRunningInstance() {
    const HWND window = WaitForRunningWindow(kRunningWindowWaitMs);
    if (window == nullptr) {
        MessageBoxW(nullptr, L"Glimra is already running.", L"Glimra", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // This start was the user's last input, so this process may hand the
    // foreground on; the running one then takes it with SetForegroundWindow.
    AllowSetForegroundWindow(process);
    PostMessageW(window, RegisterWindowMessageW(kActivateMessageName), 0, 0);
    return 0;
}

} // namespace Dededid
