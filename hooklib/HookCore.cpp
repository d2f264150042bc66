#include "hooklib/HookCore.h"

#include <algorithm>

namespace Pellomarck {

const wchar_t kRefreshMessageName[] = L"Pellomarck_Refresh_Message";

namespace {

static_assert(kKeyExtended == LLKHF_EXTENDED && kKeyInjected == LLKHF_INJECTED);
static_assert(kKeyLowerIlInjected == LLKHF_LOWER_IL_INJECTED && kPacketKey == VK_PACKET);
static_assert(kStrokeExtended == KEYEVENTF_EXTENDEDKEY && kStrokeKeyUp == KEYEVENTF_KEYUP);

bool Obtained(DWORD waitResult) {
    // An abandoned mutex is owned by the caller all the same and must be
    // released.
    return waitResult == WAIT_OBJECT_0 || waitResult == WAIT_ABANDONED;
}

// The only way a hook procedure takes the lock: it never waits. Without a
// lock (not installed) nothing is ever obtained.
bool TryLock(const SharedHookState& shared) {
    return Obtained(WaitForSingleObject(shared.interlock, 0));
}

void Publish(const SharedHookState& shared) {
    ReleaseMutex(shared.interlock);
    SetEvent(shared.refreshEvent);
}

bool TargetIsWindow(const SharedHookState& shared) {
    return IsWindow(shared.targetWindow) != 0;
}

// Unnamed, so no other process can open them (and hold the lock for ever).
// Made once per installation: a repeated install keeps the objects that the
// poll may be waiting on, and the event signalled when it is made, so the
// first poll returns at once.
void CreateSyncObjects(SharedHookState& shared) {
    if (shared.refreshEvent == nullptr) {
        shared.refreshEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    }
    if (shared.interlock == nullptr) {
        shared.interlock = CreateMutexW(nullptr, FALSE, nullptr);
    }
}

LONG KeepWithin(LONG value, LONG first, LONG end) {
    return end > first ? std::min(std::max(value, first), end - 1) : value;
}

// Where a move leads. Inside a low-level mouse hook the system has not moved
// the pointer yet (GetCursorPos and GetCursorInfo still answer the position
// before the event); the event's own point is where it goes, in per-monitor
// physical coordinates, and may lie beyond the screen or the clip rectangle,
// which the system then keeps the pointer within. The answer is in this
// process's coordinates, those of its GetCursorPos.
POINT MoveDestination(const SharedHookState& shared, POINT point) {
    if (shared.toLogicalPoint != nullptr) {
        POINT logical = point;
        if (shared.toLogicalPoint(shared.targetWindow, &logical)) {
            point = logical;
        }
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &monitor)) {
        point = KeepPointWithin(point, monitor.rcMonitor);
    }
    RECT clip{};
    if (GetClipCursor(&clip)) {
        point = KeepPointWithin(point, clip);
    }
    return point;
}

// Present from Windows 8.1 on; without it the two coordinates are the same.
PhysicalToLogicalPoint LookUpPhysicalToLogicalPoint() {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<PhysicalToLogicalPoint>(reinterpret_cast<void (*)()>(
        GetProcAddress(user32, "PhysicalToLogicalPointForPerMonitorDPI")));
}

void CaretStep(HookContext& context) {
    if (!TryLock(*context.shared)) {
        return;
    }
    const ScreenPoint caret = CaretScreenPosition(context.shared->dpiCalls);
    if (caret.x != 0 && caret.y != 0) {
        context.tracking->kind = Caret;
        context.tracking->caretX = caret.x;
        context.tracking->caretY = caret.y;
    }
    Publish(*context.shared);
}

} // namespace

POINT KeepPointWithin(POINT point, const RECT& rect) {
    return POINT{KeepWithin(point.x, rect.left, rect.right),
                 KeepWithin(point.y, rect.top, rect.bottom)};
}

ScreenPoint CaretScreenPosition(const DpiCalls& calls) {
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
    if (!CaretToScreen(calls, thread.hwndCaret, caret)) {
        return ScreenPoint{0, 0};
    }
    return ScreenPoint{caret.x, caret.y};
}

UINT RefreshMessage(SharedHookState& shared) {
    if (shared.refreshMessage == 0) {
        shared.refreshMessage = RegisterWindowMessageW(kRefreshMessageName);
    }
    return shared.refreshMessage;
}

