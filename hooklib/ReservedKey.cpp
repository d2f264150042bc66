#include "hooklib/ReservedKey.h"

namespace Pellomarck {

namespace {

struct ShortcutRow {
    std::uint32_t virtualKey;
    ShortcutCode code;
};

constexpr ShortcutRow kShortcutTable[] = {
    {0x28, Down},     // VK_DOWN
    {0x26, Up},       // VK_UP
    {0x25, Left},     // VK_LEFT
    {0x27, Right},    // VK_RIGHT
    {0x08, Back},     // VK_BACK
    {0x21, PageUp},   // VK_PRIOR
    {0x22, PageDown}, // VK_NEXT
    {0x20, Space},    // VK_SPACE
};

// A key-up takes a caret reading unless it comes from the separate cluster
// (arrows, Home, End, Insert, Delete, Page Up, Page Down).
bool TakesCaretReading(const KeyEvent& event) {
    return (event.flags & kKeyExtended) == 0;
}

KeyDecision Pass() {
    return KeyDecision{false, 0, false, 0, 0, false};
}

KeyDecision Swallow() {
    return KeyDecision{true, 0, false, 0, 0, false};
}

KeyDecision ReservedKeyEvent(ReservedKeyFlags& flags, const KeyEvent& event) {
    switch (event.message) {
    case KeyDown: // also every auto-repeat
        flags.reservedHeld = 1;
        flags.reservedUsed = 0;
        return Swallow();
    case KeyUp: {
        const bool used = flags.reservedUsed != 0;
        flags.reservedHeld = 0;
        KeyDecision decision = Pass();
        if (!used) {
            // Pressed and released alone (or only with keys outside the
            // table): give the key back to the foreground application.
            decision.replay = true;
            decision.replayKey = static_cast<std::uint8_t>(event.virtualKey);
            decision.replayScan = static_cast<std::uint8_t>(event.scanCode);
        }
        decision.caretStep = TakesCaretReading(event);
        return decision;
    }
    default: // system-key messages of the reserved key
        return flags.reservedHeld ? Swallow() : Pass();
    }
}

KeyDecision OtherKeyEvent(ReservedKeyFlags& flags, const KeyEvent& event) {
    if (flags.reservedHeld) {
        KeyDecision decision = Swallow();
        if (event.message == KeyDown) {
            decision.command = ShortcutForKey(event.virtualKey);
            if (decision.command != 0) {
                flags.reservedUsed = 1;
            }
        }
        return decision;
    }
    KeyDecision decision = Pass();
    decision.caretStep = event.message == KeyUp && TakesCaretReading(event);
    return decision;
}

} // namespace

std::uint32_t ShortcutForKey(std::uint32_t virtualKey) {
    for (const ShortcutRow& row : kShortcutTable) {
        if (row.virtualKey == virtualKey) {
            return row.code;
        }
    }
    return 0;
}

KeyDecision DecideKey(ReservedKeyFlags& flags, std::uint32_t reservedKey, const KeyEvent& event) {
    const bool reserved = event.virtualKey == reservedKey && (event.flags & kKeyInjected) == 0;
    return reserved ? ReservedKeyEvent(flags, event) : OtherKeyEvent(flags, event);
}

} // namespace Pellomarck
