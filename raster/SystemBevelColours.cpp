#include "raster/SystemBevelColours.h"

#include "raster/Stretch.h"

#include <windows.h>

namespace Raster {

namespace {

BevelColourValues SystemButtonColours() {
    return BevelColourValues{static_cast<std::uint32_t>(GetSysColor(COLOR_BTNHIGHLIGHT)),
                             static_cast<std::uint32_t>(GetSysColor(COLOR_BTNSHADOW))};
}

} // namespace

void InstallSystemBevelColours() {
    SetBevelColourSource(&SystemButtonColours);
}

} // namespace Raster
