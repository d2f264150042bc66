#include "app/FocusTracker.h"

#include <algorithm>

namespace Dededid::Focus {

namespace {

static_assert(kEventObjectFocus == EVENT_OBJECT_FOCUS);
static_assert(kEventSystemForeground == EVENT_SYSTEM_FOREGROUND);
static_assert(kEventObjectLocationChange == EVENT_OBJECT_LOCATIONCHANGE);
static_assert(kObjectClient == LONG(OBJID_CLIENT) && kObjectCaret == LONG(OBJID_CARET));
static_assert(kChildSelf == CHILDID_SELF);

// The tracker whose event thread this is; the system's callbacks carry none.
thread_local FocusTracker* tTracker = nullptr;

ScreenRect ToScreenRect(const RECT& r) {
    return ScreenRect{r.left, r.top, r.right, r.bottom};
}

ScreenRect VirtualScreen() {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return ScreenRect{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The caret of the given thread in screen pixels, as a key-up reads it.
bool SystemCaret(const Pellomarck::DpiCalls& calls, DWORD thread, ScreenRect& rect) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (thread == 0 || !GetGUIThreadInfo(thread, &info) || info.hwndCaret == nullptr) {
        return false;
    }
    POINT corners[2] = {{info.rcCaret.left, info.rcCaret.top},
                        {info.rcCaret.right, info.rcCaret.bottom}};
    if (!Pellomarck::CaretToScreen(calls, info.hwndCaret, corners[0]) ||
        !Pellomarck::CaretToScreen(calls, info.hwndCaret, corners[1])) {
        return false;
    }
    rect = ScreenRect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return true;
}

} // namespace

FocusTracker::~FocusTracker() {
    Stop(0);
}

bool FocusTracker::Start(DWORD ignored, ButtonTime buttons) {
    Stop(0);
    ignoredProcess = ignored;
    buttonTime = buttons;
    dpiCalls = Pellomarck::SystemDpiCalls();
    if (!worker.Start()) {
        return false;
    }
    ready.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE created =
        ready ? CreateThread(nullptr, 0, EventThreadMain, this, 0, &eventThreadId) : nullptr;
    if (created == nullptr) {
        worker.Stop(0);
        return false;
    }
    eventThread.Reset(created);
    const HANDLE readyOrEnded[2] = {ready.Get(), created};
    WaitForMultipleObjects(2, readyOrEnded, FALSE, INFINITE);
    if (!hooked) {
        Stop(0);
        return false;
    }
    return true;
}

void FocusTracker::Stop(DWORD workerMilliseconds) {
    if (eventThread) {
        PostThreadMessageW(eventThreadId, WM_QUIT, 0, 0);
        WaitForSingleObject(eventThread.Get(), INFINITE);
        eventThread.Reset();
        eventThreadId = 0;
    }
    hooked = false;
    worker.Stop(workerMilliseconds);
}

bool FocusTracker::Read(FocusNews& news) const {
    const FocusSlot* slot = worker.Slot();
    return slot != nullptr && slot->TryRead(news);
}

HANDLE FocusTracker::NewsEvent() const {
    const FocusSlot* slot = worker.Slot();
    return slot != nullptr ? slot->NewsEvent() : nullptr;
}

DWORD WINAPI FocusTracker::EventThreadMain(LPVOID parameter) {
    FocusTracker& tracker = *static_cast<FocusTracker*>(parameter);
    tTracker = &tracker;
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the queue, for the quit message
    // Out of context: the system calls back on this thread, in this process.
    // Events of the program's own windows are not even sent when they are to
    // be ignored.
    const DWORD skipOwn =
        tracker.ignoredProcess == GetCurrentProcessId() ? WINEVENT_SKIPOWNPROCESS : 0;
    // One hook per event: the numbers between them (selections, state
    // changes) are a flood of events that would only be thrown away here.
    const auto hookOne = [skipOwn](DWORD event) {
        return SetWinEventHook(event, event, nullptr, OnWindowEvent, 0, 0,
                               WINEVENT_OUTOFCONTEXT | skipOwn);
    };
    const Orvex::Core::UniqueWinEventHook foregroundEvents(hookOne(EVENT_SYSTEM_FOREGROUND));
    const Orvex::Core::UniqueWinEventHook focusEvents(hookOne(EVENT_OBJECT_FOCUS));
    const Orvex::Core::UniqueWinEventHook locationEvents(hookOne(EVENT_OBJECT_LOCATIONCHANGE));
    tracker.hooked =
        foregroundEvents.IsValid() && focusEvents.IsValid() && locationEvents.IsValid();
    SetEvent(tracker.ready.Get());
    if (!tracker.hooked) {
        return 1;
    }
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

void CALLBACK FocusTracker::OnWindowEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object,
                                          LONG child, DWORD thread, DWORD) {
    if (tTracker != nullptr) {
        tTracker->HandleEvent(event, window, object, child, thread);
    }
}

void FocusTracker::HandleEvent(DWORD event, HWND window, LONG object, LONG child, DWORD thread) {
    EventFacts facts;
    facts.kind = ClassifyEvent(event, object);
    if (facts.kind == EventClass::Ignored || window == nullptr) {
        return;
    }
    DWORD process = 0;
    const DWORD windowThread = GetWindowThreadProcessId(window, &process);
    const DWORD source = thread != 0 ? thread : windowThread;
    const HWND foregroundWindow = GetForegroundWindow();
    const DWORD foreground = GetWindowThreadProcessId(foregroundWindow, nullptr);
    facts.ownWindow = ignoredProcess != 0 && process == ignoredProcess;
    facts.inForeground = foreground != 0 &&
                         (source == foreground || GetAncestor(window, GA_ROOT) == foregroundWindow);
    if (facts.ownWindow || !facts.inForeground) {
        return;
    }
    facts.windowItself = object == OBJID_CLIENT && child == CHILDID_SELF;
    if (facts.kind != EventClass::Focus) {
        // A window brought to the front has the caret of its own thread.
        const DWORD caretThread = facts.kind == EventClass::Foreground ? windowThread : source;
        facts.systemCaret = SystemCaret(dpiCalls, caretThread, facts.caretRect);
    }
    if (facts.kind != EventClass::Caret) {
        // Placed by it when no better is had.
        if (RECT windowRect{}; GetWindowRect(window, &windowRect)) {
            facts.windowRect = ToScreenRect(windowRect);
        }
    }
    facts.screen = VirtualScreen();
    POINT pointer{0, 0};
    GetCursorPos(&pointer);
    facts.pointer = Point{pointer.x, pointer.y};
    const std::uint64_t now = FocusStamp();
    // The hook library's mouse hook saw the click before the program it
    // went to changed the focus.
    if (DWORD button = 0; buttonTime != nullptr && buttonTime(&button)) {
        facts.sinceMouseButton =
            std::min<std::uint32_t>(GetTickCount() - button, kMouseMadeMilliseconds);
    }
    facts.workerStuck = worker.IsStuck();

    const Decision decision = DecideEvent(facts);
    if (decision.action == Action::Publish) {
        worker.Slot()->Publish(decision.kind, window, decision.point, now);
    } else if (decision.action == Action::Ask) {
        worker.Ask(Question{facts.kind, window, object, child, facts.screen, facts.pointer, now});
    }
}

} // namespace Dededid::Focus
