#pragma once
// When the output window goes back to the top of the z-order. Other windows
// that are shown, reordered or brought to the foreground after it may cover
// the magnified picture; the window is raised again then, but only when it
// is not on top already, at most once per frame, and never in a loop with
// another program that insists on the top too. Portable: the system's
// window events and z-order are read by OnTopKeeper.

#include <cstdint>

namespace Orvex::DirectX {

// The window events that may leave another window above the output.
enum class WindowEvent : std::uint8_t {
    Shown,      // EVENT_OBJECT_SHOW
    Reordered,  // EVENT_OBJECT_REORDER
    Foreground, // EVENT_SYSTEM_FOREGROUND
    Other,
};

struct WindowEventFacts {
    WindowEvent event = WindowEvent::Other;
    // The event is about the output window itself (raising it makes some).
    bool aboutOutput = false;
    // The event names the window object itself (OBJID_WINDOW, CHILDID_SELF),
    // not one of its parts or children.
    bool windowObject = false;
    // The window is a top-level window, or the desktop that holds them.
    bool topLevel = false;
};

// Whether the event may have put another window above the output: a shown or
// reordered top-level window object, or a new foreground window; never an
// event about the output itself.
bool MayCoverOutput(const WindowEventFacts& facts);

struct OnTopLimits {
    // At most one raise per frame of a 60 Hz display.
    std::uint32_t frameMilliseconds = 16;
    // More than this many raises within one second is a contest with another
    // program: raising pauses.
    std::uint32_t raisesPerSecond = 8;
    // The first pause; each contest soon after the last pause ended doubles
    // it, up to the longest.
    std::uint32_t firstPauseMilliseconds = 1000;
    std::uint32_t longestPauseMilliseconds = 16000;
};

struct OnTopStep {
    bool raise = false;
    // Above zero: check again after this many milliseconds (the frame's or
    // the pause's end), since the window may still be covered then.
    std::uint32_t checkAgainMilliseconds = 0;
};

class OnTopRule {
public:
    explicit OnTopRule(const OnTopLimits& limits = {});

    // After an event that may cover the output, or when a check is due:
    // onTop tells whether any visible window lies above the output now, now
    // is a millisecond tick count (it may wrap). A raise it answers counts
    // as done.
    OnTopStep Check(bool onTop, std::uint32_t now);

private:
    static constexpr std::uint32_t kMaxRaisesKept = 32;

    std::uint32_t RaisesWithinSecond(std::uint32_t now) const;

    OnTopLimits limits;
    // The times of the latest raises, a ring of raisesPerSecond entries.
    std::uint32_t raiseTimes[kMaxRaisesKept] = {};
    std::uint32_t raiseCount = 0; // raises recorded, at most the ring's size
    std::uint32_t nextSlot = 0;
    bool pausing = false;
    bool pausedBefore = false;
    std::uint32_t pauseEnd = 0;
    std::uint32_t pauseLength = 0;
};

} // namespace Orvex::DirectX
