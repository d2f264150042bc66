#include "hooklib/HookCore.h"

namespace Pellomarck {

const wchar_t kRefreshEventName[] = L"Pellomarck_Refresh_Event";
const wchar_t kInterlockName[] = L"Pellomarck_Interlock";
const wchar_t kRefreshMessageName[] = L"Pellomarck_Refresh_Message";

namespace {

static_assert(sizeof(void*) != 4 || sizeof(CURSORINFO) == 20, "cbSize of the 32-bit structure");

// Shares the calling thread's input state with the foreground thread's for
// the life of the object, so GetCursorInfo answers for the foreground
// application.
class ForegroundInput {
public:
    ForegroundInput() : self(GetCurrentThreadId()) {
        const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
        if (foreground != 0 && foreground != self && AttachThreadInput(self, foreground, TRUE)) {
            attachedTo = foreground;
        }
    }
    ~ForegroundInput() {
        if (attachedTo != 0) {
            AttachThreadInput(self, attachedTo, FALSE);
        }
    }
    ForegroundInput(const ForegroundInput&) = delete;
    ForegroundInput& operator=(const ForegroundInput&) = delete;

private:
    DWORD self;
    DWORD attachedTo = 0;
};

// Whether the event and lock fields hold this process's handles. In any other
// process the same values name nothing, or unrelated objects of that process.
bool OwnsNamedObjects(const SharedHookState& shared) {
    return shared.installer == GetCurrentProcessId();
}

// The only way a hook procedure takes the lock: it never waits. An abandoned
// mutex is owned by the caller all the same and must be released.
bool TryLock(const SharedHookState& shared) {
    if (!OwnsNamedObjects(shared)) {
        return false;
    }
    const DWORD result = WaitForSingleObject(shared.interlock, 0);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void Publish(const SharedHookState& shared) {
    ReleaseMutex(shared.interlock);
    SetEvent(shared.refreshEvent);
}

bool TargetIsWindow(const SharedHookState& shared) {
    return IsWindow(shared.targetWindow) != 0;
}

// Opened anew on every installation. The handles already in the fields are
// not closed: they may belong to another process that installed earlier.
void OpenNamedObjects(SharedHookState& shared) {
    shared.refreshEvent = CreateEventW(nullptr, TRUE, TRUE, kRefreshEventName);
    shared.interlock = CreateMutexW(nullptr, FALSE, kInterlockName);
}

// False only when the process is known to be gone. A process that may not
// be opened (another user's) counts as running.
bool ProcessIsRunning(DWORD process) {
    const HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
    if (handle == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    const bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
    CloseHandle(handle);
    return running;
}

// The system removed the hooks of a process that ended without removing
// them, but their handles are still in the shared state (which lives on while
// any process maps the library). Such handles are forgotten, so they are
// installed again instead of being taken for installed.
void ForgetHooksOfEndedInstaller(SharedHookState& shared) {
    if (shared.installer == 0 || shared.installer == GetCurrentProcessId() ||
        ProcessIsRunning(shared.installer)) {
        return;
    }
    shared.mouseHook = nullptr;
    shared.keyboardHook = nullptr;
    shared.callWndProcRetHook = nullptr;
    shared.winEventHook = nullptr;
    shared.installer = 0;
}

void CaretStep(HookContext& context) {
    if (!TryLock(*context.shared)) {
        return;
    }
    const ScreenPoint caret = CaretScreenPosition();
    if (caret.x != 0 && caret.y != 0) {
        context.tracking->kind = Caret;
        context.tracking->caretX = caret.x;
        context.tracking->caretY = caret.y;
    }
    Publish(*context.shared);
}

} // namespace

void RefreshPointer(CursorReport& tracking) {
    const ForegroundInput input;
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    if (GetCursorInfo(&info)) {
        if (info.hCursor != nullptr) {
            tracking.cursor = info.hCursor;
        }
        tracking.pointerX = info.ptScreenPos.x;
        tracking.pointerY = info.ptScreenPos.y;
    }
}

ScreenPoint CaretScreenPosition() {
    // GetCaretPos succeeds with 0, 0 for a thread that has no caret, and
    // answers in the caret window's client terms: ask the foreground thread
    // whether it has a caret and where, and map that to the screen.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    if (foreground == 0 || !GetGUIThreadInfo(foreground, &thread) || thread.hwndCaret == nullptr) {
        return ScreenPoint{0, 0};
    }
    POINT caret{thread.rcCaret.left, thread.rcCaret.top};
    if (!ClientToScreen(thread.hwndCaret, &caret)) {
        return ScreenPoint{0, 0};
    }
    return ScreenPoint{caret.x, caret.y};
}

BOOL InstallHooks(HookContext& context, HWND target, const HookProcedures& procedures) {
    SharedHookState& shared = *context.shared;
    shared.targetWindow = target;
    // Flags left set by an earlier run would swallow every key-down of the
    // desktop until the reserved key went down and up once more.
    shared.keys = ReservedKeyFlags{0, 0};
    ForgetHooksOfEndedInstaller(shared);
    if (shared.mouseHook == nullptr) {
        shared.mouseHook = SetWindowsHookExW(WH_MOUSE_LL, procedures.mouse, shared.module, 0);
    }
    if (shared.keyboardHook == nullptr) {
        shared.keyboardHook =
            SetWindowsHookExW(WH_KEYBOARD_LL, procedures.keyboard, shared.module, 0);
    }
    if (shared.callWndProcRetHook == nullptr) {
        shared.callWndProcRetHook =
            SetWindowsHookExW(WH_CALLWNDPROCRET, procedures.callWndProcRet, shared.module, 0);
    }
    if (shared.winEventHook == nullptr) {
        shared.winEventHook = SetWinEventHook(EVENT_MIN, EVENT_MAX, shared.module,
                                              procedures.windowEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
    }
    OpenNamedObjects(shared);
    shared.installer = GetCurrentProcessId();
    RefreshPointer(*context.tracking);
    return shared.mouseHook != nullptr && shared.keyboardHook != nullptr &&
           shared.callWndProcRetHook != nullptr && shared.winEventHook != nullptr;
}

BOOL UninstallHooks(HookContext& context) {
    // The hook fields are not tested: a repeated call hands zero handles to
    // the system, which refuses them without harm.
    SharedHookState& shared = *context.shared;
    UnhookWindowsHookEx(shared.mouseHook);
    shared.mouseHook = nullptr;
    UnhookWindowsHookEx(shared.keyboardHook);
    shared.keyboardHook = nullptr;
    UnhookWindowsHookEx(shared.callWndProcRetHook);
    shared.callWndProcRetHook = nullptr;
    UnhookWinEvent(shared.winEventHook);
    shared.winEventHook = nullptr;
    if (!OwnsNamedObjects(shared)) {
        // The event and the lock stay for the process they belong to, which
        // still polls with them and closes them itself.
        return FALSE;
    }
    CloseHandle(shared.refreshEvent);
    shared.refreshEvent = nullptr;
    const BOOL closed = CloseHandle(shared.interlock);
    shared.interlock = nullptr;
    shared.installer = 0;
    return closed;
}

CursorReport* Poll(HookContext& context, DWORD milliseconds) {
    SharedHookState& shared = *context.shared;
    if (!OwnsNamedObjects(shared)) {
        return context.published; // as before any installation: nothing to wait for
    }
    // News and time-out go on alike.
    WaitForSingleObject(shared.refreshEvent, milliseconds);
    if (!TryLock(shared)) {
        return context.published;
    }
    // Reset inside the lock and before the copy: a writer that comes after
    // the release sets the event again, so the next poll returns at once.
    ResetEvent(shared.refreshEvent);
    *context.published = *context.tracking;
    context.tracking->kind = None;
    ReleaseMutex(shared.interlock);
    return context.published;
}

BOOL Park(HookContext& context) {
    SharedHookState& shared = *context.shared;
    // Another process's lock could be a handle of this process that is never
    // signalled: the pointer is moved all the same, and nothing published.
    const bool own = OwnsNamedObjects(shared);
    if (own) {
        WaitForSingleObject(shared.interlock, INFINITE);
    }
    CursorReport& tracking = *context.tracking;
    tracking.pointerX = GetSystemMetrics(SM_CXSCREEN) / 2;
    tracking.pointerY = GetSystemMetrics(SM_CYSCREEN) / 2;
    tracking.kind = Pointer;
    SetCursorPos(tracking.pointerX, tracking.pointerY);
    if (!own) {
        return FALSE;
    }
    ReleaseMutex(shared.interlock);
    return SetEvent(shared.refreshEvent);
}

LRESULT MouseEvent(HookContext& context, int code, WPARAM message, LPARAM event) {
    SharedHookState& shared = *context.shared;
    // The position comes from GetCursorInfo, not from the event.
    if (code >= 0 && TargetIsWindow(shared) && message == WM_MOUSEMOVE && TryLock(shared)) {
        context.tracking->kind = Pointer;
        RefreshPointer(*context.tracking);
        Publish(shared);
    }
    return CallNextHookEx(shared.mouseHook, code, message, event);
}

LRESULT KeyboardEvent(HookContext& context, int code, WPARAM message, LPARAM event) {
    SharedHookState& shared = *context.shared;
    if (code < 0 || !TargetIsWindow(shared)) {
        return CallNextHookEx(shared.keyboardHook, code, message, event);
    }
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(event);
    const KeyEvent keyEvent{static_cast<std::uint32_t>(message), key->vkCode, key->scanCode,
                            key->flags};
    const KeyDecision decision = DecideKey(shared.keys, shared.reservedKey, keyEvent);
    if (decision.command != 0) {
        // Does not wait for the target's thread.
        SendNotifyMessageW(shared.targetWindow, shared.refreshMessage, decision.command, 0);
    }
    if (decision.replay) {
        keybd_event(decision.replayKey, decision.replayScan, 0, 0);
        keybd_event(decision.replayKey, decision.replayScan, KEYEVENTF_KEYUP, 0);
    }
    if (decision.caretStep) {
        CaretStep(context);
    }
    if (decision.swallow) {
        return 1;
    }
    return CallNextHookEx(shared.keyboardHook, code, message, event);
}

LRESULT CallWndProcRetEvent(HookContext& context, int code, WPARAM flag, LPARAM record) {
    SharedHookState& shared = *context.shared;
    if (code >= 0 && TargetIsWindow(shared)) {
        const UINT message = reinterpret_cast<const CWPRETSTRUCT*>(record)->message;
        if (message == WM_SETCURSOR || message == WM_MOUSEMOVE || message == WM_MOUSEHOVER) {
            // This process's own record, without the lock and without news.
            RefreshPointer(*context.tracking);
        }
    }
    return CallNextHookEx(shared.callWndProcRetHook, code, flag, record);
}

void WindowEvent(HookContext& context, DWORD event, HWND window) {
    SharedHookState& shared = *context.shared;
    CursorReport& tracking = *context.tracking;
    if (event != EVENT_SYSTEM_FOREGROUND || window == nullptr || !TargetIsWindow(shared)) {
        return;
    }
    if (window == static_cast<HWND>(tracking.focusWindow) && GetFocus() == window) {
        return;
    }
    if (!TryLock(shared)) {
        return;
    }
    const ScreenPoint caret = CaretScreenPosition();
    if (caret.x != 0 && caret.y != 0) {
        tracking.kind = Caret;
        tracking.caretX = caret.x;
        tracking.caretY = caret.y;
    } else {
        tracking.focusWindow = window;
        tracking.kind = FocusWindow;
        RECT r{};
        GetWindowRect(window, &r);
        const HWND focus = GetFocus();
        if (focus != nullptr) {
            tracking.focusWindow = focus;
            RECT q{};
            GetWindowRect(focus, &q);
            tracking.focusX = (q.left + q.right) / 2 + r.left;
            tracking.focusY = (q.top + q.bottom) / 2 + r.top;
        } else {
            tracking.focusX = (r.left + r.right) / 2;
            tracking.focusY = (r.top + r.bottom) / 2;
        }
    }
    Publish(shared);
}

} // namespace Pellomarck
