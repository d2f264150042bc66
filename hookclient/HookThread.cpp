#include "hookclient/HookThread.h"

namespace Dededid {

const wchar_t kInstallFailedText[] = L"Unable to install hook!";
const wchar_t kFailureCaption[] = L"Glimra";

HookThread::HookThread(const wchar_t* libraryFileName) : loader(libraryFileName) {}

HookThread::~HookThread() {
    Stop();
}

void HookThread::OnStart() {
    const HWND target = Owner().HookTargetWindow();
    if (loader.InstallHook == nullptr || !loader.InstallHook(target)) {
        MessageBoxW(target, kInstallFailedText, kFailureCaption, MB_ICONERROR);
    }
    Owner().SetRefreshMessage(loader.GetWindowMessage != nullptr ? loader.GetWindowMessage() : 0);
}

void HookThread::Turn() {
    // The system waits for this thread before it lets any input of the
    // desktop go on (and removes a low-level hook that keeps it waiting too
    // long), so the thread never sleeps. MWMO_INPUTAVAILABLE: messages that
    // are already in the queue wake the wait too, not only new ones.
    const HANDLE stop = GetStopEvent();
    if (WaitForMessages(1, &stop, kHookCheckMilliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
        WAIT_OBJECT_0) {
        return;
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Dropped: neither translated nor dispatched.
    }
    // Only this thread can install them again: the system calls low-level
    // hooks on the thread that installed them.
    if (loader.RenewHooks != nullptr) {
        loader.RenewHooks();
    }
}

DWORD HookThread::WaitForMessages(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, flags);
}

void HookThread::OnStop() {
    if (loader.UninstallHook != nullptr) {
        loader.UninstallHook();
    }
}

} // namespace Dededid