BOOL InstallHooks(HookContext& context, HWND target, const HookProcedures& procedures) {
    SharedHookState& shared = *context.shared;
    shared.targetWindow = target;
    RefreshMessage(shared);
    // Flags left set by an earlier run would swallow every key-down of the
    // desktop until the reserved key went down and up once more.
    ResetReservedKey(shared.keys);
    shared.keysResetRequested = 0;
    shared.procedures = procedures;
    shared.watch = HookWatch{GetTickCount(), 0, false};
    if (shared.mouseHook == nullptr) {
        shared.mouseHook = SetWindowsHookExW(WH_MOUSE_LL, procedures.mouse, shared.module, 0);
    }
    if (shared.keyboardHook == nullptr) {
        shared.keyboardHook =
            SetWindowsHookExW(WH_KEYBOARD_LL, procedures.keyboard, shared.module, 0);
    }
    if (shared.winEventHook == nullptr) {
        // Only the desktop switch, the one event the callback handles: any
        // other would queue on this thread, which must answer the low-level
        // hooks at once. The program takes focus, caret and foreground
        // events on a thread of its own.
        shared.winEventHook =
            SetWinEventHook(EVENT_SYSTEM_DESKTOPSWITCH, EVENT_SYSTEM_DESKTOPSWITCH, shared.module,
                            procedures.windowEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
    }
    CreateSyncObjects(shared);
    shared.toLogicalPoint = LookUpPhysicalToLogicalPoint();
    shared.dpiCalls = SystemDpiCalls();
    POINT pointer{};
    if (GetCursorPos(&pointer)) {
        context.tracking->pointerX = pointer.x;
        context.tracking->pointerY = pointer.y;
    }
    // Also where the event was there already: the first poll takes the pointer.
    SetEvent(shared.refreshEvent);
    return shared.mouseHook != nullptr && shared.keyboardHook != nullptr &&
           shared.winEventHook != nullptr;
}

BOOL UninstallHooks(HookContext& context) {
    // The hook fields are not tested: a repeated call hands zero handles to
    // the system, which refuses them without harm.
    SharedHookState& shared = *context.shared;
    UnhookWindowsHookEx(shared.mouseHook);
    shared.mouseHook = nullptr;
    UnhookWindowsHookEx(shared.keyboardHook);
    shared.keyboardHook = nullptr;
    UnhookWinEvent(shared.winEventHook);
    shared.winEventHook = nullptr;
    CloseHandle(shared.refreshEvent);
    shared.refreshEvent = nullptr;
    const BOOL closed = CloseHandle(shared.interlock);
    shared.interlock = nullptr;
    return closed;
}

BOOL RenewHooks(HookContext& context) {
    SharedHookState& shared = *context.shared;
    if (shared.mouseHook == nullptr && shared.keyboardHook == nullptr) {
        return FALSE; // not installed (or removed by the program itself)
    }
    LASTINPUTINFO input{};
    input.cbSize = sizeof(input);
    const DWORD now = GetTickCount();
    if (!GetLastInputInfo(&input) || !HooksLookRemoved(shared.watch, input.dwTime, now)) {
        return FALSE;
    }
    // The new hooks first, then the old ones go: no input finds none.
    // Removing a hook the system removed already fails without harm.
    const HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, shared.procedures.mouse, shared.module, 0);
    const HHOOK keyboard =
        SetWindowsHookExW(WH_KEYBOARD_LL, shared.procedures.keyboard, shared.module, 0);
    if (mouse != nullptr) {
        UnhookWindowsHookEx(shared.mouseHook);
        shared.mouseHook = mouse;
    }
    if (keyboard != nullptr) {
        UnhookWindowsHookEx(shared.keyboardHook);
        shared.keyboardHook = keyboard;
    }
    // The key-ups of whatever was held went by unseen.
    ResetReservedKey(shared.keys);
    shared.watch = HookWatch{now, now, true};
    return mouse != nullptr && keyboard != nullptr;
}

BOOL LastMouseButton(const HookContext& context, DWORD* tick) {
    if (tick == nullptr || InterlockedCompareExchange(&context.shared->buttonSeen, 0, 0) == 0) {
        return FALSE;
    }
    *tick = static_cast<DWORD>(InterlockedCompareExchange(&context.shared->lastButtonTick, 0, 0));
    return TRUE;
}

CursorReport* Poll(HookContext& context, DWORD milliseconds) {
    return PollOrWake(context, milliseconds, nullptr);
}

