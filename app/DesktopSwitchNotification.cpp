#include "app/DesktopSwitchNotification.h"

#include "ui/ReportFailure.h"

#include <atomic>

namespace Dededid {

namespace {

// The event callback has no context of its own.
std::atomic<HWND> notifiedWindow{nullptr};
std::atomic<UINT> notifyMessage{0};

void CALLBACK OnDesktopSwitch(HWINEVENTHOOK, DWORD event, HWND, LONG, LONG, DWORD, DWORD) {
    const HWND target = notifiedWindow.load();
    if (event == EVENT_SYSTEM_DESKTOPSWITCH && target != nullptr) {
        PostMessageW(target, notifyMessage.load(), 0, 0);
    }
}

} // namespace

DesktopSwitchNotification::DesktopSwitchNotification(HWND window, UINT message) {
    if (window == nullptr) {
        return;
    }
    notifyMessage.store(message);
    notifiedWindow.store(window);
    // Out of context: no library is loaded into other processes, and the
    // callback runs here, on this thread.
    hook.Reset(SetWinEventHook(EVENT_SYSTEM_DESKTOPSWITCH, EVENT_SYSTEM_DESKTOPSWITCH, nullptr,
                               OnDesktopSwitch, 0, 0, WINEVENT_OUTOFCONTEXT));
    if (!hook.IsValid()) {
        notifiedWindow.store(nullptr);
        Orvex::GUI::Base::ReportFailure(L"DesktopSwitchNotification", L"SetWinEventHook");
    }
}

DesktopSwitchNotification::~DesktopSwitchNotification() {
    hook.Reset();
    notifiedWindow.store(nullptr);
}

} // namespace Dededid
