// Base of every control object: a window of a system control class (combo
// box, static, status bar) that the object takes over with ControlProc right
// after creating it. The control's notifications, routed back by its parent
// (AppWnd), become events of the object.
#pragma once

#include "ui/CommonCtrlInit.h"
#include "ui/CoreWnd.h"

#include <cstdint>
#include <windows.h>

namespace Orvex::GUI::Base {

class CtrlWnd : public CoreWnd, public Control::CommonCtrlInit {
public:
    CtrlWnd() = default;
    // Gives the control back, destroys it, releases the class.
    ~CtrlWnd() override;

    // Makes the control window as a child of parent (required), at rect in
    // the parent's client coordinates or, without one, over the parent's
    // whole size. Answers whether a window was made.
    virtual bool Create(CoreWnd* parent, const RECT* rect, const wchar_t* text) = 0;
    virtual void SetBorder(bool border);
    virtual void SetHorizontalAlignment(int alignment) { (void)alignment; }
    virtual void SetVerticalAlignment(int alignment) { (void)alignment; }
    virtual uint16_t GetHeight();
    virtual uint16_t GetWidth();
    virtual bool IsFocusGainCode(UINT code) { return (void)code, false; }
    virtual bool IsFocusLossCode(UINT code) { return (void)code, false; }
    virtual bool IsChangeCode(UINT code) { return (void)code, false; }
    virtual void OnChange() {}
    virtual void OnFocusGain() {}
    virtual void OnFocusLoss() {}
    // Turns a notification of this control into OnChange / OnFocusGain /
    // OnFocusLoss. Always answers false, so the parent sees it as well.
    virtual bool OnCommand(HWND control, UINT code, WPARAM wParam, LRESULT& result);

    // Whether the control last reported gaining the focus.
    bool IsFocused() const { return focused; }

    // The procedure installed in place of the control's own.
    static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The control object of a window taken over by ControlProc, else null.
    static CtrlWnd* FromControl(HWND window);

protected:
    // Frame change and redraw after a style change.
    void ApplyStyle();
    // Takes the created window over: user data, ControlProc, default GUI font.
    void AttachControl();
    // Puts the control's own procedure back and clears the user data.
    void DetachControl();
    // Gives the control back and destroys it; the object then owns no window.
    void DestroyControlWindow();

    // The shared creation of the child controls: forgets a previous window,
    // places the new one at rect (or over the parent's size) and attaches it.
    bool CreateChild(CoreWnd* parentWnd, const RECT* rect, const wchar_t* className, DWORD style,
                     const wchar_t* text);
    // CreateWindowExW of a child control at the given place, then AttachControl.
    bool MakeControlWindow(const wchar_t* className, DWORD style, const wchar_t* text, int x, int y,
                           int width, int height);

    bool focused = false;
};

} // namespace Orvex::GUI::Base
