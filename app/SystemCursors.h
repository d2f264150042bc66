#pragma once
// The real mouse pointer is hidden on the whole desktop while the magnifier
// runs; it draws its own copy of the arrow into every frame. Windows only.

#include "ui/UniqueHandle.h"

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

// Copies of the system cursors of kReplacedCursors as they looked when
// saved, to put back while the pointer is on a display the magnified picture
// does not cover, without reloading the scheme.
class SavedSystemCursors {
public:
    // Copies every cursor's current picture (call before they are replaced).
    // False when one could not be copied; the others are still kept.
    bool Save();
    // Hands the system a fresh copy of each saved cursor (it destroys the
    // cursor it takes), so this can be done again and again.
    void PutBack() const;
    HCURSOR Saved(int index) const { return copies[index].Get(); }

private:
    Orvex::Core::UniqueCursor copies[13];
};

} // namespace Dededid
