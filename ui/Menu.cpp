/*
 * Ties a system menu handle to an object; a failed creation leaves it null.
 */
#include "ui/Menu.h"

namespace Orvex::GUI::Parts {

Menu::Menu(bool popup) : handle(popup ? CreatePopupMenu() : CreateMenu()), popup(popup) {}

Menu::~Menu() {
    if (handle && !notOwned) {
        DestroyMenu(handle);
    }
}

} // namespace Orvex::GUI::Parts
