#pragma once
// A message posted to a window each time the input desktop switches (the
// secure desktop of a sign-in or an elevation prompt comes or goes), while
// the object lives. The system calls back on the thread that made the object,
// through its message loop. Windows only; one object at a time.

#include "ui/UniqueHandle.h"

#include <windows.h>

namespace Dededid {

class DesktopSwitchNotification {
public:
    // Posts message (wParam and lParam 0) to window at every switch; a failure
    // is reported and leaves the object without notifications.
    DesktopSwitchNotification(HWND window, UINT message);
    ~DesktopSwitchNotification();
    DesktopSwitchNotification(const DesktopSwitchNotification&) = delete;
    DesktopSwitchNotification& operator=(const DesktopSwitchNotification&) = delete;

    bool Registered() const { return hook.IsValid(); }

private:
    Orvex::Core::UniqueWinEventHook hook;
};

} // namespace Dededid
