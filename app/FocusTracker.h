#pragma once
// Follows the keyboard focus, the caret and the foreground window as programs
// report them to assistive technology: the one place where focus decisions
// are made. A thread of its own takes the focus, caret and foreground events
// of the desktop (so their flood never queues on the thread that answers the
// input hooks), decides on the spot where it can, hands questions for other
// programs' accessible objects to the accessibility worker, and keeps the
// result in the focus slot that frames read. Windows only.

#include "app/AccessibleWorker.h"
#include "app/FocusNews.h"
#include "hooklib/CaretPoint.h"
#include "ui/UniqueHandle.h"

#include <windows.h>

namespace Dededid::Focus {

class FocusTracker {
public:
    // The tick count (GetTickCount) of the last mouse button event, as the
    // hook library's mouse hook keeps it; false before the first.
    using ButtonTime = BOOL(WINAPI*)(DWORD* tick);

    FocusTracker() = default;
    // Stop without waiting for the worker.
    ~FocusTracker();

    FocusTracker(const FocusTracker&) = delete;
    FocusTracker& operator=(const FocusTracker&) = delete;

    // Starts the worker and the event thread. Events of windows of
    // ignoredProcess (the program's own) are ignored; 0 ignores none.
    // buttonTime tells changes made with the mouse; without it every change
    // counts as made with the keys. False when a thread or the event hook
    // could not be made.
    bool Start(DWORD ignoredProcess, ButtonTime buttonTime);

    // Ends the event thread (which calls into no other program, so it ends
    // at once), then the worker, waited for at most workerMilliseconds.
    void Stop(DWORD workerMilliseconds);

    // The latest record, for a frame; false without waiting while it is
    // being written, or when not started.
    bool Read(FocusNews& news) const;
    // Signalled by every new record (FocusSlot::NewsEvent); null when not
    // started.
    HANDLE NewsEvent() const;

    // The worker has been stuck in one call for a while (see AccessibleWorker).
    bool WorkerStuck() const { return worker.IsStuck(); }

private:
    static DWORD WINAPI EventThreadMain(LPVOID parameter);
    static void CALLBACK OnWindowEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                       LONG child, DWORD thread, DWORD time);
    void HandleEvent(DWORD event, HWND window, LONG object, LONG child, DWORD thread);

    AccessibleWorker worker;
    Orvex::Core::UniqueHandle eventThread;
    Orvex::Core::UniqueHandle ready;
    DWORD eventThreadId = 0;
    bool hooked = false;
    DWORD ignoredProcess = 0;
    ButtonTime buttonTime = nullptr;
    Pellomarck::DpiCalls dpiCalls;
};

} // namespace Dededid::Focus
