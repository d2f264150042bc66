// The main window of an application: a single top-level window joined with
// the application-window part.
#pragma once

#include "ui/AppWnd.h"
#include "ui/SDIWnd.h"

namespace Orvex::GUI {

class SDIAppWnd : public Base::SDIWnd, public Base::AppWnd {
public:
    SDIAppWnd();
    ~SDIAppWnd() override = default;

    // The window's size less (raw false) the room reserved by the bars.
    void GetSize(int& width, int& height, bool raw) override;
    // With raw true the reserved room is added to the given size first.
    void SetSize(uint16_t width, uint16_t height, bool raw) override;
    // Re-attaches the menu on WM_SHOWWINDOW, then HandleAppMessage.
    bool OnFrameworkMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

    // Places the window in the middle of the full-screen client area.
    void CentreOnScreen();
};

} // namespace Orvex::GUI
