#include "ui/BaseThread.h"

namespace Orvex::Core::Thread {

BaseThread::BaseThread()
    : idleEvent(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

BaseThread::~BaseThread() {
    if (thread) {
        if (awaitingResume) {
            DiscardUnstartedThread();
        } else if (IsBusy()) {
            RequestStop();
            // Termination completes asynchronously: wait for it, so that the
            // thread runs no more code on this object once it is freed.
            if (TerminateThread(thread.Get(), 0)) {
                WaitForSingleObject(thread.Get(), INFINITE);
            }
            BaseThread::OnTerminated();
            SetEvent(idleEvent.Get());
        }
        thread.Reset();
    }
    idleEvent.Reset();
    stopEvent.Reset();
}

bool BaseThread::IsBusy() const {
    return WaitForSingleObject(idleEvent.Get(), 0) == WAIT_TIMEOUT;
}

bool BaseThread::Start(void* newOwner, DWORD creationFlags) {
    // The old run keeps its own owner until it has ended.
    Stop();
    owner = newOwner;
    stopRequested.store(false, std::memory_order_release);
    ResetEvent(stopEvent.Get());
    const bool suspended = (creationFlags & CREATE_SUSPENDED) != 0;
    // A thread that runs at once counts as busy from the moment it exists,
    // so a Stop right after Start waits for it instead of missing it.
    if (!suspended) {
        ResetEvent(idleEvent.Get());
    }
    thread.Reset(CreateThread(nullptr, 0, &BaseThread::ThreadMain, this, creationFlags, &threadId));
    if (!thread) {
        SetEvent(idleEvent.Get());
        awaitingResume = false;
        return false;
    }
    awaitingResume = suspended;
    return true;
}

void BaseThread::Stop() {
    if (!thread) {
        return;
    }
    if (awaitingResume) {
        DiscardUnstartedThread();
    } else if (IsBusy()) {
        RequestStop();
        WaitForSingleObject(idleEvent.Get(), INFINITE);
    }
    thread.Reset();
}

void BaseThread::RequestStop() {
    stopRequested.store(true, std::memory_order_release);
    SetEvent(stopEvent.Get());
}

void BaseThread::SetPriority(int priority) {
    SetThreadPriority(thread.Get(), priority);
}

void BaseThread::Resume() {
    if (!thread) {
        return;
    }
    if (!awaitingResume) {
        ResumeThread(thread.Get());
        return;
    }
    // Busy from now on, as for a thread that runs at once (see Start).
    ResetEvent(idleEvent.Get());
    const DWORD previousCount = ResumeThread(thread.Get());
    if (previousCount == 1) {
        awaitingResume = false;
    } else {
        // Still suspended (or the call failed): it has not run yet.
        SetEvent(idleEvent.Get());
    }
}

void BaseThread::DiscardUnstartedThread() {
    // Let it run only as far as the check at the top of ThreadMain.
    InterlockedExchange(&discardRun, 1);
    if (ResumeThread(thread.Get()) != static_cast<DWORD>(-1)) {
        WaitForSingleObject(thread.Get(), INFINITE);
    }
    InterlockedExchange(&discardRun, 0);
    awaitingResume = false;
}

void BaseThread::RunLoop() {
    while (WaitForSingleObject(stopEvent.Get(), 0) == WAIT_TIMEOUT) {
        Turn();
    }
}

void BaseThread::Turn() {
    SwitchToThread();
}

DWORD WINAPI BaseThread::ThreadMain(LPVOID parameter) {
    auto* self = static_cast<BaseThread*>(parameter);
    if (InterlockedCompareExchange(&self->discardRun, 0, 0) != 0) {
        return 0;
    }
    ResetEvent(self->idleEvent.Get());
    self->OnStart();
    self->RunLoop();
    self->OnStop();
    SetEvent(self->idleEvent.Get());
    return 0;
}

} // namespace Orvex::Core::Thread
