// Worker-thread base. The object owns one system thread at a time and talks
// to it through two manual-reset events: the owner asks for a stop through
// stopEvent (RequestStop, which also sets the flag StopRequested reads), the
// thread reports that no run is in progress through idleEvent.
// Subclasses say what the thread does by overriding OnStart, Turn, OnStop
// (and, rarely, RunLoop). A subclass's destructor should Stop the thread
// before its own members go; the base destructor terminates a thread that is
// still running only as a last resort, and waits until it is gone.
#pragma once

#include "ui/UniqueHandle.h"

#include <atomic>
#include <windows.h>

namespace Orvex::Core::Thread {

class BaseThread {
public:
    BaseThread();
    virtual ~BaseThread();

    BaseThread(const BaseThread&) = delete;
    BaseThread& operator=(const BaseThread&) = delete;

    // Stops a thread that may still run, then creates a new one with the
    // given creation flags (0 or CREATE_SUSPENDED). Answers whether a thread
    // was made.
    bool Start(void* owner, DWORD creationFlags = 0);

    // Asks a running thread to stop and waits, without a time-out, until it
    // is idle; then closes the thread handle. A thread that was created
    // suspended and never resumed has run nothing; it is let go and ends
    // before running any of its operations.
    void Stop();
    // Asks a running thread to stop without waiting for it (what Stop asks).
    void RequestStop();

    void SetPriority(int priority);

    // Lets a thread created with CREATE_SUSPENDED run.
    void Resume();

    HANDLE GetThreadHandle() const { return thread.Get(); }
    DWORD GetThreadId() const { return threadId; }
    void* GetOwner() const { return owner; }
    HANDLE GetIdleEvent() const { return idleEvent.Get(); }
    HANDLE GetStopEvent() const { return stopEvent.Get(); }

    // True while a run is in progress (idleEvent unsignalled).
    bool IsBusy() const;
    // Whether RequestStop or Stop asked this run to stop, read without a
    // call into the system.
    bool StopRequested() const { return stopRequested.load(std::memory_order_acquire); }

protected:
    virtual void OnStart() {}
    virtual void OnStop() {}
    // Called by the destructor after a running thread was terminated.
    virtual void OnTerminated() { OnStop(); }
    // Calls Turn until stopEvent is signalled (or the wait fails).
    virtual void RunLoop();
    virtual void Turn();

    // The thread procedure; its parameter is the BaseThread.
    static DWORD WINAPI ThreadMain(LPVOID parameter);

    UniqueHandle thread;
    UniqueHandle idleEvent;
    UniqueHandle stopEvent;
    DWORD threadId = 0;
    void* owner = nullptr;

private:
    // Ends a thread that was created suspended and never resumed.
    void DiscardUnstartedThread();

    // True from a CREATE_SUSPENDED Start until the thread is let run.
    bool awaitingResume = false;
    // Set while a never-resumed thread is let run only to end at once.
    volatile LONG discardRun = 0;
    // Set with stopEvent, cleared with it by Start.
    std::atomic<bool> stopRequested{false};
};

} // namespace Orvex::Core::Thread
