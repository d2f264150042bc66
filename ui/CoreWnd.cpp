/*
 * Ties a window handle to its C++ object through the window's user data and passes messages to the
 * object's virtual handlers. WindowProc makes the link on WM_CREATE from the creation parameter
 * and undoes it on WM_NCDESTROY; DestroyOwnWindow undoes it earlier when the object goes first.
 * The hwnd member and the user data must therefore change together. Most operations do nothing
 * while hwnd is null.
 */
#include "ui/CoreWnd.h"

#include "ui/CtrlWnd.h"
#include "ui/MessageLoop.h"

namespace Orvex::GUI::Base {

CoreWnd::~CoreWnd() {
    // The window goes first, because Windows cannot unregister a class that still has windows.
    DestroyOwnWindow();
    windowClass.Release();
}

void CoreWnd::DestroyOwnWindow() {
    if (!hwnd) {
        return;
    }
    HWND window = hwnd;
    // With the link cleared, WindowProc finds no object and gives the messages sent by
    // DestroyWindow to DefWindowProcW. OnDestroy is thus not reached from here, which matters in
    // the destructor, where the derived part is already gone.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    hwnd = nullptr;
    DestroyWindow(window);
}

void CoreWnd::Enable(bool enable) {
    if (hwnd) {
        EnableWindow(hwnd, enable ? TRUE : FALSE);
    }
}

void CoreWnd::Show(int command) {
    if (!hwnd) {
        return;
    }
    ShowWindow(hwnd, command);
    if (command != SW_HIDE) {
        RepaintChildren();
    }
}

void CoreWnd::SwitchTo() {
    if (hwnd) {
        SwitchToThisWindow(hwnd, FALSE);
    }
}

namespace {

void AdjustToWindow(HWND window, RECT& rect) {
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)),
                       GetMenu(window) != nullptr,
                       static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
}

BOOL CALLBACK RepaintChild(HWND child, LPARAM) {
    // FALSE skips erasing the background; UpdateWindow then paints at once instead of waiting for
    // the queue.
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
    return TRUE;
}

} // namespace

void CoreWnd::GetSize(int& width, int& height, bool raw) {
    if (!hwnd) {
        width = 0;
        height = 0;
        return;
    }
    RECT rect = {};
    GetClientRect(hwnd, &rect);
    if (!raw) {
        // Adjusting moves left and top below zero. If the frame adds 8 at the sides and bottom and
        // 31 on top, a 400 by 300 client area becomes (-8, -31, 408, 308), so the size is 416 by
        // 339.
        AdjustToWindow(hwnd, rect);
    }
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

void CoreWnd::SetSize(uint16_t width, uint16_t height, bool raw) {
    if (!hwnd) {
        return;
    }
    if (!raw) {
        RECT rect = {0, 0, width, height};
        AdjustToWindow(hwnd, rect);
        width = static_cast<uint16_t>(rect.right - rect.left);
        height = static_cast<uint16_t>(rect.bottom - rect.top);
    }
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

bool CoreWnd::OnFrameworkMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}
bool CoreWnd::OnMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}
bool CoreWnd::OnExtraMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}
void CoreWnd::Idle() {
    SwitchToThread();
}

void CoreWnd::RepaintChildren() {
    if (!hwnd) {
        return;
    }
    EnumChildWindows(hwnd, &RepaintChild, 0);
    Core::Thread::DrainMessages();
}

bool CoreWnd::AnswerChildColour(UINT message, WPARAM wParam, LRESULT& result) {
    switch (message) {
    case WM_CTLCOLOREDIT:
        // Only the font is chosen here; false lets default processing supply the brush. The stock
        // objects used in this function need no deleting.
        SelectObject(reinterpret_cast<HDC>(wParam), GetStockObject(DEFAULT_GUI_FONT));
        return false;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return true;
    default:
        return false;
    }
}

CoreWnd* CoreWnd::FromUserData(HWND window) {
    return reinterpret_cast<CoreWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void CoreWnd::StoreInUserData() {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CoreWnd* CoreWnd::FromHandle(HWND window) {
    if (!window) {
        return nullptr;
    }
    // Only windows whose procedure is one of ours hold an object in their
    // user data; any other window's user data is not ours to read.
    const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    // A window subclassed with some other procedure also fails this test and yields null.
    if (proc != &CoreWnd::WindowProc && proc != &CtrlWnd::ControlProc) {
        return nullptr;
    }
    return FromUserData(window);
}

LRESULT CALLBACK CoreWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_CREATE, such as WM_NCCREATE; these take the default
    // path below.
    CoreWnd* self = FromUserData(window);
    if (message == WM_CREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (creation && creation->lpCreateParams) {
            // The creation parameter travels as a void pointer, so it must have been passed as a
            // CoreWnd pointer; another base's address would be misread.
            self = static_cast<CoreWnd*>(creation->lpCreateParams);
            self->hwnd = window;
            self->StoreInUserData();
            self->OnCreate();
        }
    }
    if (!self) {
        return DefWindowProcW(window, message, wParam, lParam);
    }

    LRESULT result = 0;
    // Both handlers run before the decision, so OnMessage sees consumed messages too and its
    // result overwrites the framework's. Default processing runs only if both decline. The object
    // must survive its handlers, as self is used again below.
    const bool framework = self->OnFrameworkMessage(window, message, wParam, lParam, result);
    const bool own = self->OnMessage(window, message, wParam, lParam, result);
    const LRESULT answer =
        (framework || own) ? result : DefWindowProcW(window, message, wParam, lParam);

    if (message == WM_NCDESTROY) {
        // The window's last message: give the object back, so that it never
        // sees a stale handle.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (self->hwnd == window) {
            self->hwnd = nullptr;
        }
    }
    return answer;
}

} // namespace Orvex::GUI::Base
