#pragma once
// The hook procedures and exported operations of the hook library, over a
// HookContext. The library binds them to its shared state; tests bind them to
// a private one. Windows only.

#include "hooklib/SharedHookState.h"

namespace Pellomarck {

extern const wchar_t kRefreshEventName[];   // "Pellomarck_Refresh_Event"
extern const wchar_t kInterlockName[];      // "Pellomarck_Interlock"
extern const wchar_t kRefreshMessageName[]; // "Pellomarck_Refresh_Message"

// The procedures the library installs.
struct HookProcedures {
    HOOKPROC mouse;
    HOOKPROC keyboard;
    HOOKPROC callWndProcRet;
    WINEVENTPROC windowEvent;
};

struct ScreenPoint {
    LONG x;
    LONG y;
};

// Exported operations. The event and lock handles in the shared state belong
// to the process that installed last; in any other process the operations
// leave them alone: UninstallHooks only removes the hooks, Poll returns the
// published copy at once and Park moves the pointer without publishing.
BOOL InstallHooks(HookContext& context, HWND target, const HookProcedures& procedures);
BOOL UninstallHooks(HookContext& context);
CursorReport* Poll(HookContext& context, DWORD milliseconds);
BOOL Park(HookContext& context);

// Hook procedure bodies.
LRESULT MouseEvent(HookContext& context, int code, WPARAM message, LPARAM event);
LRESULT KeyboardEvent(HookContext& context, int code, WPARAM message, LPARAM event);
LRESULT CallWndProcRetEvent(HookContext& context, int code, WPARAM flag, LPARAM record);
void WindowEvent(HookContext& context, DWORD event, HWND window);

// Reads the cursor handle and position into tracking, with this thread's
// input attached to the foreground thread's.
void RefreshPointer(CursorReport& tracking);
// The foreground thread's caret in screen pixels; 0, 0 when it has none.
// A result counts as a caret only when x and y are both non-zero.
ScreenPoint CaretScreenPosition();

} // namespace Pellomarck
