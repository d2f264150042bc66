// A single top-level window made from a framework window class.
#pragma once

#include "ui/CoreWnd.h"

namespace Orvex::GUI::Base {

class SDIWnd : public CoreWnd {
public:
    // Sizable overlapped window at the system's default place and size.
    virtual bool Create(const wchar_t* title, Core::RefPtr<WndClass> windowClass,
                        CoreWnd* parentWnd);
    // Fixed-size window (caption, system menu, minimise box) with the given
    // outer width and height.
    virtual bool Create(const wchar_t* title, int width, int height,
                        Core::RefPtr<WndClass> windowClass, CoreWnd* parentWnd);

protected:
    bool CreateTopLevel(const wchar_t* title, DWORD style, int width, int height,
                        Core::RefPtr<WndClass>& newClass, CoreWnd* parentWnd);
};

} // namespace Orvex::GUI::Base
