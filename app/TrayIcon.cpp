/*
 * Holds one notification-area icon as a shell record that the setters fill in and Update sends.
 * Setters touch only the record and mark it dirty; Update then adds or modifies the icon,
 * depending on whether an earlier add succeeded. All shell calls go through notifyFunction, one
 * pointer shared by all icons.
 */
#include "app/TrayIcon.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace Dededid {

namespace {

// The record's size on shells before version 5 (no balloon fields).
constexpr DWORD kOldShellSize = 152;
// The record up to its balloon and GUID fields (shell version 6).
constexpr DWORD kNewShellSize = 936;
static_assert(sizeof(NOTIFYICONDATAW) >= kNewShellSize);

// GetVersion keeps the major version in the low byte and clears the top bit on the NT family:
// 0x0A280105 gives major 5, a new shell.
bool IsNewShell() {
    const DWORD version = GetVersion();
    const bool ntFamily = (version & 0x80000000u) == 0;
    const DWORD major = version & 0xFF;
    return ntFamily && major >= 5;
}

BOOL WINAPI NotifyShell(DWORD message, PNOTIFYICONDATAW data) {
    return Shell_NotifyIconW(message, data);
}

TrayIcon::NotifyFunction notifyFunction = &NotifyShell;

} // namespace

TrayIcon::NotifyFunction TrayIcon::SetNotifyFunction(NotifyFunction function) {
    const NotifyFunction previous = notifyFunction;
    notifyFunction = function != nullptr ? function : &NotifyShell;
    return previous;
}

TrayIcon::TrayIcon() {
    newShell = IsNewShell();
    std::memset(&data, 0, sizeof(data));
    data.cbSize = newShell ? kNewShellSize : kOldShellSize;
    data.uFlags = 0;
    data.uID = UINT(std::rand());
}

TrayIcon::~TrayIcon() {
    Remove();
}

void TrayIcon::SetIcon(HICON icon) {
    data.hIcon = icon;
    dirty = true;
}

void TrayIcon::SetTip(const wchar_t* tip) {
    // Room for the terminator is included, so at most 127 or 63 characters are kept.
    const std::size_t limit = newShell ? 128 : 64;
    std::wcsncpy(data.szTip, tip, limit);
    data.szTip[limit - 1] = L'\0'; // wcsncpy leaves a long tip unterminated
    tipChanged = true;
    dirty = true;
}

void TrayIcon::SetWindow(HWND window) {
    data.hWnd = window;
    dirty = true;
}

void TrayIcon::SetCallbackMessage(UINT message) {
    data.uCallbackMessage = message;
    dirty = true;
}

void TrayIcon::Update() {
    if (!dirty) {
        return;
    }
    data.uFlags &= NIF_INFO;
    // A tip just cleared is still sent, so the shell drops the old text.
    if (data.szTip[0] != L'\0' || tipChanged) {
        data.uFlags |= NIF_TIP;
    }
    tipChanged = false;
    if (data.hIcon != nullptr) {
        data.uFlags |= NIF_ICON;
    }
    if (data.uCallbackMessage != 0) {
        data.uFlags |= NIF_MESSAGE;
    }
    if (added) {
        notifyFunction(NIM_MODIFY, &data);
        dirty = false;
    } else if (notifyFunction(NIM_ADD, &data)) {
        added = true;
        dirty = false;
    }
}

bool TrayIcon::AddAgain() {
    // Forgetting the add makes Update send NIM_ADD again, and dirty keeps it from returning early.
    added = false;
    dirty = true;
    Update();
    return added;
}

void TrayIcon::Remove() {
    if (added) {
        notifyFunction(NIM_DELETE, &data);
    }
    added = false;
    dirty = false;
}

} // namespace Dededid
