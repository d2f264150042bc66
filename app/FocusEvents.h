#pragma once
// Which keyboard-focus and caret events of the desktop move the focus point,
// and to where. Programs announce these events to assistive technology; the
// decisions here are plain logic over the event and what is known of its
// window, so the Windows side only gathers facts and acts. Portable code.

#include "app/Frame.h"
#include "hooklib/CursorReport.h"

#include <cstdint>

namespace Dededid::Focus {

// The window-event numbers and object ids this code reads, as the system
// defines them.
constexpr std::uint32_t kEventSystemForeground = 0x0003;
constexpr std::uint32_t kEventObjectFocus = 0x8005;
constexpr std::uint32_t kEventObjectLocationChange = 0x800B;
constexpr std::int32_t kObjectClient = -4;
constexpr std::int32_t kObjectCaret = -8;
constexpr std::int32_t kChildSelf = 0;

// A focus change made with the mouse this soon after a button event leaves
// the focus point with the pointer.
constexpr std::uint32_t kMouseMadeMilliseconds = 500;

enum class EventClass {
    Ignored,
    Focus,      // the keyboard focus moved to an object
    Caret,      // a caret moved
    Foreground, // another window came to the front
};

// Decided by the event number and object id alone, before any call is made
// for the event: every other event of the desktop ends here.
EventClass ClassifyEvent(std::uint32_t event, std::int32_t objectId);

// Screen pixels, right and bottom exclusive.
struct ScreenRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// What the event thread knows of an event when it arrives. A Foreground
// event has its window's rectangle and, when the window's thread has one,
// its caret.
struct EventFacts {
    EventClass kind = EventClass::Ignored;
    bool ownWindow = false; // a window of this program
    // Raised by the thread of the foreground window, or for a window inside
    // it (a program embedded in another's frame runs on its own thread).
    bool inForeground = false;
    bool windowItself = false; // the object is the window's client (no child)
    ScreenRect windowRect{0, 0, 0, 0};
    bool systemCaret = false; // the event's thread has a caret of the system
    ScreenRect caretRect{0, 0, 0, 0};
    ScreenRect screen{0, 0, 0, 0}; // the whole desktop, all monitors
    Point pointer{0, 0};
    // Since the last mouse button event; at least kMouseMadeMilliseconds
    // when there was none.
    std::uint32_t sinceMouseButton = kMouseMadeMilliseconds;
    // The accessibility worker has been busy with one question for too long.
    bool workerStuck = false;
};

enum class Action {
    Ignore,
    Publish, // report `kind` at `point` now
    Ask,     // the rectangle must come from the object's accessible object
};

struct Decision {
    Action action = Action::Ignore;
    Pellomarck::ReportKind kind = Pellomarck::None;
    Point point{0, 0};
};

Decision DecideEvent(const EventFacts& facts);

// The decision for a rectangle learnt for a Focus or Caret event: the
// accessible object's answer, or a rectangle known on the spot. Empty or
// wholly off-screen rectangles are ignored; a focus rectangle that holds the
// pointer was reached with the mouse and is ignored too. A caret counts by
// its top left corner (as the caret after a key-up does); one of no width
// counts as one pixel wide.
Decision DecideRect(EventClass kind, ScreenRect rect, const ScreenRect& screen, Point pointer);

} // namespace Dededid::Focus
