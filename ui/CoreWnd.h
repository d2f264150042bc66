// Base of every window object: one object owns at most one window and gets
// its messages through virtual handlers. A handler answers true when it has
// consumed the message; it then has stored the message result in `result`.
#pragma once

#include "ui/RefPtr.h"
#include "ui/WndClass.h"

#include <cstdint>
#include <windows.h>

namespace Orvex::GUI::Base {

class CoreWnd {
public:
    CoreWnd() = default;
    // Destroys the window the object still owns, then releases the class.
    virtual ~CoreWnd();

    CoreWnd(const CoreWnd&) = delete;
    CoreWnd& operator=(const CoreWnd&) = delete;

    virtual void Enable(bool enable);
    // ShowWindow; for any command but SW_HIDE also RepaintChildren.
    virtual void Show(int command);
    virtual void SwitchTo();
    // Client size, or (raw false) the whole window's size for that client size.
    virtual void GetSize(int& width, int& height, bool raw);
    // Outer size; with raw false the values are a client size.
    virtual void SetSize(uint16_t width, uint16_t height, bool raw);
    // Called on WM_CREATE, inside CreateWindowExW, with the window already set.
    virtual void OnCreate() {}
    virtual void OnDestroy() {}
    // Framework handling; WindowProc calls it for every message first.
    virtual bool OnFrameworkMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    LRESULT& result);
    // The owner's handling; called for every message, also one already consumed.
    virtual bool OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT& result);
    virtual bool OnExtraMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                LRESULT& result);
    virtual void Idle();

    // Invalidates and updates every descendant window, then DrainMessages.
    void RepaintChildren();

    HWND GetHwnd() const { return hwnd; }
    HINSTANCE GetInstance() const { return hInstance; }
    CoreWnd* GetParent() const { return parent; }
    const Core::RefPtr<WndClass>& GetWindowClass() const { return windowClass; }

    // The window procedure of every framework-registered class.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The colour messages of child controls: WM_CTLCOLOREDIT gets the
    // default GUI font and goes on (false); button, dialog and static
    // colours get a transparent background and the null brush (true).
    static bool AnswerChildColour(UINT message, WPARAM wParam, LRESULT& result);

    // The object of a framework window or control; null for any other window.
    static CoreWnd* FromHandle(HWND window);

protected:
    // Destroys the owned window (if any) without its messages reaching the
    // object any more.
    void DestroyOwnWindow();

    // The window's user data as an object pointer, for windows known to hold one.
    static CoreWnd* FromUserData(HWND window);
    void StoreInUserData();

    HWND hwnd = nullptr;
    HINSTANCE hInstance = nullptr;
    WNDPROC savedProc = nullptr;
    CoreWnd* parent = nullptr;
    Core::RefPtr<WndClass> windowClass;
};

} // namespace Orvex::GUI::Base
