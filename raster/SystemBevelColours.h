#pragma once
// Windows only: the button colours of the current colour scheme, which the
// bevel uses from the start of the Windows build.

#include "raster/Stretch.h"

namespace Raster {

// COLOR_BTNHIGHLIGHT and COLOR_BTNSHADOW, asked from the system on every call.
BevelColourValues SystemButtonColours();
// Makes DrawBevel ask the system again after SetBevelColours.
void InstallSystemBevelColours();

} // namespace Raster
