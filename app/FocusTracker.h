#pragma once
// Follows the keyboard focus and the caret as programs report them to
// assistive technology. A thread of its own takes the focus and caret events
// of the desktop (so their flood never queues on the thread that answers the
// input hooks), decides on the spot where it can, hands questions for other
// programs' accessible objects to the accessibility worker, and keeps the
// result in the focus slot that frames read. Windows only.

#include "app/AccessibleWorker.h"
#include "app/FocusNews.h"
#include "ui/UniqueHandle.h"

#include <windows.h>

namespace Dededid::Focus {

class FocusTracker {
public:
    FocusTracker() = default;
    // Stop without waiting for the worker.
    ~FocusTracker();

    FocusTracker(const FocusTracker&) = delete;
    FocusTracker& operator=(const FocusTracker&) = delete;

    // Starts the worker and the event thread. Events of windows of
    // ignoredProcess (the program's own) are ignored; 0 ignores none. False
    // when a thread or the event hook could not be made.
    bool Start(DWORD ignoredProcess);

    // Ends the event thread (which calls into no other program, so it ends
    // at once), then the worker, waited for at most workerMilliseconds.
    void Stop(DWORD workerMilliseconds);

    // The latest record, for a frame; false without waiting while it is
    // being written, or when not started.
    bool Read(FocusNews& news) const;

    // The worker has been stuck in one call for a while (see AccessibleWorker).
    bool WorkerStuck() const { return worker.IsStuck(); }

private:
    static DWORD WINAPI EventThreadMain(LPVOID parameter);
    static void CALLBACK OnWindowEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                       LONG child, DWORD thread, DWORD time);
    static LRESULT CALLBACK OnMouse(int code, WPARAM message, LPARAM event);
    void HandleEvent(DWORD event, HWND window, LONG object, LONG child, DWORD thread);

    AccessibleWorker worker;
    Orvex::Core::UniqueHandle eventThread;
    Orvex::Core::UniqueHandle ready;
    DWORD eventThreadId = 0;
    bool hooked = false;
    DWORD ignoredProcess = 0;
    std::uint64_t ticksPerMillisecond = 1;
    // Written and read on the event thread only.
    std::uint64_t lastMouseButton = 0;
};

} // namespace Dededid::Focus
