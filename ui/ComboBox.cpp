/*
 * Wraps the combo box messages for adding and reading items, and sorts notification codes into
 * focus gain, focus loss and change. The empty flag links successive AddItem calls: it decides
 * which item a selecting call picks.
 */
#include "ui/ComboBox.h"

namespace Orvex::GUI::Control {

namespace {
// Drops the high word before comparing: 0x00010001 becomes 1, which matches CBN_SELCHANGE.
uint16_t Low16(UINT code) {
    return static_cast<uint16_t>(code);
}
} // namespace

bool ComboBox::IsFocusGainCode(UINT code) {
    return Low16(code) == CBN_SETFOCUS || Low16(code) == CBN_DROPDOWN;
}

bool ComboBox::IsFocusLossCode(UINT code) {
    return Low16(code) == CBN_KILLFOCUS || Low16(code) == CBN_CLOSEUP;
}

bool ComboBox::IsChangeCode(UINT code) {
    return Low16(code) == CBN_SELCHANGE || Low16(code) == CBN_EDITCHANGE;
}

LRESULT ComboBox::AddItem(const wchar_t* text, uint32_t data, bool select) {
    // SendMessageW to no window answers 0, which would pass for item 0.
    if (!hwnd) {
        return CB_ERR;
    }
    const LRESULT index = SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index == CB_ERR || index == CB_ERRSPACE) {
        return index;
    }
    if (select) {
        SendMessageW(hwnd, CB_SETCURSEL, empty ? 0 : static_cast<WPARAM>(index), 0);
    }
    SendMessageW(hwnd, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    // Cleared even when select was false, so a later selecting call picks its own item instead of
    // item 0.
    empty = false;
    return index;
}

LRESULT ComboBox::GetCurSel() {
    if (!hwnd) {
        return CB_ERR;
    }
    return SendMessageW(hwnd, CB_GETCURSEL, 0, 0);
}

LRESULT ComboBox::GetCurSelData() {
    const LRESULT index = GetCurSel();
    if (index == CB_ERR) {
        return CB_ERR;
    }
    return SendMessageW(hwnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

LRESULT ComboBox::GetCount() {
    // Without a window SendMessageW answers 0, which is the right count here.
    return SendMessageW(hwnd, CB_GETCOUNT, 0, 0);
}

} // namespace Orvex::GUI::Control
