#include "app/FrameGate.h"

namespace Dededid {

FrameGate::FrameGate()
    : opened(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      ended(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

void FrameGate::Open() {
    state.fetch_or(kOpen, std::memory_order_acq_rel);
    SetEvent(opened.Get());
}

void FrameGate::Close() {
    // The event first: a frame that finds the word closed then waits.
    ResetEvent(opened.Get());
    state.fetch_and(~kOpen, std::memory_order_acq_rel);
}

bool FrameGate::IsOpen() const {
    return (state.load(std::memory_order_acquire) & kOpen) != 0;
}

bool FrameGate::AwaitIdle(DWORD milliseconds) {
    // Announced before the frame's mark is read: a frame that ends after
    // the read sees the announcement and wakes this wait.
    bool idle = (state.fetch_or(kAwaited, std::memory_order_acq_rel) & kBusy) == 0;
    while (!idle && WaitForSingleObject(ended.Get(), milliseconds) == WAIT_OBJECT_0) {
        // The wake may be left over from an earlier frame's end.
        idle = (state.load(std::memory_order_acquire) & kBusy) == 0;
    }
    state.fetch_and(~kAwaited, std::memory_order_acq_rel);
    return idle;
}

bool FrameGate::Enter() {
    return (state.fetch_or(kBusy, std::memory_order_acq_rel) & kOpen) != 0;
}

void FrameGate::Leave() {
    if ((state.fetch_and(~kBusy, std::memory_order_acq_rel) & kAwaited) != 0) {
        SetEvent(ended.Get());
    }
}

bool FrameGate::AwaitOpen(HANDLE stop) const {
    const HANDLE openOrStop[2] = {opened.Get(), stop};
    return WaitForMultipleObjects(2, openOrStop, FALSE, INFINITE) == WAIT_OBJECT_0;
}

bool FrameGate::Busy() const {
    return (state.load(std::memory_order_acquire) & kBusy) != 0;
}

} // namespace Dededid
