#pragma once
// The gate a frame passes to use the lens, the capture and the output, and
// the mark of a frame in progress that a switch waits for once it has closed
// the gate. A frame's pass and its end are one atomic operation each, with
// no call into the system unless a switch is waiting: at rest frames come
// ten times a second, and under Wine every call into the system is a round
// trip to its server. Windows only.

#include "ui/UniqueHandle.h"

#include <atomic>
#include <cstdint>
#include <windows.h>

namespace Dededid {

class FrameGate {
public:
    // Closed, with no frame in progress.
    FrameGate();

    FrameGate(const FrameGate&) = delete;
    FrameGate& operator=(const FrameGate&) = delete;

    // The switching side, one thread at a time (the window thread).
    void Open();
    void Close();
    bool IsOpen() const;
    // Waits until no frame is in progress; false when milliseconds passed
    // first. After a Close that returned true, no frame uses what the gate
    // guards until the next Open.
    bool AwaitIdle(DWORD milliseconds = INFINITE);
    void CloseAndAwaitIdle() {
        Close();
        AwaitIdle();
    }

    // The frame's side (the render thread). Marks a frame in progress and
    // answers whether the gate was open then: only then may the frame use
    // what the gate guards, until Leave.
    bool Enter();
    void Leave();
    // Waits until the gate is open (true) or stop is signalled or the wait
    // fails (false). The gate may have closed again before Enter.
    bool AwaitOpen(HANDLE stop) const;

    // Whether a frame is in progress, for tests.
    bool Busy() const;

private:
    static constexpr std::uint32_t kOpen = 1;
    static constexpr std::uint32_t kBusy = 2;
    static constexpr std::uint32_t kAwaited = 4; // a switch waits for the frame's end

    // One word, so that a frame's pass and a switch's closing come in one
    // order: either the frame passed first and the switch sees it busy, or
    // the frame sees the gate closed.
    std::atomic<std::uint32_t> state{0};
    // Manual-reset, set while the gate is open: a closed gate is waited for.
    Orvex::Core::UniqueHandle opened;
    // Auto-reset, set by a frame that ends while a switch waits for it.
    Orvex::Core::UniqueHandle ended;
};

} // namespace Dededid
