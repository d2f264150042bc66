// A text label: a window of the system class "Static".
#pragma once

#include "ui/CtrlWnd.h"

namespace Orvex::GUI::Control {

class Static : public Base::CtrlWnd {
public:
    // Visible child window "Static" with the text.
    bool Create(Base::CoreWnd* parent, const RECT* rect, const wchar_t* text) override;
    // 0 left, 1 centred (SS_CENTER), 2 right (SS_RIGHT); other values left.
    void SetHorizontalAlignment(int alignment) override;
};

} // namespace Orvex::GUI::Control
