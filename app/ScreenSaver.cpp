#include "app/ScreenSaver.h"

#include <windows.h>

namespace Dededid {

bool ScreenSaverActive() {
    BOOL active = FALSE;
    if (!SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) {
        return true;
    }
    return active != FALSE;
}

void SetScreenSaverActive(bool active) {
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active ? 1 : 0, nullptr, 0);
}

} // namespace Dededid
