// A combo box: its change and focus notification codes, and adding and
// reading items. DropList (ui/DropList.h) is the form that makes a window.
#pragma once

#include "ui/CtrlWnd.h"

#include <cstdint>

namespace Orvex::GUI::Control {

class ComboBox : public Base::CtrlWnd {
public:
    // CBN_SETFOCUS or CBN_DROPDOWN.
    bool IsFocusGainCode(UINT code) override;
    // CBN_KILLFOCUS or CBN_CLOSEUP.
    bool IsFocusLossCode(UINT code) override;
    // CBN_SELCHANGE or CBN_EDITCHANGE.
    bool IsChangeCode(UINT code) override;

    // Adds an item with its data and answers its index, or CB_ERR /
    // CB_ERRSPACE unchanged (then nothing else happens). With select, the
    // first successful addition selects item 0, later ones the new item.
    // CB_ERR without a window.
    LRESULT AddItem(const wchar_t* text, uint32_t data, bool select);
    // CB_ERR when nothing is selected or there is no window.
    LRESULT GetCurSel();
    // Item data of the current selection; CB_ERR without a selection.
    LRESULT GetCurSelData();
    LRESULT GetCount();

    // True until the first successful AddItem.
    bool IsEmpty() const { return empty; }

protected:
    bool empty = true;
};

} // namespace Orvex::GUI::Control
