#include "app/FocusEvents.h"

namespace Dededid::Focus {

namespace {

bool IsEmpty(const ScreenRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

bool Overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Holds(const ScreenRect& r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Halfway, truncating toward zero, without overflow for any two coordinates.
std::int32_t Middle(std::int32_t a, std::int32_t b) {
    return std::int32_t((std::int64_t(a) + b) / 2);
}

} // namespace

EventClass ClassifyEvent(std::uint32_t event, std::int32_t objectId) {
    if (event == kEventSystemForeground) {
        return EventClass::Foreground;
    }
    if (event == kEventObjectFocus) {
        return EventClass::Focus;
    }
    if (event == kEventObjectLocationChange && objectId == kObjectCaret) {
        return EventClass::Caret;
    }
    return EventClass::Ignored;
}

Decision DecideRect(EventClass kind, ScreenRect rect, const ScreenRect& screen, Point pointer) {
    if (kind == EventClass::Caret && rect.right == rect.left) {
        rect.right = rect.left + 1; // a caret drawn as a line
    }
    if (kind != EventClass::Focus && kind != EventClass::Caret) {
        return {};
    }
    if (IsEmpty(rect) || !Overlaps(rect, screen)) {
        return {};
    }
    if (kind == EventClass::Caret) {
        return {Action::Publish, Pellomarck::Caret, {rect.left, rect.top}};
    }
    if (Holds(rect, pointer)) {
        return {}; // clicked into: the pointer stays the focus point
    }
    return {Action::Publish,
            Pellomarck::FocusWindow,
            {Middle(rect.left, rect.right), Middle(rect.top, rect.bottom)}};
}

Decision DecideEvent(const EventFacts& facts) {
    if (facts.kind == EventClass::Ignored || facts.ownWindow || !facts.inForeground) {
        return {};
    }
    if (facts.kind == EventClass::Caret) {
        if (facts.systemCaret) {
            return DecideRect(EventClass::Caret, facts.caretRect, facts.screen, facts.pointer);
        }
        // Nothing else knows where such a caret is.
        return facts.workerStuck ? Decision{} : Decision{Action::Ask};
    }
    if (facts.sinceMouseButton < kMouseMadeMilliseconds) {
        return {};
    }
    if (facts.kind == EventClass::Foreground) {
        // Brought to the front with the keys (Alt+Tab, a program activating
        // itself while the user types): to its caret, else its centre. A
        // window that holds the pointer was reached with the mouse.
        if (Holds(facts.windowRect, facts.pointer)) {
            return {};
        }
        if (facts.systemCaret) {
            const Decision caret =
                DecideRect(EventClass::Caret, facts.caretRect, facts.screen, facts.pointer);
            if (caret.action == Action::Publish) {
                return caret;
            }
        }
        return DecideRect(EventClass::Focus, facts.windowRect, facts.screen, facts.pointer);
    }
    if (facts.windowItself || facts.workerStuck) {
        return DecideRect(EventClass::Focus, facts.windowRect, facts.screen, facts.pointer);
    }
    return {Action::Ask};
}

} // namespace Dededid::Focus
