/*
 * Reads the two button colours through GetSysColor at each call and hands that reader to the bevel
 * as its colour source.
 */
#include "raster/SystemBevelColours.h"

#include <windows.h>

namespace Raster {

BevelColourValues SystemButtonColours() {
    return BevelColourValues{static_cast<std::uint32_t>(GetSysColor(COLOR_BTNHIGHLIGHT)),
                             static_cast<std::uint32_t>(GetSysColor(COLOR_BTNSHADOW))};
}

void InstallSystemBevelColours() {
    SetBevelColourSource(&SystemButtonColours);
}

} // namespace Raster
