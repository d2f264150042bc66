#include "app/PacingWait.h"

namespace Dededid {

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif

// Shorter waits cost more in calls than they keep the frame from being early.
constexpr std::int64_t kShortestTimerWait = 250;

} // namespace

PacingWait::PacingWait(bool highResolution) {
    if (highResolution) {
        // Systems before Windows 10 1803 refuse the flag: then no timer.
        timer.Reset(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                           TIMER_MODIFY_STATE | SYNCHRONIZE));
    }
}

std::int64_t PacingWait::Usable(std::int64_t microseconds) const {
    if (HighResolution()) {
        return microseconds >= kShortestTimerWait ? microseconds : 0;
    }
    // Rounded down: a frame that starts early is safe.
    return microseconds > 0 ? microseconds / 1000 * 1000 : 0;
}

bool PacingWait::Wait(HANDLE stop, std::int64_t microseconds) {
    if (HighResolution()) {
        LARGE_INTEGER due;
        due.QuadPart = -10 * microseconds; // relative, in 100 ns units
        if (SetWaitableTimer(timer.Get(), &due, 0, nullptr, nullptr, FALSE)) {
            // The stop first: it wins when both are signalled.
            const HANDLE stopOrTimer[2] = {stop, timer.Get()};
            return WaitForMultipleObjects(2, stopOrTimer, FALSE, INFINITE) != WAIT_OBJECT_0;
        }
    }
    return WaitForSingleObject(stop, static_cast<DWORD>((microseconds + 999) / 1000)) !=
           WAIT_OBJECT_0;
}

} // namespace Dededid
