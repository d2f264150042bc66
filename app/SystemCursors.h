#pragma once
// The real mouse pointer is hidden on the whole desktop while the magnifier
// runs; it draws its own copy of the arrow into every frame. Windows only.

#include <windows.h>

namespace Dededid {

// The system cursors that are replaced, in the order they are replaced.
extern const DWORD kReplacedCursors[13];

// Replaces every system cursor of kReplacedCursors by an invisible 1 x 1
// cursor (hot spot 1, 1). Always true: the system takes each cursor over
// (one it refuses is destroyed again).
bool HideSystemCursors(HINSTANCE instance);
// Has the system reload the user's cursor scheme.
void RestoreSystemCursors();

} // namespace Dededid
