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
    End = 9,
};

// VK_OEM_8: the code the UK layout gives the key below Escape, and the one
// other layouts may give it when a program sends it without a scan code.
inline constexpr std::uint32_t kReservedKey = 0xDF;
// The scan code of the key below Escape on every layout (US VK_OEM_3, German
// VK_OEM_5, UK VK_OEM_8, ...).
inline constexpr std::uint32_t kReservedScanCode = 0x29;

// Keyboard messages of the low-level keyboard hook.
enum KeyMessage : std::uint32_t {
    KeyDown = 0x0100,    // WM_KEYDOWN
    KeyUp = 0x0101,      // WM_KEYUP
    SysKeyDown = 0x0104, // WM_SYSKEYDOWN
    SysKeyUp = 0x0105,   // WM_SYSKEYUP
};

// Flag bits of a low-level key event.
inline constexpr std::uint32_t kKeyExtended = 0x01;        // LLKHF_EXTENDED
inline constexpr std::uint32_t kKeyLowerIlInjected = 0x02; // LLKHF_LOWER_IL_INJECTED
inline constexpr std::uint32_t kKeyInjected = 0x10;        // LLKHF_INJECTED

// VK_PACKET: a Unicode character sent with KEYEVENTF_UNICODE, which carries
// the character where other keys carry their scan code.
inline constexpr std::uint32_t kPacketKey = 0xE7;

// The extra information of every key event the keyboard hook injects itself,
// so it knows its own replays when they come back ("Glmr").
inline constexpr std::uint32_t kOwnInjection = 0x476C6D72;

struct KeyEvent {
    std::uint32_t message; // a KeyMessage
    std::uint32_t virtualKey;
    std::uint32_t scanCode;
    std::uint32_t flags;
};

// Flag bits of an injected key stroke, as keybd_event takes them.
inline constexpr std::uint32_t kStrokeExtended = 0x01; // KEYEVENTF_EXTENDEDKEY
inline constexpr std::uint32_t kStrokeKeyUp = 0x02;    // KEYEVENTF_KEYUP

// One key event to inject, in the terms of keybd_event.
struct KeyStroke {
    std::uint8_t virtualKey; // cut to 8 bits
    std::uint8_t scanCode;   // cut to 8 bits
    std::uint8_t flags;      // kStrokeExtended, kStrokeKeyUp

    bool operator==(const KeyStroke&) const = default;
};

// One bit per physical key. Keyed by scan code and extended flag, so a
// layout switch in the middle of a press changes nothing; events that carry
// no scan code (only programs send those) are keyed by their virtual-key
// code instead.
struct KeySet {
    std::uint32_t bits[24]; // 256 scan codes, 256 extended ones, 256 virtual keys
};

// The keyboard hook's state. reservedHeld and reservedUsed are the machine's
// flags; the rest lives beside them and is only read while it means
// something, so the whole record starts as zero.
struct ReservedKeyState {
    std::uint8_t reservedHeld; // the reserved key is down and its key-down was swallowed
    std::uint8_t reservedUsed; // a command was sent while it was down
    KeyStroke heldDown;        // the key-down that began the hold, for its replay
    // Keys whose most recent key-down was swallowed: their key-ups are
    // swallowed too, so no program sees half a press.
    KeySet swallowed;
    // Keys whose key-down reached the system and that are still down: their
    // auto-repeat during a hold is no new press, and their key-up must pass.
    KeySet passedDown;
};

// What the keyboard hook does with one event.
struct KeyDecision {
    bool swallow;             // return 1 without calling on; else pass the event on
    std::uint32_t command;    // ShortcutCode to send to the target window; 0 for none
    std::uint8_t replayCount; // how many of replay to inject, in order, before returning
    KeyStroke replay[2];      // strokes to inject
    bool caretStep;           // take a caret reading before passing the event on
};

// The command of a key pressed while the reserved key is held; 0 for a key
// that is not in the table.
std::uint32_t ShortcutForKey(std::uint32_t virtualKey);

// Whether event is the reserved key: either the physical key below Escape
// (scan code 0x29 without the extended flag, whatever its virtual-key code)
// or reservedKey with scan code 0x29 or none. The French '!' key is VK_OEM_8
// with scan code 0x35 and stays an ordinary key. Keys injected by programs
// count like typed ones (on-screen keyboards type that way), except a
// VK_PACKET (its scan code is a character) and keys injected by a process of
// lower integrity.
bool IsReservedKey(std::uint32_t reservedKey, const KeyEvent& event);

// Whether a key event is one the keyboard hook injected itself (its replay),
// which passes untouched.
bool IsOwnInjection(std::uint32_t flags, std::uintptr_t extraInfo);

// Runs one key event through the machine: updates state and says what to do.
KeyDecision DecideKey(ReservedKeyState& state, std::uint32_t reservedKey, const KeyEvent& event);

// Forgets the hold and every swallowed key-down: after a desktop or session
// switch their key-ups went elsewhere and may never come.
void ResetReservedKey(ReservedKeyState& state);

// Whether a WM_WTSSESSION_CHANGE code (lock, unlock, console connect or
// disconnect) moves the keyboard away from this desktop or back to it, so
// that the keyboard hook must forget what it holds.
bool SessionChangeResetsKeys(std::uint32_t sessionChange);

} // namespace Pellomarck
