#pragma once
// The program's icon in the notification area. Changes are collected and
// sent to the shell with Update. Windows only.

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

namespace Dededid {

class TrayIcon {
public:
    TrayIcon();
    // Removes the icon.
    virtual ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void SetIcon(HICON icon);
    // Copied, cut to the shell's limit (128 characters on new shells, else 64).
    void SetTip(const wchar_t* tip);
    void SetWindow(HWND window);
    void SetCallbackMessage(UINT message);
    // Sends the waiting change: adds the icon the first time, modifies it
    // later. An add the shell refuses (not ready yet at log-on) leaves the
    // icon not added and the change waiting, so the next Update tries again.
    void Update();
    // The shell has restarted and forgotten every icon: adds this one anew.
    // False when the shell refused it (then it stays not added).
    bool AddAgain();
    void Remove();

    // The icon is in the notification area.
    bool IsAdded() const { return added; }
    const NOTIFYICONDATAW& Data() const { return data; }

    // Talks to the shell (Shell_NotifyIconW by default).
    using NotifyFunction = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);
    // Puts in another function (null for the default) and answers the
    // previous one. For tests, which stand in for the shell.
    static NotifyFunction SetNotifyFunction(NotifyFunction function);

private:
    NOTIFYICONDATAW data;
    bool dirty = false;
    bool added = false;
    bool tipChanged = false;
    bool newShell = false;
};

} // namespace Dededid
