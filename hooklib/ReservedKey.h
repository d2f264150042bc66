#pragma once
// The reserved-key machine of the keyboard hook and its command table.
// Portable code: no Windows header. Message numbers, flag bits and key codes
// carry the values of the low-level keyboard hook, so a hook event is passed
// in unchanged.

#include <cstdint>

namespace Pellomarck {

// The values sent with "Pellomarck_Refresh_Message" (first parameter).
enum ShortcutCode : std::uint32_t {
    Down = 1,
    Up = 2,
    Left = 3,
    Right = 4,
    Back = 5,
    PageUp = 6,
    PageDown = 7,
    Space = 8,
};

// VK_OEM_8, the key below Escape.
inline constexpr std::uint32_t kReservedKey = 0xDF;

// Keyboard messages of the low-level keyboard hook.
enum KeyMessage : std::uint32_t {
    KeyDown = 0x0100,    // WM_KEYDOWN
    KeyUp = 0x0101,      // WM_KEYUP
    SysKeyDown = 0x0104, // WM_SYSKEYDOWN
    SysKeyUp = 0x0105,   // WM_SYSKEYUP
};

// Flag bits of a low-level key event.
inline constexpr std::uint32_t kKeyExtended = 0x01; // LLKHF_EXTENDED
inline constexpr std::uint32_t kKeyInjected = 0x10; // LLKHF_INJECTED

struct KeyEvent {
    std::uint32_t message; // a KeyMessage
    std::uint32_t virtualKey;
    std::uint32_t scanCode;
    std::uint32_t flags;
};

// The two keyboard flags of the shared hook state, in their order there.
struct ReservedKeyFlags {
    std::uint8_t reservedHeld; // the reserved key is down
    std::uint8_t reservedUsed; // a command was sent while it was down
};

// What the keyboard hook does with one event.
struct KeyDecision {
    bool swallow;            // return 1 without calling on; else pass the event on
    std::uint32_t command;   // ShortcutCode to send to the target window; 0 for none
    bool replay;             // inject replayKey/replayScan down, then up
    std::uint8_t replayKey;  // virtual-key code cut to 8 bits
    std::uint8_t replayScan; // scan code cut to 8 bits
    bool caretStep;          // take a caret reading before passing the event on
};

// The command of a key pressed while the reserved key is held; 0 for a key
// that is not in the table.
std::uint32_t ShortcutForKey(std::uint32_t virtualKey);

// Runs one key event through the machine: updates flags and says what to do.
// An event counts as the reserved key only when its code is reservedKey and it
// was not injected.
KeyDecision DecideKey(ReservedKeyFlags& flags, std::uint32_t reservedKey, const KeyEvent& event);

} // namespace Pellomarck
