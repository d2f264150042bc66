// A drop-down list: a "COMBOBOX" window whose list the user can only pick from.
#pragma once

#include "ui/ComboBox.h"

namespace Orvex::GUI::Control {

class DropList : public ComboBox {
public:
    // Visible, scrolling, tab-stop drop-down list; rect's height is that of
    // the whole control with its list dropped down.
    bool Create(Base::CoreWnd* parent, const RECT* rect, const wchar_t* text) override;
};

} // namespace Orvex::GUI::Control
