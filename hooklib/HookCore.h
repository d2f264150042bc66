#pragma once
// The hook procedures and exported operations of the hook library, over a
// HookContext. The library binds them to its own state; tests bind them to a
// state of their own. Windows only.

#include "hooklib/SharedHookState.h"

namespace Pellomarck {

extern const wchar_t kRefreshMessageName[]; // "Pellomarck_Refresh_Message"

// The procedures the library installs.
struct HookProcedures {
    HOOKPROC mouse;
    HOOKPROC keyboard;
    WINEVENTPROC windowEvent;
};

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
BOOL Park(HookContext& context);
// Has the keyboard procedure forget the reserved key's hold and every
// swallowed key-down before its next event; callable from any thread.
BOOL RequestKeyReset(HookContext& context);

// Hook procedure bodies.
LRESULT MouseEvent(HookContext& context, int code, WPARAM message, LPARAM event);
LRESULT KeyboardEvent(HookContext& context, int code, WPARAM message, LPARAM event);
void WindowEvent(HookContext& context, DWORD event, HWND window);

// The nearest point of rect (right and bottom exclusive), as the system keeps
// the pointer within a monitor or the clip rectangle; an empty rect keeps
// nothing.
POINT KeepPointWithin(POINT point, const RECT& rect);

// Reads the cursor handle and position into tracking, with this thread's
// input attached to the foreground thread's.
void RefreshPointer(CursorReport& tracking);
// The foreground thread's caret in screen pixels; 0, 0 when it has none.
// A result counts as a caret only when x and y are both non-zero.
ScreenPoint CaretScreenPosition();

} // namespace Pellomarck
