#pragma once
// Registration of a window for the session's change notifications
// (WM_WTSSESSION_CHANGE: lock, unlock, console connect and disconnect, ...),
// ended when the object goes. Windows only.

#include <windows.h>

namespace Dededid {

class SessionNotification {
public:
    // Registers window for changes of its own session; a failure is reported
    // and leaves the object unregistered.
    explicit SessionNotification(HWND window);
    ~SessionNotification();
    SessionNotification(const SessionNotification&) = delete;
    SessionNotification& operator=(const SessionNotification&) = delete;

    bool Registered() const { return window != nullptr; }

private:
    HWND window = nullptr;
};

} // namespace Dededid
