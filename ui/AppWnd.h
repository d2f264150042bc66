// The application-window part of a top-level window: what closing means
// (quit or destroy, with optional questions), closing when the current
// drive's volume goes, a minimum size while sizing, routing of control
// notifications to the control's object and to OnControlCommand, menu and
// accelerator commands, the window's cursor, and an optional menu bar and
// status bar made on first request.
#pragma once

#include "ui/CoreWnd.h"
#include "ui/Menu.h"
#include "ui/RefPtr.h"
#include "ui/StatusBar.h"

#include <windows.h>

namespace Orvex::GUI::Base {

// The role of a window that hosts controls.
class CtrlParentWnd {
public:
    CtrlParentWnd() = default;
    virtual ~CtrlParentWnd() = default;
    CtrlParentWnd(const CtrlParentWnd&) = delete;
    CtrlParentWnd& operator=(const CtrlParentWnd&) = delete;
};

// IDC_ARROW as a wide resource identifier.
inline const LPCWSTR arrowCursorId = MAKEINTRESOURCEW(32512);

class AppWnd : public CtrlParentWnd {
public:
    // frameWindow: the window whose messages this part handles.
    explicit AppWnd(CoreWnd* frameWindow);
    // Releases the status bar and the menu and puts the arrow cursor back.
    ~AppWnd() override;

    // A notification of a child control (after the control's own OnCommand).
    virtual bool OnControlCommand(HWND control, UINT code, WPARAM value, LRESULT& result);
    virtual Core::RefPtr<Parts::Menu> AcquireMenu();
    virtual Core::RefPtr<Control::StatusBar> AcquireStatusBar();
    // Room taken from the client area by the framework's own bars.
    virtual void GetReservedSize(int& width, int& height);
    virtual bool OnAccelerator(WPARAM wParam);
    virtual bool OnMenuCommand(WPARAM wParam, bool fromAccelerator, LRESULT& result);
    virtual bool OnMenuItemByPosition(HMENU menu, UINT index, LRESULT& result);

    // The framework handling of the frame window's messages; answers whether
    // the message was consumed.
    bool HandleAppMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // WM_COMMAND / WM_NOTIFY from a control: to the control's OnCommand,
    // then to OnControlCommand.
    bool RouteControlNotification(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The cursor shape (a system cursor identifier such as arrowCursorId) the
    // window wants; it is set with the next message of the window.
    void SetWantedCursor(LPCWSTR cursorId) { wantedCursor = cursorId; }

    // The menu command identifiers that reach OnMenuCommand.
    static constexpr UINT firstMenuCommand = 0x400;
    static constexpr UINT lastMenuCommand = 0x7FFF;

protected:
    CoreWnd* frameWindow;
    bool confirmCloseWindow = false;
    bool closeQuits = true;
    bool confirmQuit = true;
    bool minSizeEnabled = false;
    bool closeOnDriveRemoval = false;
    int minWidth = 0;
    int minHeight = 0;
    const wchar_t* caption = nullptr; // question box title; null: "Query"
    LPCWSTR currentCursor = arrowCursorId;
    LPCWSTR wantedCursor = arrowCursorId;
    Core::RefPtr<Parts::Menu> menu;
    Core::RefPtr<Control::StatusBar> statusBar;

private:
    bool HandleOwnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                LRESULT& result);
    // Answers true when the user said No (the window stays).
    bool AskedNo(const wchar_t* question);
};

} // namespace Orvex::GUI::Base
