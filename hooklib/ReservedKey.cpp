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
    {0x23, End},      // VK_END
};

// WM_WTSSESSION_CHANGE codes.
constexpr std::uint32_t kConsoleConnect = 0x1;    // WTS_CONSOLE_CONNECT
constexpr std::uint32_t kConsoleDisconnect = 0x2; // WTS_CONSOLE_DISCONNECT
constexpr std::uint32_t kSessionLock = 0x7;       // WTS_SESSION_LOCK
constexpr std::uint32_t kSessionUnlock = 0x8;     // WTS_SESSION_UNLOCK

// A key-up takes a caret reading unless it comes from the separate cluster
// (arrows, Home, End, Insert, Delete, Page Up, Page Down).
bool TakesCaretReading(const KeyEvent& event) {
    return (event.flags & kKeyExtended) == 0;
}

bool IsKeyDown(const KeyEvent& event) {
    return event.message == KeyDown || event.message == SysKeyDown;
}

KeyStroke StrokeOf(const KeyEvent& event, std::uint8_t flags) {
    const std::uint8_t extended = (event.flags & kKeyExtended) != 0 ? kStrokeExtended : 0;
    return KeyStroke{static_cast<std::uint8_t>(event.virtualKey),
                     static_cast<std::uint8_t>(event.scanCode),
                     static_cast<std::uint8_t>(extended | flags)};
}

KeyDecision Pass() {
    return KeyDecision{false, 0, 0, {}, false};
}

KeyDecision Swallow() {
    return KeyDecision{true, 0, 0, {}, false};
}

unsigned SlotOf(const KeyEvent& event) {
    if (event.scanCode == 0) {
        return 512 + (event.virtualKey & 0xFF);
    }
    return (event.scanCode & 0xFF) + ((event.flags & kKeyExtended) != 0 ? 256 : 0);
}

void Mark(KeySet& keys, unsigned slot) {
    keys.bits[slot / 32] |= 1u << (slot % 32);
}

// Answers whether the mark was set.
bool Unmark(KeySet& keys, unsigned slot) {
    const std::uint32_t bit = 1u << (slot % 32);
    const bool marked = (keys.bits[slot / 32] & bit) != 0;
    keys.bits[slot / 32] &= ~bit;
    return marked;
}

bool IsMarked(const KeySet& keys, unsigned slot) {
    return (keys.bits[slot / 32] & (1u << (slot % 32))) != 0;
}

KeyDecision ReservedKeyEvent(ReservedKeyState& state, const KeyEvent& event) {
    switch (event.message) {
    case KeyDown:
        if (state.reservedHeld == 0) {
            state.reservedHeld = 1;
            state.reservedUsed = 0;
            state.heldDown = StrokeOf(event, 0);
        }
        // An auto-repeat changes nothing: a hold used for a command stays
        // used, so its release types nothing.
        return Swallow();
    case KeyUp: {
        // Only a key-down that was swallowed is given back: a key-up whose
        // key-down reached the system (or another desktop) replays nothing.
        const bool replay = state.reservedHeld != 0 && state.reservedUsed == 0;
        state.reservedHeld = 0;
        KeyDecision decision = Pass();
        if (replay) {
            // Pressed and released alone: the foreground application gets
            // the key, with its own codes, so it types its own character,
            // and the caret it moves is read. After a command the view stays
            // where the command left it.
            decision.replayCount = 2;
            decision.replay[0] = StrokeOf(event, 0);
            decision.replay[1] = StrokeOf(event, kStrokeKeyUp);
            decision.caretStep = TakesCaretReading(event);
        }
        return decision;
    }
    case SysKeyUp:
        if (state.reservedHeld != 0) {
            // Released all the same: a hold left set here would swallow
            // every key-down of the desktop.
            state.reservedHeld = 0;
            return Swallow();
        }
        return Pass();
    default: // its system key-down
        return state.reservedHeld != 0 ? Swallow() : Pass();
    }
}

KeyDecision OtherKeyDown(ReservedKeyState& state, const KeyEvent& event, unsigned slot) {
    if (state.reservedHeld == 0) {
        Unmark(state.swallowed, slot);
        Mark(state.passedDown, slot);
        return Pass();
    }
    if (IsMarked(state.passedDown, slot)) {
        // The auto-repeat of a key held since before the hold (remote-desktop
        // clients and key remappers send such repeats): no new press, and
        // its key-up must reach the system, which saw it go down.
        return Swallow();
    }
    const std::uint32_t command = event.message == KeyDown ? ShortcutForKey(event.virtualKey) : 0;
    if (command == 0 && state.reservedUsed == 0 && event.virtualKey != kPacketKey) {
        // Typed fast after the reserved key (a backtick, then a letter): the
        // hold ends, and both keys reach the system in the order they were
        // pressed. Passing this key and injecting the reserved key would put
        // the reserved key after it, so both are injected. A VK_PACKET is not
        // re-made from its codes (its scan code is a whole character).
        state.reservedHeld = 0;
        Unmark(state.swallowed, slot);
        Mark(state.passedDown, slot);
        KeyDecision decision = Swallow();
        decision.replayCount = 2;
        decision.replay[0] = state.heldDown;
        decision.replay[1] = StrokeOf(event, 0);
        return decision;
    }
    if (command != 0) {
        state.reservedUsed = 1;
    }
    Mark(state.swallowed, slot);
    KeyDecision decision = Swallow();
    decision.command = command;
    return decision;
}

KeyDecision OtherKeyUp(ReservedKeyState& state, const KeyEvent& event, unsigned slot) {
    Unmark(state.passedDown, slot);
    if (Unmark(state.swallowed, slot)) {
        return Swallow(); // the system never saw this key go down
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

bool IsReservedKey(std::uint32_t reservedKey, const KeyEvent& event) {
    if (event.virtualKey == kPacketKey || (event.flags & kKeyLowerIlInjected) != 0) {
        return false;
    }
    if (event.scanCode == kReservedScanCode && (event.flags & kKeyExtended) == 0) {
        return true;
    }
    return event.virtualKey == reservedKey &&
           (event.scanCode == kReservedScanCode || event.scanCode == 0);
}

bool IsOwnInjection(std::uint32_t flags, std::uintptr_t extraInfo) {
    return (flags & kKeyInjected) != 0 && extraInfo == kOwnInjection;
}

KeyDecision DecideKey(ReservedKeyState& state, std::uint32_t reservedKey, const KeyEvent& event) {
    if (IsReservedKey(reservedKey, event)) {
        return ReservedKeyEvent(state, event);
    }
    const unsigned slot = SlotOf(event);
    return IsKeyDown(event) ? OtherKeyDown(state, event, slot) : OtherKeyUp(state, event, slot);
}

void ResetReservedKey(ReservedKeyState& state) {
    state = ReservedKeyState{};
}

bool SessionChangeResetsKeys(std::uint32_t sessionChange) {
    return sessionChange == kConsoleConnect || sessionChange == kConsoleDisconnect ||
           sessionChange == kSessionLock || sessionChange == kSessionUnlock;
}

} // namespace Pellomarck
