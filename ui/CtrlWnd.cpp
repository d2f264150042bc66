/*
 * Takes over a newly made control window by storing the object in the window's user data and
 * swapping its window procedure for ControlProc. From then on a message goes first to the object's
 * OnMessage, then to AnswerChildColour and last to the control's own procedure, kept in savedProc.
 * Notifications arrive separately through OnCommand, which turns their codes into the virtual
 * events. Giving the window back must come before destroying it, so that no late message reaches
 * an object that is going away.
 */
#include "ui/CtrlWnd.h"

namespace Orvex::GUI::Base {

CtrlWnd::~CtrlWnd() {
    DestroyControlWindow();
}

void CtrlWnd::SetBorder(bool border) {
    if (!hwnd) {
        return;
    }
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    style = border ? (style | WS_BORDER) : (style & ~static_cast<LONG>(WS_BORDER));
    SetWindowLongW(hwnd, GWL_STYLE, style);
    ApplyStyle();
}

// The size is cut to 16 bits, so a value above 65535 would wrap.
uint16_t CtrlWnd::GetHeight() {
    int width = 0;
    int height = 0;
    GetSize(width, height, false);
    return static_cast<uint16_t>(height);
}

uint16_t CtrlWnd::GetWidth() {
    int width = 0;
    int height = 0;
    GetSize(width, height, false);
    return static_cast<uint16_t>(width);
}

bool CtrlWnd::OnCommand(HWND control, UINT code, WPARAM, LRESULT&) {
    if (control != hwnd) {
        return false;
    }
    // The three tests are independent, so one code may raise several events. The focused flag
    // changes before its handler runs, and IsFocused is therefore already right inside it.
    if (IsChangeCode(code)) {
        OnChange();
    }
    if (IsFocusGainCode(code)) {
        focused = true;
        OnFocusGain();
    }
    if (IsFocusLossCode(code)) {
        focused = false;
        OnFocusLoss();
    }
    return false;
}

void CtrlWnd::ApplyStyle() {
    // The system caches frame data, so a changed bit such as WS_BORDER takes effect only with
    // SWP_FRAMECHANGED. SWP_SHOWWINDOW also makes a hidden control visible.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INTERNALPAINT);
}

void CtrlWnd::AttachControl() {
    if (!hwnd) {
        return;
    }
    // Stored before the swap, because ControlProc finds the object through the user data.
    StoreInUserData();
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    // Already taken over: saving ControlProc as savedProc would make it call itself without end.
    if (current == &ControlProc) {
        return;
    }
    savedProc = current;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc));
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
}

void CtrlWnd::DetachControl() {
    if (!hwnd) {
        return;
    }
    // savedProc keeps its value here; the callers clear it once the window is gone.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (savedProc) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(savedProc));
    }
}

void CtrlWnd::DestroyControlWindow() {
    // Detaching first sends WM_DESTROY straight to the control's own procedure. OnMessage is not
    // called for it, which matters in the destructor, where the derived parts no longer exist.
    DetachControl();
    DestroyOwnWindow();
    savedProc = nullptr;
}

bool CtrlWnd::MakeControlWindow(const wchar_t* className, DWORD style, const wchar_t* text, int x,
                                int y, int width, int height) {
    hInstance = parent->GetInstance();
    hwnd = CreateWindowExW(0, className, text, style, x, y, width, height, parent->GetHwnd(),
                           nullptr, hInstance, nullptr);
    // Messages sent during creation, such as WM_CREATE, have gone to the control's own procedure
    // only. A failed creation leaves hwnd null, and the call then does nothing.
    AttachControl();
    return hwnd != nullptr;
}

bool CtrlWnd::CreateChild(CoreWnd* parentWnd, const RECT* rect, const wchar_t* className,
                          DWORD style, const wchar_t* text) {
    parent = parentWnd;
    // Runs before the parent is checked, so a null parent still removes the previous window.
    DestroyControlWindow();
    if (!parent) {
        return false;
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (rect) {
        x = rect->left;
        y = rect->top;
        // A RECT holds edges while creation wants sizes: left 10 and right 110 give width 100.
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
    } else {
        parent->GetSize(width, height, false);
    }
    return MakeControlWindow(className, style, text, x, y, width, height);
}

CtrlWnd* CtrlWnd::FromControl(HWND window) {
    // The procedure is compared first because the user data of a foreign window need not be a
    // CtrlWnd, and the cast below could not tell.
    if (!window ||
        reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) != &ControlProc) {
        return nullptr;
    }
    return static_cast<CtrlWnd*>(FromUserData(window));
}

LRESULT CALLBACK CtrlWnd::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CtrlWnd*>(FromUserData(window));
    if (!self) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Copied now, since a handler that runs DestroyControlWindow clears savedProc before the call
    // further down needs it.
    const WNDPROC ownProc = self->savedProc;
    if (message == WM_DESTROY) {
        self->DetachControl();
    }

    LRESULT result = 0;
    if (self->OnMessage(window, message, wParam, lParam, result)) {
        if (message == WM_DESTROY) {
            self->hwnd = nullptr;
            self->savedProc = nullptr;
        }
        return result;
    }

    if (AnswerChildColour(message, wParam, result)) {
        return result;
    }

    const LRESULT answer = ownProc ? CallWindowProcW(ownProc, window, message, wParam, lParam)
                                   : DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        // Given back: the object's destructor finds no window to destroy.
        self->hwnd = nullptr;
        self->savedProc = nullptr;
    }
    return answer;
}

} // namespace Orvex::GUI::Base
