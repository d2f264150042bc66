#pragma once
// Where focus and caret positions learnt from accessibility events wait for
// the next frame. Writers may wait a moment for a frame that is reading;
// a frame never waits. Windows only.

#include "app/FocusNews.h"
#include "ui/CriticalSection.h"
#include "ui/UniqueHandle.h"

#include <windows.h>

namespace Dededid::Focus {

// The clock of every stamp the frame compares.
inline std::uint64_t FocusStamp() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return std::uint64_t(now.QuadPart);
}

inline std::uint64_t StampTicksPerMillisecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return std::uint64_t(frequency.QuadPart) / 1000 + 1;
}

class FocusSlot {
public:
    // Keeps what the slot holds when that is of a later event than stamp, so
    // a late answer never hides a newer one the frame has not read yet.
    void Publish(Pellomarck::ReportKind kind, HWND window, Point point, std::uint64_t stamp) {
        Orvex::Core::CriticalSectionHeld held(lock);
        if (stamp >= news.stamp) {
            news.sequence = news.sequence + 1 == 0 ? 1 : news.sequence + 1;
            news.kind = kind;
            news.window = window;
            news.point = point;
            news.stamp = stamp;
            SetEvent(newsEvent.Get());
        }
    }

    // An auto-reset event, signalled by every record the slot takes: a frame
    // waits on it beside the hook library's news instead of polling the slot.
    // Null when it could not be made.
    HANDLE NewsEvent() const { return newsEvent.Get(); }

    // False, without waiting, while a writer holds the slot.
    bool TryRead(FocusNews& out) const {
        if (!lock.TryEnter()) {
            return false;
        }
        out = news;
        lock.Leave();
        return true;
    }

private:
    mutable Orvex::Core::CriticalSection lock;
    FocusNews news;
    Orvex::Core::UniqueHandle newsEvent{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

} // namespace Dededid::Focus
