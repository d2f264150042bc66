#pragma once
// The screen saver's active flag, recorded at start and written back at the end.
// Windows only.

namespace Dededid {

// True when the screen saver is active, or when the system cannot say.
bool ScreenSaverActive();
void SetScreenSaverActive(bool active);

} // namespace Dededid
