/*
 * Joins the top-level window with the application part and makes size calls allow for the room the
 * bars reserve. The raw flag works in opposite ways: GetSize subtracts that room when it is false,
 * SetSize adds it when it is true.
 */
#include "ui/SDIAppWnd.h"

namespace Orvex::GUI {

// SDIWnd is the first base, so the CoreWnd handed to AppWnd is already constructed.
SDIAppWnd::SDIAppWnd() : AppWnd(static_cast<Base::CoreWnd*>(this)) {
    SetCursor(LoadCursorW(nullptr, Base::arrowCursorId));
}

void SDIAppWnd::GetSize(int& width, int& height, bool raw) {
    CoreWnd::GetSize(width, height, raw);
    if (!raw) {
        int reservedWidth = 0;
        int reservedHeight = 0;
        GetReservedSize(reservedWidth, reservedHeight);
        // With 20 reserved in height, 600 becomes 580.
        width -= reservedWidth;
        height -= reservedHeight;
    }
}

void SDIAppWnd::SetSize(uint16_t width, uint16_t height, bool raw) {
    if (raw) {
        int reservedWidth = 0;
        int reservedHeight = 0;
        GetReservedSize(reservedWidth, reservedHeight);
        width = static_cast<uint16_t>(width + reservedWidth);
        height = static_cast<uint16_t>(height + reservedHeight);
    }
    CoreWnd::SetSize(width, height, raw);
}

bool SDIAppWnd::OnFrameworkMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   LRESULT& result) {
    // The message is not used up here; it still goes on to HandleAppMessage.
    if (message == WM_SHOWWINDOW && menu) {
        SetMenu(window, menu->GetHandle());
    }
    return HandleAppMessage(window, message, wParam, lParam, result);
}

void SDIAppWnd::CentreOnScreen() {
    if (!hwnd) {
        return;
    }
    // The whole window's size, without taking the bars' room off.
    int width = 0;
    int height = 0;
    CoreWnd::GetSize(width, height, false);
    // A width of 800 on a 1920 area gives x 560; a window wider than the area gets a negative x.
    const int x = (GetSystemMetrics(SM_CXFULLSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYFULLSCREEN) - height) / 2;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

} // namespace Orvex::GUI
