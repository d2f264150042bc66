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
    // The hooks are called back inside this call. The one message taken, if
    // any (WM_QUIT included), is dropped.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
    SwitchToThread();
    Sleep(50);
}

void HookThread::OnStop() {
    if (loader.UninstallHook != nullptr) {
        loader.UninstallHook();
    }
}

} // namespace Dededid
