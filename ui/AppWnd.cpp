/*
 * Handles messages on behalf of one frame window and makes its menu bar and status bar when they
 * are first asked for. HandleAppMessage passes a message along a fixed chain: menu commands,
 * control notifications, colour answers, then the window's own closing, sizing and device rules.
 * The first step that consumes the message ends the chain. The wanted cursor is applied at the end
 * of it, so a consumed message leaves a pending change for a later one. The frame window is
 * borrowed and still used in the destructor, so it must outlive this object.
 */
#include "ui/AppWnd.h"

#include "ui/CtrlWnd.h"

#include <dbt.h>
#include <direct.h>

namespace Orvex::GUI::Base {

AppWnd::AppWnd(CoreWnd* frameWindow) : frameWindow(frameWindow) {}

AppWnd::~AppWnd() {
    statusBar.Release();
    if (menu && frameWindow->GetHwnd() && GetMenu(frameWindow->GetHwnd()) == menu->GetHandle()) {
        // The window would otherwise destroy the menu a second time.
        SetMenu(frameWindow->GetHwnd(), nullptr);
    }
    menu.Release();
    wantedCursor = arrowCursorId;
    currentCursor = arrowCursorId;
    SetCursor(LoadCursorW(nullptr, arrowCursorId));
}

// The default handlers decline everything, so a subclass overrides just the ones it needs.
bool AppWnd::OnControlCommand(HWND, UINT, WPARAM, LRESULT&) {
    return false;
}
bool AppWnd::OnAccelerator(WPARAM) {
    return false;
}
bool AppWnd::OnMenuCommand(WPARAM, bool, LRESULT&) {
    return false;
}
bool AppWnd::OnMenuItemByPosition(HMENU, UINT, LRESULT&) {
    return false;
}

Core::RefPtr<Parts::Menu> AppWnd::AcquireMenu() {
    // The menu is attached only in the call that creates it, so the window must exist by then for
    // the bar to appear this way. After a failed allocation the next call tries again.
    if (!menu) {
        menu.Reset(new (std::nothrow) Parts::Menu(false));
        if (menu && frameWindow->GetHwnd()) {
            SetMenu(frameWindow->GetHwnd(), menu->GetHandle());
        }
    }
    return menu;
}

Core::RefPtr<Control::StatusBar> AppWnd::AcquireStatusBar() {
    if (!statusBar) {
        auto* bar = new (std::nothrow) Control::StatusBar;
        if (!bar) {
            return {};
        }
        // The member is set only once Create has succeeded. Until then no RefPtr owns the bar, so
        // a failure deletes it directly and a later call starts afresh.
        if (!bar->Create(frameWindow, nullptr, nullptr)) {
            delete bar;
            return {};
        }
        bar->Show(SW_SHOW);
        statusBar.Reset(bar);
    }
    return statusBar;
}

void AppWnd::GetReservedSize(int& width, int& height) {
    width = 0;
    height = 0;
    if (statusBar) {
        // The bar takes room from the height alone; its width is dropped and the reserved width
        // stays 0.
        int barWidth = 0;
        statusBar->GetSize(barWidth, height, false);
    }
}

// Brings both message kinds to one form with a 16-bit code. For WM_COMMAND, wParam 0x000103E9
// gives code 1 and the whole wParam as value. For WM_NOTIFY, NM_CLICK (0xFFFFFFFE) becomes 0xFFFE,
// so handlers must compare the low 16 bits. A zero lParam means a menu or accelerator command,
// which has no control.
bool AppWnd::RouteControlNotification(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (lParam == 0) {
        return false;
    }
    HWND control = nullptr;
    UINT code = 0;
    WPARAM value = 0;
    if (message == WM_COMMAND) {
        control = reinterpret_cast<HWND>(lParam);
        code = HIWORD(wParam);
        value = wParam;
    } else if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        control = header->hwndFrom;
        code = static_cast<UINT>(header->code) & 0xFFFF;
        value = header->idFrom & 0xFFFF;
    } else {
        return false;
    }

    bool controlAnswer = false;
    if (auto* object = dynamic_cast<CtrlWnd*>(CoreWnd::FromHandle(control))) {
        controlAnswer = object->OnCommand(control, code, value, result);
    }
    // This runs even when the control's object consumed the notification, and it may replace the
    // result stored there.
    if (OnControlCommand(control, code, value, result)) {
        return true;
    }
    return controlAnswer;
}

