/*
 * Reads the current mode of the primary display and applies it again with a forced reset, either
 * across an object's lifetime or within one call.
 */
#include "app/ColourDepth.h"

namespace Orvex::GUI::Tools {

static_assert(sizeof(DEVMODEW) == 220, "the display functions are given this record size");

ColourDepth::ColourDepth() : savedMode{} {
    savedMode.dmSize = sizeof(DEVMODEW);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &savedMode);
}

ColourDepth::~ColourDepth() {
    ChangeDisplaySettingsW(&savedMode, CDS_RESET);
}

void ResetDisplayMode() {
    DEVMODEW mode{};
    mode.dmSize = sizeof(DEVMODEW);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    // Only the fields flagged here are applied, so the refresh rate just read is not.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    ChangeDisplaySettingsW(&mode, CDS_RESET);
}

} // namespace Orvex::GUI::Tools
