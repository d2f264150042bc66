#pragma once
// Windows only: makes DrawBevel ask the system for the button colours on every call.

namespace Raster {

void InstallSystemBevelColours();

} // namespace Raster
