// A status bar ("msctls_statusbar32") along the bottom of its parent, with
// parts laid out from size rules: a positive rule is a percentage of the
// bar's width, a negative one a width in pixels, 0 the flexible part, which
// ends where the parts after it begin.
#pragma once

#include "ui/CtrlWnd.h"

#include <cstdint>
#include <memory>

namespace Orvex::GUI::Control {

class StatusBar : public Base::CtrlWnd {
public:
    // Hidden until shown; the control places itself; rect and text are not used.
    bool Create(Base::CoreWnd* parent, const RECT* rect, const wchar_t* text) override;
    // On WM_SIZE of its own window: LayoutParts with the new width.
    bool OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                   LRESULT& result) override;
    // Forgets the parts and destroys the bar's window.
    virtual void Reset();

    // Replaces the part rules (count 0 removes them) and lays the parts out
    // for the bar's width. Answers false when the arrays cannot be made.
    bool SetParts(const int16_t* rules, uint8_t count);

    // Computes the right edge of each part for width w (0xFFFF: the bar's
    // client width) and gives them to the control.
    void LayoutParts(uint16_t width);

    uint8_t GetPartCount() const { return partCount; }
    const int32_t* GetPartEdges() const { return partEdges.get(); }

protected:
    uint8_t partCount = 0;
    std::unique_ptr<int16_t[]> partSpecs;
    std::unique_ptr<int32_t[]> partEdges;
};

} // namespace Orvex::GUI::Control
