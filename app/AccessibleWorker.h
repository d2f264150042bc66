#pragma once
// The thread that asks other programs' accessible objects where their focused
// item or their caret is. Those calls can take long or never return (a hung
// program), so they run here, never on a thread that answers input hooks or
// makes frames; only the newest question waits, and the answers go into the
// focus slot. Windows only.

#include "app/FocusEvents.h"
#include "app/FocusSlot.h"
#include "ui/UniqueHandle.h"

#include <windows.h>

namespace Dededid::Focus {

struct Question {
    EventClass kind = EventClass::Ignored;
    HWND window = nullptr;
    LONG objectId = 0;
    LONG childId = 0;
    ScreenRect screen{0, 0, 0, 0}; // the desktop when the event came
    Point pointer{0, 0};           // the pointer when the event came
    std::uint64_t stamp = 0;       // when the event came (FocusStamp)
};

class AccessibleWorker {
public:
    // Busy with one question for longer than this counts as stuck.
    static constexpr DWORD kStuckMilliseconds = 250;

    AccessibleWorker() = default;
    // Stop without waiting.
    ~AccessibleWorker();

    AccessibleWorker(const AccessibleWorker&) = delete;
    AccessibleWorker& operator=(const AccessibleWorker&) = delete;

    // Starts the thread (which initialises COM for itself); false when it
    // could not be made.
    bool Start();

    // Replaces a question not yet taken: only the newest event counts.
    // Allocates nothing.
    void Ask(const Question& question);

    // True while one question has taken longer than kStuckMilliseconds.
    bool IsStuck() const;

    // Where the answers go; null while not started.
    FocusSlot* Slot() const;

    // Asks the thread to end and waits at most milliseconds for it. A thread
    // still inside a call to another program is never terminated: it is let
    // go, keeps what it uses alive and ends when the call returns, throwing
    // the answer away.
    void Stop(DWORD milliseconds);

private:
    struct State;
    static DWORD WINAPI ThreadMain(LPVOID parameter);

    State* state = nullptr;
    Orvex::Core::UniqueHandle thread;
};

} // namespace Dededid::Focus
