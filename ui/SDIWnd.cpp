/*
 * Both Create overloads end in CreateTopLevel, differing only in style and size; it replaces the
 * window and the class reference the object held before.
 */
#include "ui/SDIWnd.h"

namespace Orvex::GUI::Base {

bool SDIWnd::Create(const wchar_t* title, Core::RefPtr<WndClass> newClass, CoreWnd* parentWnd) {
    // With CW_USEDEFAULT as width the system chooses both sizes and ignores the 10.
    return CreateTopLevel(title, WS_VISIBLE | WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 10, newClass,
                          parentWnd);
}

bool SDIWnd::Create(const wchar_t* title, int width, int height, Core::RefPtr<WndClass> newClass,
                    CoreWnd* parentWnd) {
    return CreateTopLevel(title, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, width,
                          height, newClass, parentWnd);
}

bool SDIWnd::CreateTopLevel(const wchar_t* title, DWORD style, int width, int height,
                            Core::RefPtr<WndClass>& newClass, CoreWnd* parentWnd) {
    // The old window goes before windowClass is replaced, since a class cannot be unregistered
    // while a window of it exists.
    if (hwnd) {
        DestroyWindow(hwnd);
        hwnd = nullptr;
    }
    hInstance = newClass ? newClass->GetInstance() : nullptr;
    parent = parentWnd;
    windowClass = newClass;
    // This empties the by-value copy of the Create overload, not the caller's reference.
    newClass.Release();
    if (!windowClass) {
        return false;
    }
    // The object travels as a void pointer, so whoever reads it must cast back to exactly CoreWnd.
    HWND window =
        CreateWindowExW(WS_EX_APPWINDOW, MAKEINTRESOURCEW(windowClass->GetAtom()), title, style,
                        CW_USEDEFAULT, 0, width, height, parent ? parent->GetHwnd() : nullptr,
                        nullptr, hInstance, static_cast<CoreWnd*>(this));
    hwnd = window;
    return hwnd != nullptr;
}

} // namespace Orvex::GUI::Base
