#include "ui/CommonCtrlInit.h"

#include <windows.h>
// commctrl.h needs the types of windows.h.
#include <commctrl.h>

namespace Orvex::GUI::Control {

namespace {
// Controls are constructed on the window thread only.
bool initialised = false;
int initialisations = 0;
} // namespace

CommonCtrlInit::CommonCtrlInit() {
    if (initialised) {
        return;
    }
    initialised = true;
    INITCOMMONCONTROLSEX classes = {};
    classes.dwSize = sizeof(classes);
    classes.dwICC =
        ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES;
    ++initialisations;
    InitCommonControlsEx(&classes);
}

int CommonCtrlInit::InitialisationCount() {
    return initialisations;
}

} // namespace Orvex::GUI::Control
