#pragma once
// The focus slot's record, and how a frame weighs it against the hook
// library's report: whichever happened last decides the focus point.
// Portable code.

#include "app/Frame.h"
#include "hooklib/CursorReport.h"

#include <cstdint>

namespace Dededid::Focus {

// One focus or caret position learnt from the events programs raise for
// assistive technology.
struct FocusNews {
    std::uint32_t sequence = 0;                     // changes with every record; 0 before the first
    Pellomarck::ReportKind kind = Pellomarck::None; // Caret or FocusWindow
    void* window = nullptr;                         // the event's window
    Point point{0, 0};
    std::uint64_t stamp = 0; // when the event arrived, on the clock of the frame's stamps
};

// What the frame remembers between two merges.
struct FocusOrder {
    std::uint32_t seenSequence = 0;
    std::uint64_t newestStamp = 0; // of the last change that reached the focus point
};

// Weighs this frame's copy of the library's report against the slot's
// record. The report's news may date from any moment after reportSince (when
// the previous poll returned) and counts as of then: a record of an event
// after that moment is taken as the newer, since a focus change is one event
// while a pointer that keeps moving reports again at once. A record not seen
// before replaces the report's kind and its pair when it is newer than
// everything applied so far; an older one (a late answer) is dropped.
void MergeFocusNews(FocusOrder& order, Pellomarck::CursorReport& report, std::uint64_t reportSince,
                    const FocusNews& news);

} // namespace Dededid::Focus
