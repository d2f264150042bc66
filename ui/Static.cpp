/*
 * Makes a text label and aligns it by rewriting style bits of the live window.
 */
#include "ui/Static.h"

namespace Orvex::GUI::Control {

bool Static::Create(Base::CoreWnd* parentWnd, const RECT* rect, const wchar_t* text) {
    return CreateChild(parentWnd, rect, L"Static", WS_CHILD | WS_VISIBLE, text);
}

void Static::SetHorizontalAlignment(int alignment) {
    if (!hwnd) {
        return;
    }
    // Both bits are cleared first: SS_RIGHT (2) combined with SS_CENTER (1) would give 3, a
    // different kind of static control.
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE) & ~static_cast<LONG>(SS_CENTER | SS_RIGHT);
    SetWindowLongW(hwnd, GWL_STYLE, style);
    ApplyStyle();
    LONG aligned = style;
    switch (alignment) {
    case 0:
        break;
    case 1:
        aligned |= SS_CENTER;
        break;
    case 2:
        aligned |= SS_RIGHT;
        break;
    default:
        // The cleared style is already applied, so the text is left-aligned.
        return;
    }
    SetWindowLongW(hwnd, GWL_STYLE, aligned);
    ApplyStyle();
}

} // namespace Orvex::GUI::Control
