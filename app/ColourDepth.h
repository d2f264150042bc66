#pragma once
// The display mode of the primary display, saved at start and applied again
// at the end. Windows only.

#include <windows.h>

namespace Orvex::GUI::Tools {

class ColourDepth {
public:
    ColourDepth();
    // Applies the saved mode (the system changes mode even when it is the current one).
    virtual ~ColourDepth();
    ColourDepth(const ColourDepth&) = delete;
    ColourDepth& operator=(const ColourDepth&) = delete;

    const DEVMODEW& SavedMode() const { return savedMode; }

private:
    DEVMODEW savedMode;
};

// Applies the current mode of the primary display again, limited to its
// depth, width and height.
void ResetDisplayMode();

} // namespace Orvex::GUI::Tools
