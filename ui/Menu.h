// A menu bar or pop-up menu, held through a RefPtr; destroyed with the
// object unless marked as not owned.
#pragma once

#include <windows.h>

namespace Orvex::GUI::Parts {

class Menu {
public:
    // CreatePopupMenu when popup, else CreateMenu.
    explicit Menu(bool popup);
    ~Menu();

    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    HMENU GetHandle() const { return handle; }
    bool IsPopup() const { return popup; }
    // A handle that is not owned is left alone by the destructor.
    void SetNotOwned(bool value) { notOwned = value; }
    bool IsNotOwned() const { return notOwned; }

private:
    HMENU handle;
    bool popup;
    bool notOwned = false;
};

} // namespace Orvex::GUI::Parts
