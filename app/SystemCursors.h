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

// Hands a cursor to the system in place of one of its own (SetSystemCursor by
// default). True when the system took the cursor over.
using CursorReplaceFunction = BOOL(WINAPI*)(HCURSOR cursor, DWORD id);
// Puts in another function (null for the default) and answers the previous
// one. For tests, which record the replacements instead of making them.
CursorReplaceFunction SetCursorReplaceFunction(CursorReplaceFunction function);

} // namespace Dededid
