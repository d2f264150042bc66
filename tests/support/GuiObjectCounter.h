#pragma once
// Counts the GDI and USER objects this test program makes and destroys, by
// putting counting wrappers in place of the system's functions in the
// program's import table. Wine answers 0 for a process's GDI and USER object
// counts; here a leak shows as an object made and never destroyed.
//
// Counted: cursors and icons (CreateCursor, CreateIcon, CreateIconIndirect,
// CopyIcon, CopyImage, LoadImageW without LR_SHARED; DestroyCursor,
// DestroyIcon; a cursor the system took with SetSystemCursor counts as
// destroyed, as the system destroys it), the bitmaps GetIconInfo hands out,
// bitmaps, brushes, pens, fonts and regions (DeleteObject), memory and
// display device contexts (DeleteDC), window device contexts (GetDC,
// GetWindowDC, GetDCEx; ReleaseDC), windows and menus (alive while IsWindow
// and IsMenu say so), and hooks (SetWindowsHookExW, SetWinEventHook;
// UnhookWindowsHookEx, UnhookWinEvent). Only calls from the program's own
// code are seen, not those the system's libraries make among themselves.
// Windows only; one counter at a time.

#include <cstddef>
#include <string>

namespace TestSupport {

class GuiObjectCounter {
public:
    // Puts the wrappers in; objects made before are not counted.
    GuiObjectCounter();
    // Puts the system's functions back.
    ~GuiObjectCounter();
    GuiObjectCounter(const GuiObjectCounter&) = delete;
    GuiObjectCounter& operator=(const GuiObjectCounter&) = delete;

    // How many of the functions were found in the import table and wrapped.
    int Wrapped() const;
    // Objects made since the counter was put in that still exist.
    std::size_t Live() const;
    // Objects made since the counter was put in, destroyed or not.
    std::size_t Made() const;
    // The live objects by kind, e.g. "2 bitmaps, 1 window"; "none".
    std::string Describe() const;
};

} // namespace TestSupport
