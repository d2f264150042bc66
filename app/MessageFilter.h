#pragma once
// Messages that processes of lower rights may send to an elevated Glimra.
// Windows only.

#include <windows.h>

namespace Dededid {

// Lets message through the filter that keeps the messages of processes of
// lower integrity (a second start, a restarted shell) from window, which the
// system would otherwise drop. Does nothing before Windows 7, which has no
// such filter, and for no window or message 0.
void AllowMessageFromLowerRights(HWND window, UINT message);

// ChangeWindowMessageFilterEx, or a test's stand-in for it.
using MessageFilterCall = BOOL(WINAPI*)(HWND window, UINT message, DWORD action, void* status);
// Replaces the call (null: the system's own again); answers the previous
// replacement.
MessageFilterCall SetMessageFilterCall(MessageFilterCall call);

} // namespace Dededid