CursorReport* PollOrWake(HookContext& context, DWORD milliseconds, HANDLE wake) {
    SharedHookState& shared = *context.shared;
    if (shared.refreshEvent == nullptr) {
        return context.published; // not installed: nothing to wait for
    }
    // A wake that fails at once must not make the caller spin.
    const HANDLE events[2] = {shared.refreshEvent, wake};
    DWORD waited = WAIT_FAILED;
    if (wake != nullptr) {
        waited = WaitForMultipleObjects(2, events, FALSE, milliseconds);
    }
    if (waited == WAIT_FAILED) {
        waited = WaitForSingleObject(shared.refreshEvent, milliseconds);
    }
    if (waited != WAIT_OBJECT_0) {
        // No news: every change to the record sets the event after it, so the
        // record holds nothing the copy lacks but its kind, and the lock, the
        // reset and the copy (three calls into the system) are spared.
        context.published->kind = None;
        return context.published;
    }
    if (!TryLock(shared)) {
        // The previous copy's news was applied already: applied again it
        // could win over newer news from elsewhere.
        context.published->kind = None;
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
    // Without a lock (not installed) the pointer is moved all the same, and
    // nothing published.
    const bool locked =
        shared.interlock != nullptr && Obtained(WaitForSingleObject(shared.interlock, INFINITE));
    CursorReport& tracking = *context.tracking;
    tracking.pointerX = GetSystemMetrics(SM_CXSCREEN) / 2;
    tracking.pointerY = GetSystemMetrics(SM_CYSCREEN) / 2;
    tracking.kind = Pointer;
    SetCursorPos(tracking.pointerX, tracking.pointerY);
    if (!locked) {
        return FALSE;
    }
    ReleaseMutex(shared.interlock);
    return SetEvent(shared.refreshEvent);
}

BOOL RequestKeyReset(HookContext& context) {
    InterlockedExchange(&context.shared->keysResetRequested, 1);
    return TRUE;
}

namespace {

bool IsButtonMessage(WPARAM message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
        return true;
    default:
        return false;
    }
}

} // namespace

LRESULT MouseEvent(HookContext& context, int code, WPARAM message, LPARAM event) {
    SharedHookState& shared = *context.shared;
    shared.watch.lastHookCall = GetTickCount();
    if (code >= 0 && IsButtonMessage(message)) {
        // For the focus tracker: a focus change right after a click was
        // made with the mouse.
        InterlockedExchange(&shared.lastButtonTick, static_cast<LONG>(shared.watch.lastHookCall));
        InterlockedExchange(&shared.buttonSeen, 1);
    }
    // Only the event's own point: nothing of another thread is read here.
    if (code >= 0 && message == WM_MOUSEMOVE && TargetIsWindow(shared) && TryLock(shared)) {
        CursorReport& tracking = *context.tracking;
        tracking.kind = Pointer;
        const POINT destination =
            MoveDestination(shared, reinterpret_cast<const MSLLHOOKSTRUCT*>(event)->pt);
        tracking.pointerX = destination.x;
        tracking.pointerY = destination.y;
        Publish(shared);
    }
    return CallNextHookEx(shared.mouseHook, code, message, event);
}

LRESULT KeyboardEvent(HookContext& context, int code, WPARAM message, LPARAM event) {
    SharedHookState& shared = *context.shared;
    shared.watch.lastHookCall = GetTickCount();
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(event);
    if (code < 0 || !TargetIsWindow(shared) || IsOwnInjection(key->flags, key->dwExtraInfo)) {
        return CallNextHookEx(shared.keyboardHook, code, message, event);
    }
    if (InterlockedExchange(&shared.keysResetRequested, 0) != 0) {
        ResetReservedKey(shared.keys);
    }
    const KeyEvent keyEvent{static_cast<std::uint32_t>(message), key->vkCode, key->scanCode,
                            key->flags};
    // The state is final before anything is injected: the system may call
    // this procedure again for the injected events before SendInput returns.
    const KeyDecision decision = DecideKey(shared.keys, shared.reservedKey, keyEvent);
    if (decision.command != 0) {
        // Does not wait for the target's thread.
        SendNotifyMessageW(shared.targetWindow, shared.refreshMessage, decision.command, 0);
    }
    if (decision.replayCount > 0) {
        // One call, so no other input falls between the strokes; marked as
        // this hook's own, so they pass it untouched.
        INPUT inputs[2]{};
        for (int i = 0; i < decision.replayCount; ++i) {
            const KeyStroke& stroke = decision.replay[i];
            inputs[i].type = INPUT_KEYBOARD;
            inputs[i].ki.wVk = stroke.virtualKey;
            inputs[i].ki.wScan = stroke.scanCode;
            inputs[i].ki.dwFlags = stroke.flags;
            inputs[i].ki.dwExtraInfo = kOwnInjection;
        }
        SendInput(decision.replayCount, inputs, sizeof(INPUT));
    }
    if (decision.caretStep) {
        CaretStep(context);
    }
    if (decision.swallow) {
        return 1;
    }
    return CallNextHookEx(shared.keyboardHook, code, message, event);
}

void WindowEvent(HookContext& context, DWORD event, HWND) {
    if (event == EVENT_SYSTEM_DESKTOPSWITCH) {
        // Key-ups of keys held now go to the other desktop.
        ResetReservedKey(context.shared->keys);
    }
}

} // namespace Pellomarck