namespace {

// Posting avoids waiting for each child, and TRUE keeps the enumeration going.
BOOL CALLBACK PostSysColorChange(HWND child, LPARAM) {
    PostMessageW(child, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

bool IsLeftEdge(WPARAM edge) {
    return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
}

bool IsBottomEdge(WPARAM edge) {
    return edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
}

// Whether a device-change message reports the removal of the volume that
// holds the current drive.
bool RemovesCurrentDrive(WPARAM event, LPARAM lParam) {
    if ((event != DBT_DEVICEREMOVEPENDING && event != DBT_DEVICEREMOVECOMPLETE) || lParam == 0) {
        return false;
    }
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (header->dbch_devicetype != DBT_DEVTYP_VOLUME) {
        return false;
    }
    const int drive = _getdrive(); // 1 for A:
    // Without a drive number the shift below would get a negative count.
    if (drive < 1) {
        return false;
    }
    const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
    // Bit 0 stands for A:, so C: (drive 3) tests 1 << 2, mask 0x4.
    return (volume->dbcv_unitmask & (1UL << ((drive - 1) % 32))) != 0;
}

} // namespace

bool AppWnd::AskedNo(const wchar_t* question) {
    // Only IDNO keeps the window; any other return value, such as the 0 of a box that could not be
    // shown, lets the close go on.
    const int answer = MessageBoxW(frameWindow->GetHwnd(), question, caption ? caption : L"Query",
                                   MB_ICONQUESTION | MB_YESNO);
    return answer == IDNO;
}

bool AppWnd::HandleAppMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) {
    if (message == WM_COMMAND && lParam == 0) {
        // A high word of 1 marks an accelerator. One that OnAccelerator declines can still reach
        // OnMenuCommand below, with fromAccelerator true.
        if (HIWORD(wParam) == 1 && OnAccelerator(wParam)) {
            return true;
        }
        const UINT id = LOWORD(wParam);
        if (id >= firstMenuCommand && id <= lastMenuCommand &&
            OnMenuCommand(wParam, HIWORD(wParam) != 0, result)) {
            return true;
        }
    }
    if (RouteControlNotification(message, wParam, lParam, result)) {
        return true;
    }
    HWND own = frameWindow->GetHwnd();
    if (message == WM_MENUCOMMAND &&
        OnMenuItemByPosition(reinterpret_cast<HMENU>(lParam), static_cast<UINT>(wParam), result)) {
        return true;
    }
    // Each move over the frame itself asks for the arrow again, so another shape lasts only while
    // something keeps requesting it.
    if (message == WM_MOUSEMOVE && window == own) {
        wantedCursor = arrowCursorId;
    }

    if (CoreWnd::AnswerChildColour(message, wParam, result)) {
        return true;
    }
    if (message == WM_SYSCOLORCHANGE && own) {
        EnumChildWindows(own, &PostSysColorChange, 0);
    }

    if (own && window == own && HandleOwnWindowMessage(window, message, wParam, lParam, result)) {
        return true;
    }

    // Comparing first avoids loading and setting the same cursor on every message.
    if (wantedCursor != currentCursor) {
        SetCursor(LoadCursorW(nullptr, wantedCursor));
        currentCursor = wantedCursor;
    }
    return false;
}

bool AppWnd::HandleOwnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    LRESULT& result) {
    switch (message) {
    case WM_DEVICECHANGE:
        // Both questions are switched off because closeQuits decides which of them WM_CLOSE would
        // ask. The close is posted, so this message finishes first.
        if (closeOnDriveRemoval && RemovesCurrentDrive(wParam, lParam)) {
            confirmCloseWindow = false;
            confirmQuit = false;
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
        return false;
    case WM_SIZING:
        if (minSizeEnabled && lParam != 0) {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            const int height = rect->bottom - rect->top;
            if (rect->right - rect->left < minWidth) {
                // The dragged edge gives way and the opposite one stays put. With minWidth 300 and
                // a rectangle from 100 to 300, a left drag moves left to 0, while a right drag
                // moves right to 400. The system reads the corrected rectangle back through
                // lParam.
                if (IsLeftEdge(wParam)) {
                    rect->left = rect->right - minWidth;
                } else {
                    rect->right = rect->left + minWidth;
                }
            }
            if (height < minHeight) {
                if (IsBottomEdge(wParam)) {
                    rect->bottom = rect->top + minHeight;
                } else {
                    rect->top = rect->bottom - minHeight;
                }
            }
        }
        return false;
    case WM_SIZE:
        if (statusBar) {
            PostMessageW(statusBar->GetHwnd(), WM_SIZE, wParam, lParam);
        }
        return false;
    case WM_CLOSE:
        // With closeQuits false, a Yes leaves the message unconsumed, so default processing can
        // destroy the window. With closeQuits true, the message is always consumed: a No changes
        // nothing, otherwise the quit message is posted and the window is not destroyed here.
        if (confirmCloseWindow && !closeQuits) {
            result = 0;
            if (AskedNo(L"Really close this window?")) {
                return true;
            }
        }
        if (closeQuits) {
            if (confirmQuit && AskedNo(L"Really close this application?")) {
                return true;
            }
            PostQuitMessage(0);
            return true;
        }
        return false;
    case WM_DESTROY:
        frameWindow->OnDestroy();
        return false;
    default:
        return false;
    }
}

} // namespace Orvex::GUI::Base
