#pragma once
// The hook procedures and exported operations of the hook library, over a
// HookContext. The library binds them to its own state; tests bind them to a
// state of their own. Windows only.

#include "hooklib/SharedHookState.h"

namespace Pellomarck {

extern const wchar_t kRefreshMessageName[]; // "Pellomarck_Refresh_Message"

struct ScreenPoint {
    LONG x;
    LONG y;
};

// Exported operations. Before the hooks are installed (and after they are
// removed) there is no event and no lock: Poll returns the published copy at
// once and Park moves the pointer without publishing.
BOOL InstallHooks(HookContext& context, HWND target, const HookProcedures& procedures);
BOOL UninstallHooks(HookContext& context);
CursorReport* Poll(HookContext& context, DWORD milliseconds);
// Poll whose wait ends also when wake is signalled (a wait on an auto-reset
// event takes its signal); a wake handle that cannot be waited on leaves the
// plain wait.
CursorReport* PollOrWake(HookContext& context, DWORD milliseconds, HANDLE wake);
BOOL Park(HookContext& context);
// Has the keyboard procedure forget the reserved key's hold and every
// swallowed key-down before its next event; callable from any thread.
BOOL RequestKeyReset(HookContext& context);
// "Pellomarck_Refresh_Message", registered on the first call (never under
// the loader lock).
UINT RefreshMessage(SharedHookState& shared);
// On the thread that installed the hooks: when input reached no low-level
// hook for a second (see HooksLookRemoved), installs both again and forgets
// the keys they held; at most once every few seconds. The lock and the event
// stay, since the poll may be waiting on them. True when it installed them.
BOOL RenewHooks(HookContext& context);
// The tick count (GetTickCount) of the last mouse button event the mouse
// procedure saw; false before the first.
BOOL LastMouseButton(const HookContext& context, DWORD* tick);

// Hook procedure bodies.
LRESULT MouseEvent(HookContext& context, int code, WPARAM message, LPARAM event);
LRESULT KeyboardEvent(HookContext& context, int code, WPARAM message, LPARAM event);
void WindowEvent(HookContext& context, DWORD event, HWND window);

// The nearest point of rect (right and bottom exclusive), as the system keeps
// the pointer within a monitor or the clip rectangle; an empty rect keeps
// nothing.
POINT KeepPointWithin(POINT point, const RECT& rect);

// The foreground thread's caret in screen pixels; 0, 0 when it has none.
// A result counts as a caret only when x and y are both non-zero.
ScreenPoint CaretScreenPosition(const DpiCalls& calls);

} // namespace Pellomarck
