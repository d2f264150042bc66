/*
 * Makes a combo box without an edit field by handing a fixed class and style to CreateChild.
 */
#include "ui/DropList.h"

namespace Orvex::GUI::Control {

bool DropList::Create(Base::CoreWnd* parentWnd, const RECT* rect, const wchar_t* text) {
    constexpr DWORD style =
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_HASSTRINGS | CBS_DROPDOWNLIST;
    return CreateChild(parentWnd, rect, L"COMBOBOX", style, text);
}

} // namespace Orvex::GUI::Control
