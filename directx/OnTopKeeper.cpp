#include "directx/OnTopKeeper.h"

#include <atomic>

namespace Orvex::DirectX {

namespace {

// The event and timer callbacks have no context of their own; both run on
// the keeper's thread.
std::atomic<OnTopKeeper*> current{nullptr};

constexpr UINT_PTR kCheckTimer = 0x4F54; // on the kept window, which sets no timers of its own

WindowEvent EventKind(DWORD event) {
    switch (event) {
    case EVENT_OBJECT_SHOW:
        return WindowEvent::Shown;
    case EVENT_OBJECT_REORDER:
        return WindowEvent::Reordered;
    case EVENT_SYSTEM_FOREGROUND:
        return WindowEvent::Foreground;
    default:
        return WindowEvent::Other;
    }
}

bool TopLevel(HWND window) {
    const HWND desktop = GetDesktopWindow();
    // The desktop is the container whose children, the top-level windows,
    // were reordered.
    return window == desktop || GetAncestor(window, GA_PARENT) == desktop;
}

HWINEVENTHOOK HookOf(DWORD event, WINEVENTPROC procedure) {
    // Out of context: no library is loaded into other processes, and the
    // callback runs on this thread.
    return SetWinEventHook(event, event, nullptr, procedure, 0, 0, WINEVENT_OUTOFCONTEXT);
}

} // namespace

OnTopKeeper::OnTopKeeper(HWND window, const OnTopLimits& limits) : window(window), rule(limits) {
    if (window == nullptr) {
        return;
    }
    current.store(this);
    shownHook.Reset(HookOf(EVENT_OBJECT_SHOW, &OnWindowEvent));
    reorderedHook.Reset(HookOf(EVENT_OBJECT_REORDER, &OnWindowEvent));
    foregroundHook.Reset(HookOf(EVENT_SYSTEM_FOREGROUND, &OnWindowEvent));
}

OnTopKeeper::~OnTopKeeper() {
    shownHook.Reset();
    reorderedHook.Reset();
    foregroundHook.Reset();
    if (checkPending && IsWindow(window)) {
        KillTimer(window, kCheckTimer);
    }
    OnTopKeeper* self = this;
    current.compare_exchange_strong(self, nullptr);
}

bool OnTopKeeper::Watching() const {
    return shownHook.IsValid() && reorderedHook.IsValid() && foregroundHook.IsValid();
}

bool OnTopKeeper::OnTop(HWND window) {
    if (!IsWindowVisible(window)) {
        return true;
    }
    for (HWND above = GetWindow(window, GW_HWNDPREV); above != nullptr;
         above = GetWindow(above, GW_HWNDPREV)) {
        if (IsWindowVisible(above)) {
            return false;
        }
    }
    return true;
}

void CALLBACK OnTopKeeper::OnWindowEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object,
                                         LONG child, DWORD, DWORD) {
    OnTopKeeper* self = current.load();
    if (self == nullptr || window == nullptr) {
        return;
    }
    WindowEventFacts facts;
    facts.event = EventKind(event);
    facts.aboutOutput = window == self->window;
    facts.windowObject = object == OBJID_WINDOW && child == CHILDID_SELF;
    facts.topLevel = TopLevel(window);
    // A check already waiting covers this event too.
    if (MayCoverOutput(facts) && !self->checkPending) {
        self->Check();
    }
}

void CALLBACK OnTopKeeper::OnTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    OnTopKeeper* self = current.load();
    if (self == nullptr || window != self->window || id != kCheckTimer) {
        return;
    }
    KillTimer(window, kCheckTimer);
    self->checkPending = false;
    self->Check();
}

void OnTopKeeper::Check() {
    const OnTopStep step = rule.Check(OnTop(window), GetTickCount());
    if (step.raise) {
        ++raises;
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    if (step.checkAgainMilliseconds > 0) {
        checkPending = SetTimer(window, kCheckTimer, step.checkAgainMilliseconds, &OnTimer) != 0;
    }
}

} // namespace Orvex::DirectX
