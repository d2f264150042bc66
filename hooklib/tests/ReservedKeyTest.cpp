#include "hooklib/ReservedKey.h"

#include <gtest/gtest.h>
#include <vector>

namespace Pellomarck {

void PrintTo(const KeyStroke& stroke, std::ostream* os) {
    *os << "{vk 0x" << std::hex << int(stroke.virtualKey) << ", scan 0x" << int(stroke.scanCode)
        << ", flags " << int(stroke.flags) << "}";
}

namespace {

constexpr std::uint32_t kA = 0x41;
constexpr std::uint32_t kDownKey = 0x28;
constexpr std::uint32_t kUpKey = 0x26;
constexpr std::uint32_t kRightKey = 0x27;
constexpr std::uint32_t kShift = 0x10;
constexpr std::uint32_t kControl = 0x11;
constexpr std::uint32_t kAlt = 0x12;
constexpr std::uint32_t kHome = 0x24;
constexpr std::uint32_t kOem3 = 0xC0; // US: the key below Escape
constexpr std::uint32_t kOem5 = 0xDC; // German: the key below Escape
constexpr std::uint32_t kOem7 = 0xDE; // French: the key below Escape

// Scan codes of a US keyboard.
std::uint32_t ScanOf(std::uint32_t key) {
    switch (key) {
    case kReservedKey:
        return kReservedScanCode;
    case kDownKey:
        return 0x50;
    case kUpKey:
        return 0x48;
    case kRightKey:
        return 0x4D;
    case kShift:
        return 0x2A;
    case kControl:
        return 0x1D;
    case kAlt:
        return 0x38;
    case kHome:
        return 0x47;
    default:
        return 0x1E; // A
    }
}

KeyEvent Key(std::uint32_t message, std::uint32_t key, std::uint32_t flags = 0) {
    return KeyEvent{message, key, ScanOf(key), flags};
}

TEST(ShortcutTable, MapsTheNineKeysAndNothingElse) {
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {
        {0x28, Down}, {0x26, Up},     {0x25, Left},      {0x27, Right},
        {0x08, Back}, {0x21, PageUp}, {0x22, PageDown},  {0x20, Space},
        {0x23, End},  {kA, 0},        {kReservedKey, 0}, {kHome, 0},
        {0x0D, 0},    {0x2E, 0},      {0x128, 0},        {0, 0},
    };
    for (const auto& [key, code] : rows) {
        EXPECT_EQ(ShortcutForKey(key), code) << "key 0x" << std::hex << key;
    }
}

// The key below Escape on the layouts it matters for, and the keys that share
// one of its codes without being it.
TEST(ReservedKeyCodes, ThePhysicalKeyBelowEscapeOnEveryLayout) {
    struct Case {
        const char* name;
        std::uint32_t virtualKey;
        std::uint32_t scanCode;
        std::uint32_t flags;
        bool reserved;
    };
    const Case cases[] = {
        {"US grave", kOem3, 0x29, 0, true},
        {"UK grave", kReservedKey, 0x29, 0, true},
        {"German circumflex", kOem5, 0x29, 0, true},
        {"French superscript two", kOem7, 0x29, 0, true},
        {"VK_OEM_8 without a scan code", kReservedKey, 0, 0, true},
        {"VK_OEM_8 below Escape, extended", kReservedKey, 0x29, kKeyExtended, true},
        {"French exclamation mark", kReservedKey, 0x35, 0, false},
        {"UK apostrophe (VK_OEM_3)", kOem3, 0x28, 0, false},
        {"German O umlaut (VK_OEM_3)", kOem3, 0x27, 0, false},
        {"US backslash (VK_OEM_5)", kOem5, 0x2B, 0, false},
        {"scan code 0x29 with the extended flag", kOem3, 0x29, kKeyExtended, false},
        // On-screen keyboards inject what they type.
        {"US grave, injected", kOem3, 0x29, kKeyInjected, true},
        {"VK_OEM_8, injected", kReservedKey, 0x29, kKeyInjected, true},
        {"VK_OEM_8 without a scan code, injected", kReservedKey, 0, kKeyInjected, true},
        // A ")" sent as a Unicode character carries 0x29 as its scan code.
        {"VK_PACKET for a closing parenthesis", kPacketKey, 0x29, kKeyInjected, false},
        {"US grave, injected from lower integrity", kOem3, 0x29, kKeyInjected | kKeyLowerIlInjected,
         false},
        {"VK_OEM_8, injected from lower integrity", kReservedKey, 0,
         kKeyInjected | kKeyLowerIlInjected, false},
        {"a letter", kA, 0x1E, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsReservedKey(kReservedKey, KeyEvent{KeyDown, c.virtualKey, c.scanCode, c.flags}),
                  c.reserved)
            << c.name;
    }
}

TEST(ReservedKeyCodes, AnotherReservedCodeIsTakenWithoutAScanCode) {
    EXPECT_TRUE(IsReservedKey(0x91, KeyEvent{KeyDown, 0x91, 0, 0}));
    EXPECT_TRUE(IsReservedKey(0x91, KeyEvent{KeyDown, kOem3, 0x29, 0})); // still below Escape
    EXPECT_FALSE(IsReservedKey(0x91, KeyEvent{KeyDown, kReservedKey, 0, 0}));
    EXPECT_FALSE(IsReservedKey(0x91, KeyEvent{KeyDown, 0x91, 0x46, 0}));
}

TEST(SessionChanges, LockUnlockAndConsoleSwitchesResetTheKeys) {
    const std::pair<std::uint32_t, bool> rows[] = {
        {0x1, true},  {0x2, true},  {0x7, true},  {0x8, true},  {0x0, false},
        {0x3, false}, {0x5, false}, {0x6, false}, {0x9, false}, {0xB, false},
    };
    for (const auto& [code, resets] : rows) {
        EXPECT_EQ(SessionChangeResetsKeys(code), resets) << "code " << code;
    }
}

struct Flags {
    std::uint8_t reservedHeld;
    std::uint8_t reservedUsed;
};

// One row of the machine's state table. marked: the event's key had its
// most recent key-down swallowed.
struct Row {
    const char* name;
    Flags before;
    bool markedBefore;
    KeyEvent event;
    bool swallow;
    std::uint32_t command;
    int replays;
    bool caretStep;
    Flags after;
    bool markedAfter;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// The mark of event's key, seen through the machine: a key-up of that key
// outside any hold is swallowed exactly when it is marked.
bool Marked(ReservedKeyState state, const KeyEvent& event) {
    state.reservedHeld = 0;
    KeyEvent up = event;
    up.message = event.message == SysKeyDown || event.message == SysKeyUp ? SysKeyUp : KeyUp;
    return DecideKey(state, kReservedKey, up).swallow;
}

class StateTable : public testing::TestWithParam<Row> {};

TEST_P(StateTable, Row) {
    const Row& row = GetParam();
    ReservedKeyState state{};
    state.reservedHeld = row.before.reservedHeld;
    state.reservedUsed = row.before.reservedUsed;
    state.heldDown = KeyStroke{kReservedKey & 0xFF, kReservedScanCode, 0};
    if (row.markedBefore) {
        // Swallows a key-down of the event's key inside a used hold.
        ReservedKeyState used{};
        used.reservedHeld = 1;
        used.reservedUsed = 1;
        KeyEvent down = row.event;
        down.message = row.event.message == SysKeyUp ? SysKeyDown : KeyDown;
        ASSERT_TRUE(DecideKey(used, kReservedKey, down).swallow);
        state.swallowed = used.swallowed;
    }
    const KeyDecision decision = DecideKey(state, kReservedKey, row.event);
    EXPECT_EQ(decision.swallow, row.swallow);
    EXPECT_EQ(decision.command, row.command);
    EXPECT_EQ(decision.replayCount, row.replays);
    EXPECT_EQ(decision.caretStep, row.caretStep);
    EXPECT_EQ(state.reservedHeld, row.after.reservedHeld);
    EXPECT_EQ(state.reservedUsed, row.after.reservedUsed);
    if (!IsReservedKey(kReservedKey, row.event)) {
        EXPECT_EQ(Marked(state, row.event), row.markedAfter);
    }
}

constexpr Flags kIdle{0, 0};
constexpr Flags kIdleUsed{0, 1};
constexpr Flags kHeld{1, 0};
constexpr Flags kUsed{1, 1};

const Row kRows[] = {
    // idle
    {"IdleReservedDown", kIdle, false, Key(KeyDown, kReservedKey), true, 0, 0, false, kHeld, false},
    {"IdleUsedReservedDown", kIdleUsed, false, Key(KeyDown, kReservedKey), true, 0, 0, false, kHeld,
     false},
    {"IdleOtherDown", kIdle, false, Key(KeyDown, kA), false, 0, 0, false, kIdle, false},
    {"IdleTableKeyDown", kIdle, false, Key(KeyDown, kDownKey), false, 0, 0, false, kIdle, false},
    {"IdleOtherUp", kIdle, false, Key(KeyUp, kA), false, 0, 0, true, kIdle, false},
    {"IdleOtherSysDown", kIdle, false, Key(SysKeyDown, kAlt), false, 0, 0, false, kIdle, false},
    {"IdleOtherSysUp", kIdle, false, Key(SysKeyUp, kAlt), false, 0, 0, false, kIdle, false},
    {"IdleReservedSysDown", kIdle, false, Key(SysKeyDown, kReservedKey), false, 0, 0, false, kIdle,
     false},
    {"IdleReservedSysUp", kIdle, false, Key(SysKeyUp, kReservedKey), false, 0, 0, false, kIdle,
     false},
    // A key-up whose key-down was never swallowed gives nothing back.
    {"IdleReservedUpUnseen", kIdle, false, Key(KeyUp, kReservedKey), false, 0, 0, false, kIdle,
     false},
    {"IdleUsedReservedUpUnseen", kIdleUsed, false, Key(KeyUp, kReservedKey), false, 0, 0, false,
     kIdleUsed, false},
    // A key that went down during a hold and comes up after it.
    {"IdleMarkedUp", kIdle, true, Key(KeyUp, kRightKey, kKeyExtended), true, 0, 0, false, kIdle,
     false},
    {"IdleMarkedDownPassesAndClears", kIdle, true, Key(KeyDown, kRightKey, kKeyExtended), false, 0,
     0, false, kIdle, false},
    // held
    {"HeldReservedRepeat", kHeld, false, Key(KeyDown, kReservedKey), true, 0, 0, false, kHeld,
     false},
    {"HeldTableKeyDown", kHeld, false, Key(KeyDown, kDownKey, kKeyExtended), true, Down, 0, false,
     kUsed, true},
    // A key outside the table ends the hold: the reserved key, then this key.
    {"HeldOtherDownEndsTheHold", kHeld, false, Key(KeyDown, kA), true, 0, 2, false, kIdle, false},
    {"HeldOtherSysDownEndsTheHold", kHeld, false, Key(SysKeyDown, kAlt), true, 0, 2, false, kIdle,
     false},
    {"HeldInjectedDown", kHeld, false, Key(KeyDown, kA, kKeyInjected), true, 0, 2, false, kIdle,
     false},
    // A Unicode character is not re-made from its codes: swallowed.
    {"HeldPacketDown", kHeld, false, KeyEvent{KeyDown, kPacketKey, 0x29, kKeyInjected}, true, 0, 0,
     false, kHeld, true},
    // Key-ups are swallowed only after a swallowed key-down.
    {"HeldUnmarkedUp", kHeld, false, Key(KeyUp, kA), false, 0, 0, true, kHeld, false},
    {"HeldUnmarkedExtendedUp", kHeld, false, Key(KeyUp, kDownKey, kKeyExtended), false, 0, 0, false,
     kHeld, false},
    {"HeldMarkedUp", kHeld, true, Key(KeyUp, kDownKey, kKeyExtended), true, 0, 0, false, kHeld,
     false},
    {"HeldUnmarkedSysUp", kHeld, false, Key(SysKeyUp, kAlt), false, 0, 0, false, kHeld, false},
    {"HeldMarkedSysUp", kHeld, true, Key(SysKeyUp, kAlt), true, 0, 0, false, kHeld, false},
    {"HeldReservedSysDown", kHeld, false, Key(SysKeyDown, kReservedKey), true, 0, 0, false, kHeld,
     false},
    {"HeldReservedSysUpReleases", kHeld, false, Key(SysKeyUp, kReservedKey), true, 0, 0, false,
     kIdle, false},
    {"HeldReservedUp", kHeld, false, Key(KeyUp, kReservedKey), false, 0, 2, true, kIdle, false},
    // used
    {"UsedTableKeyDown", kUsed, false, Key(KeyDown, kUpKey, kKeyExtended), true, Up, 0, false,
     kUsed, true},
    {"UsedOtherDown", kUsed, false, Key(KeyDown, kShift), true, 0, 0, false, kUsed, true},
    {"UsedOtherSysDown", kUsed, false, Key(SysKeyDown, kAlt), true, 0, 0, false, kUsed, true},
    {"UsedMarkedUp", kUsed, true, Key(KeyUp, kA), true, 0, 0, false, kUsed, false},
    {"UsedUnmarkedUp", kUsed, false, Key(KeyUp, kA), false, 0, 0, true, kUsed, false},
    // A repeat keeps the hold used: its release types nothing.
    {"UsedReservedRepeat", kUsed, false, Key(KeyDown, kReservedKey), true, 0, 0, false, kUsed,
     false},
    // After a command no caret reading: the view stays where the command left it.
    {"UsedReservedUp", kUsed, false, Key(KeyUp, kReservedKey), false, 0, 0, false, kIdleUsed,
     false},
    // Injected events of the reserved key (an on-screen keyboard) are the
    // reserved key.
    {"UsedInjectedReservedRepeat", kUsed, false, Key(KeyDown, kReservedKey, kKeyInjected), true, 0,
     0, false, kUsed, false},
    {"HeldInjectedReservedUp", kHeld, false, Key(KeyUp, kReservedKey, kKeyInjected), false, 0, 2,
     true, kIdle, false},
    {"IdleInjectedReservedDown", kIdle, false, Key(KeyDown, kReservedKey, kKeyInjected), true, 0, 0,
     false, kHeld, false},
    {"IdleInjectedReservedUp", kIdle, false, Key(KeyUp, kReservedKey, kKeyInjected), false, 0, 0,
     false, kIdle, false},
    // ... unless a process of lower integrity injected them.
    {"IdleLowerIlReservedDown", kIdle, false,
     Key(KeyDown, kReservedKey, kKeyInjected | kKeyLowerIlInjected), false, 0, 0, false, kIdle,
     false},
    // keys of the separate cluster take no caret reading
    {"IdleExtendedUp", kIdle, false, Key(KeyUp, kHome, kKeyExtended), false, 0, 0, false, kIdle,
     false},
    {"IdleExtendedInjectedUp", kIdle, false, Key(KeyUp, kUpKey, kKeyExtended | kKeyInjected), false,
     0, 0, false, kIdle, false},
    {"HeldExtendedReservedUp", kHeld, false, Key(KeyUp, kReservedKey, kKeyExtended), false, 0, 2,
     false, kIdle, false},
};

INSTANTIATE_TEST_SUITE_P(ReservedKey, StateTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

// Runs a sequence and collects the commands, the events that were swallowed
// and the strokes injected, in order.
struct Outcome {
    std::vector<std::uint32_t> commands;
    std::vector<bool> swallowed;
    std::vector<KeyStroke> replayed;
};

Outcome RunKeys(ReservedKeyState& state, const std::vector<KeyEvent>& events) {
    Outcome outcome;
    for (const KeyEvent& event : events) {
        const KeyDecision decision = DecideKey(state, kReservedKey, event);
        if (decision.command != 0) {
            outcome.commands.push_back(decision.command);
        }
        outcome.swallowed.push_back(decision.swallow);
        for (int i = 0; i < decision.replayCount; ++i) {
            outcome.replayed.push_back(decision.replay[i]);
        }
    }
    return outcome;
}

using Strokes = std::vector<KeyStroke>;
using Swallowed = std::vector<bool>;

TEST(ReservedKeySequence, ShortcutSendsOneCommandAndOnlyTheReservedKeyUpPasses) {
    ReservedKeyState state{};
    const Outcome outcome =
        RunKeys(state, {Key(KeyDown, kReservedKey), Key(KeyDown, kDownKey, kKeyExtended),
                        Key(KeyUp, kDownKey, kKeyExtended), Key(KeyUp, kReservedKey)});
    EXPECT_EQ(outcome.commands, std::vector<std::uint32_t>{Down});
    EXPECT_EQ(outcome.swallowed, (Swallowed{true, true, true, false}));
    EXPECT_TRUE(outcome.replayed.empty());
}

TEST(ReservedKeySequence, AutoRepeatSendsOneCommandPerRepeatedKeyDown) {
    ReservedKeyState state{};
    const Outcome outcome =
        RunKeys(state, {Key(KeyDown, kReservedKey), Key(KeyDown, kReservedKey),
                        Key(KeyDown, kUpKey), Key(KeyDown, kReservedKey), Key(KeyDown, kUpKey),
                        Key(KeyDown, kUpKey), Key(KeyUp, kUpKey), Key(KeyUp, kReservedKey)});
    EXPECT_EQ(outcome.commands, (std::vector<std::uint32_t>{Up, Up, Up}));
    // Up's one key-up is swallowed like its repeated key-downs.
    EXPECT_EQ(outcome.swallowed, Swallowed({true, true, true, true, true, true, true, false}));
    EXPECT_TRUE(outcome.replayed.empty());
}

// Repeats Windows itself would not send during a hold, as remote-desktop
// clients and key remappers do send them, in the order they arrive.
TEST(ReservedKeySequence, RepeatsDuringAHoldLeaveNoKeyTypedOrHeld) {
    struct Case {
        const char* name;
        std::vector<KeyEvent> events;
        Swallowed swallowed;
        std::vector<std::uint32_t> commands;
    };
    const Case cases[] = {
        // The reserved key repeats after a command, then Up comes up and the
        // reserved key last: nothing is typed on its release.
        {"reserved key repeating after a command",
         {Key(KeyDown, kReservedKey), Key(KeyDown, kUpKey, kKeyExtended),
          Key(KeyDown, kReservedKey), Key(KeyDown, kReservedKey), Key(KeyUp, kUpKey, kKeyExtended),
          Key(KeyUp, kReservedKey)},
         {true, true, true, true, true, false},
         {Up}},
        // Shift held first; its repeats come during the hold. Its key-up
        // reaches the system, which saw it go down, so it is not left down.
        {"Shift held since before the hold",
         {Key(KeyDown, kShift), Key(KeyDown, kReservedKey), Key(KeyDown, kShift),
          Key(KeyDown, kShift), Key(KeyDown, kRightKey, kKeyExtended),
          Key(KeyUp, kRightKey, kKeyExtended), Key(KeyDown, kShift), Key(KeyUp, kShift),
          Key(KeyUp, kReservedKey)},
         {false, true, true, true, true, true, true, false, false},
         {Right}},
        // The same before any command: the repeat does not end the hold.
        {"A held since before an unused hold",
         {Key(KeyDown, kA), Key(KeyDown, kReservedKey), Key(KeyDown, kA),
          Key(KeyDown, kDownKey, kKeyExtended), Key(KeyUp, kA), Key(KeyUp, kDownKey, kKeyExtended),
          Key(KeyUp, kReservedKey)},
         {false, true, true, true, false, true, false},
         {Down}},
    };
    for (const Case& c : cases) {
        ReservedKeyState state{};
        const Outcome outcome = RunKeys(state, c.events);
        EXPECT_EQ(outcome.swallowed, c.swallowed) << c.name;
        EXPECT_EQ(outcome.commands, c.commands) << c.name;
        EXPECT_TRUE(outcome.replayed.empty()) << c.name;
        EXPECT_EQ(state.reservedHeld, 0) << c.name;
    }
}

TEST(ReservedKeySequence, ControlPressedBeforeTheReservedKeyIsReleasedForEveryProgram) {
    // Released during the hold, after a command and after the hold.
    const std::vector<std::vector<KeyEvent>> orders = {
        {Key(KeyDown, kControl), Key(KeyDown, kReservedKey), Key(KeyUp, kControl),
         Key(KeyUp, kReservedKey)},
        {Key(KeyDown, kControl), Key(KeyDown, kReservedKey), Key(KeyDown, kRightKey, 1),
         Key(KeyUp, kRightKey, 1), Key(KeyUp, kControl), Key(KeyUp, kReservedKey)},
        {Key(KeyDown, kControl), Key(KeyDown, kReservedKey), Key(KeyDown, kRightKey, 1),
         Key(KeyUp, kReservedKey), Key(KeyUp, kControl), Key(KeyUp, kRightKey, 1)},
    };
    const std::vector<Swallowed> swallowed = {
        {false, true, false, false},
        {false, true, true, true, false, false},
        {false, true, true, false, false, true},
    };
    for (std::size_t i = 0; i < orders.size(); ++i) {
        ReservedKeyState state{};
        const Outcome outcome = RunKeys(state, orders[i]);
        EXPECT_EQ(outcome.swallowed, swallowed[i]) << "order " << i;
        EXPECT_EQ(state.reservedHeld, 0) << "order " << i;
    }
}

TEST(ReservedKeySequence, KeyAfterACommandIsSwallowedWithItsKeyUp) {
    ReservedKeyState state{};
    const Outcome outcome =
        RunKeys(state, {Key(KeyDown, kReservedKey), Key(KeyDown, kUpKey, 1), Key(KeyUp, kUpKey, 1),
                        Key(KeyDown, kA), Key(KeyUp, kA), Key(KeyUp, kReservedKey)});
    EXPECT_EQ(outcome.commands, std::vector<std::uint32_t>{Up});
    EXPECT_EQ(outcome.swallowed, (Swallowed{true, true, true, true, true, false}));
    EXPECT_TRUE(outcome.replayed.empty());
}

// A backtick typed quickly before a letter: the second key goes down before
// the first comes up. Both reach the system, in that order, with their own
// codes; the real key-ups pass as ordinary ones.
TEST(ReservedKeySequence, LetterBeforeTheReleaseEndsTheHoldInOrder) {
    struct Layout {
        const char* name;
        std::uint32_t reservedKey;
        KeyEvent letterDown;
    };
    const Layout layouts[] = {
        {"US", kOem3, KeyEvent{KeyDown, kA, 0x1E, 0}},
        {"UK", kReservedKey, KeyEvent{KeyDown, kA, 0x1E, 0}},
        {"German", kOem5, KeyEvent{KeyDown, 0x5A, 0x15, 0}},               // Z
        {"French", kOem7, KeyEvent{KeyDown, kReservedKey, 0x35, 0}},       // !
        {"US, Shift", kOem3, KeyEvent{KeyDown, kShift, 0x2A, 0}},          // for a tilde
        {"US, Home", kOem3, KeyEvent{KeyDown, kHome, 0x47, kKeyExtended}}, // extended kept
    };
    for (const Layout& layout : layouts) {
        ReservedKeyState state{};
        const KeyEvent reservedDown{KeyDown, layout.reservedKey, 0x29, 0};
        const KeyEvent reservedUp{KeyUp, layout.reservedKey, 0x29, 0};
        KeyEvent letterUp = layout.letterDown;
        letterUp.message = KeyUp;
        // The injected pair is the hook's own and passes before the machine.
        const Outcome outcome =
            RunKeys(state, {reservedDown, layout.letterDown, letterUp, reservedUp});
        EXPECT_TRUE(outcome.commands.empty()) << layout.name;
        EXPECT_EQ(outcome.swallowed, (Swallowed{true, true, false, false})) << layout.name;
        const std::uint8_t letterExtended = (layout.letterDown.flags & kKeyExtended) ? 1 : 0;
        EXPECT_EQ(outcome.replayed,
                  (Strokes{{std::uint8_t(layout.reservedKey), 0x29, 0},
                           {std::uint8_t(layout.letterDown.virtualKey),
                            std::uint8_t(layout.letterDown.scanCode), letterExtended}}))
            << layout.name;
        EXPECT_EQ(state.reservedHeld, 0) << layout.name;
    }
}

TEST(ReservedKeySequence, TableKeyBeforeTheReleaseIsStillACommand) {
    ReservedKeyState state{};
    const Outcome outcome =
        RunKeys(state, {Key(KeyDown, kReservedKey), Key(KeyDown, kRightKey, 1), Key(KeyDown, kA),
                        Key(KeyUp, kReservedKey), Key(KeyUp, kA), Key(KeyUp, kRightKey, 1)});
    EXPECT_EQ(outcome.commands, std::vector<std::uint32_t>{Right});
    EXPECT_EQ(outcome.swallowed, Swallowed({true, true, true, false, true, true}));
    EXPECT_TRUE(outcome.replayed.empty());
}

TEST(ReservedKeySequence, LoneReservedKeyIsReplayedWithItsOwnCodes) {
    const std::pair<const char*, std::uint32_t> layouts[] = {
        {"US", kOem3}, {"UK", kReservedKey}, {"German", kOem5}, {"French", kOem7}};
    for (const auto& [name, key] : layouts) {
        ReservedKeyState state{};
        EXPECT_TRUE(DecideKey(state, kReservedKey, KeyEvent{KeyDown, key, 0x29, 0}).swallow);
        const KeyDecision release = DecideKey(state, kReservedKey, KeyEvent{KeyUp, key, 0x29, 0});
        EXPECT_FALSE(release.swallow) << name;
        ASSERT_EQ(release.replayCount, 2) << name;
        EXPECT_EQ(release.replay[0], (KeyStroke{std::uint8_t(key), 0x29, 0})) << name;
        EXPECT_EQ(release.replay[1], (KeyStroke{std::uint8_t(key), 0x29, kStrokeKeyUp})) << name;
        EXPECT_TRUE(release.caretStep) << name; // it typed: the caret moved
        EXPECT_EQ(state.reservedHeld, 0) << name;
    }
}

TEST(ReservedKeySequence, HeldReservedKeySwallowsKeysOnlyAfterACommand) {
    ReservedKeyState state{};
    const Outcome outcome =
        RunKeys(state, {Key(KeyDown, kReservedKey), Key(KeyDown, kRightKey, 1),
                        Key(SysKeyDown, kAlt), Key(SysKeyUp, kAlt), Key(KeyDown, kShift),
                        Key(KeyUp, kShift), Key(KeyUp, kRightKey, 1), Key(KeyUp, kA)});
    EXPECT_EQ(outcome.commands, std::vector<std::uint32_t>{Right});
    // A's key-up never had a key-down here: it passes.
    EXPECT_EQ(outcome.swallowed, Swallowed({true, true, true, true, true, true, true, false}));
}

// A layout switch between a key's key-down and its key-up gives the key-up
// another virtual-key code; the scan code stays.
TEST(ReservedKeySequence, MarksFollowTheScanCodeAcrossALayoutSwitch) {
    ReservedKeyState state{};
    const Outcome outcome =
        RunKeys(state, {Key(KeyDown, kReservedKey), Key(KeyDown, kUpKey, 1),
                        KeyEvent{KeyDown, 0x59, 0x2C, 0}, KeyEvent{KeyUp, 0x5A, 0x2C, 0},
                        KeyEvent{KeyUp, 0x59, 0x15, 0}, Key(KeyUp, kReservedKey)});
    // Y on the US layout is Z on the German one; the key-up of the key that
    // is Y in German (scan code 0x15) never went down here.
    EXPECT_EQ(outcome.swallowed, Swallowed({true, true, true, true, false, false}));
}

TEST(ReservedKeySequence, KeysWithoutAScanCodeAreMarkedByTheirVirtualKey) {
    ReservedKeyState state{};
    const Outcome outcome = RunKeys(
        state, {Key(KeyDown, kReservedKey), Key(KeyDown, kUpKey, 1),
                KeyEvent{KeyDown, kA, 0, kKeyInjected}, KeyEvent{KeyUp, 0x42, 0, kKeyInjected},
                KeyEvent{KeyUp, kA, 0, kKeyInjected}, Key(KeyUp, kReservedKey)});
    EXPECT_EQ(outcome.swallowed, Swallowed({true, true, true, false, true, false}));
}

// Only the hook's own replays are skipped: other programs' injected keys,
// an on-screen keyboard's among them, go through the machine.
TEST(ReservedKeyCodes, OnlyTheHooksOwnInjectionsAreItsOwn) {
    EXPECT_TRUE(IsOwnInjection(kKeyInjected, kOwnInjection));
    EXPECT_TRUE(IsOwnInjection(kKeyInjected | kKeyExtended, kOwnInjection));
    EXPECT_FALSE(IsOwnInjection(kKeyInjected, 0));
    EXPECT_FALSE(IsOwnInjection(kKeyInjected, kOwnInjection + 1));
    EXPECT_FALSE(IsOwnInjection(0, kOwnInjection)); // typed keys carry what a driver gives
}

// After a desktop or session switch the key-ups of a hold may never come.
TEST(ReservedKeySequence, ResetForgetsTheHoldAndItsSwallowedKeys) {
    ReservedKeyState state{};
    RunKeys(state, {Key(KeyDown, kReservedKey), Key(KeyDown, kRightKey, 1)});
    ResetReservedKey(state);
    const Outcome outcome =
        RunKeys(state, {Key(KeyDown, kA), Key(KeyDown, kUpKey, 1), Key(KeyUp, kUpKey, 1),
                        Key(KeyUp, kReservedKey), Key(KeyUp, kRightKey, 1), Key(KeyUp, kA)});
    EXPECT_TRUE(outcome.commands.empty());
    EXPECT_EQ(outcome.swallowed, Swallowed(6, false));
    EXPECT_TRUE(outcome.replayed.empty()); // the reserved key's key-up gives nothing back
    EXPECT_EQ(state.reservedHeld, 0);
}

} // namespace
} // namespace Pellomarck
