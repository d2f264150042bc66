#pragma once
// The wait for a paced frame's start. Where the system has high-resolution
// waitable timers (Windows 10 1803 and later) it waits on one, to within a
// fraction of a millisecond; elsewhere the wait functions' own time-out
// serves, in whole milliseconds. The time-out follows the system's timer
// resolution, which Windows keeps at 15.6 ms for a process that has not
// asked for finer, so frames would start up to a period late. Windows only.

#include "ui/UniqueHandle.h"

#include <cstdint>
#include <windows.h>

namespace Dededid {

class PacingWait {
public:
    // highResolution false: the time-out alone, as on systems without the
    // timers (tests take both ways).
    explicit PacingWait(bool highResolution = true);

    PacingWait(const PacingWait&) = delete;
    PacingWait& operator=(const PacingWait&) = delete;

    // Whether the high-resolution timer is in use.
    bool HighResolution() const { return timer.IsValid(); }
    // The part of microseconds this wait can keep to without ending late:
    // all of it with the timer, whole milliseconds without; 0 when it is
    // too short to be worth a wait.
    std::int64_t Usable(std::int64_t microseconds) const;
    // Waits microseconds (as Usable gave) or until stop is signalled; false
    // when stop ended the wait.
    bool Wait(HANDLE stop, std::int64_t microseconds);

private:
    Orvex::Core::UniqueHandle timer;
};

} // namespace Dededid
