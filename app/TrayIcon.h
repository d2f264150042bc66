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
    // Sends the waiting change: adds the icon the first time, modifies it later.
    void Update();
    void Remove();

    bool IsAdded() const { return added; }
    const NOTIFYICONDATAW& Data() const { return data; }

private:
    NOTIFYICONDATAW data;
    bool dirty = false;
    bool added = false;
    bool tipChanged = false;
    bool newShell = false;
};

} // namespace Dededid
