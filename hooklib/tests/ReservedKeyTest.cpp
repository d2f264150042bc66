#include "hooklib/ReservedKey.h"

#include <gtest/gtest.h>
#include <vector>

namespace Pellomarck {
namespace {

constexpr std::uint32_t kA = 0x41;
constexpr std::uint32_t kDownKey = 0x28;
constexpr std::uint32_t kUpKey = 0x26;
constexpr std::uint32_t kShift = 0x10;
constexpr std::uint32_t kAlt = 0x12;
constexpr std::uint32_t kHome = 0x24;
constexpr std::uint32_t kReservedScan = 0x29;

KeyEvent Key(std::uint32_t message, std::uint32_t key, std::uint32_t flags = 0) {
    return KeyEvent{message, key, key == kReservedKey ? kReservedScan : 0x1E, flags};
}

TEST(ShortcutTable, MapsTheEightKeysAndNothingElse) {
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {
        {0x28, Down},   {0x26, Up},       {0x25, Left},  {0x27, Right}, {0x08, Back},
        {0x21, PageUp}, {0x22, PageDown}, {0x20, Space}, {kA, 0},       {kReservedKey, 0},
        {kHome, 0},     {0x0D, 0},        {0x2E, 0},     {0x128, 0},    {0, 0},
    };
    for (const auto& [key, code] : rows) {
        EXPECT_EQ(ShortcutForKey(key), code) << "key 0x" << std::hex << key;
    }
}

// One row of the machine's state table.
struct Row {
    const char* name;
    ReservedKeyFlags before;
    KeyEvent event;
    bool swallow;
    std::uint32_t command;
    bool replay;
    bool caretStep;
    ReservedKeyFlags after;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class StateTable : public testing::TestWithParam<Row> {};

TEST_P(StateTable, Row) {
    const Row& row = GetParam();
    ReservedKeyFlags flags = row.before;
    const KeyDecision decision = DecideKey(flags, kReservedKey, row.event);
    EXPECT_EQ(decision.swallow, row.swallow);
    EXPECT_EQ(decision.command, row.command);
    EXPECT_EQ(decision.replay, row.replay);
    EXPECT_EQ(decision.caretStep, row.caretStep);
    EXPECT_EQ(flags.reservedHeld, row.after.reservedHeld);
    EXPECT_EQ(flags.reservedUsed, row.after.reservedUsed);
}

constexpr ReservedKeyFlags kIdle{0, 0};
constexpr ReservedKeyFlags kIdleUsed{0, 1};
constexpr ReservedKeyFlags kHeld{1, 0};
constexpr ReservedKeyFlags kUsed{1, 1};

const Row kRows[] = {
    // idle
    {"IdleReservedDown", kIdle, Key(KeyDown, kReservedKey), true, 0, false, false, kHeld},
    {"IdleUsedReservedDown", kIdleUsed, Key(KeyDown, kReservedKey), true, 0, false, false, kHeld},
    {"IdleOtherDown", kIdle, Key(KeyDown, kA), false, 0, false, false, kIdle},
    {"IdleTableKeyDown", kIdle, Key(KeyDown, kDownKey), false, 0, false, false, kIdle},
    {"IdleOtherUp", kIdle, Key(KeyUp, kA), false, 0, false, true, kIdle},
    {"IdleOtherSysDown", kIdle, Key(SysKeyDown, kAlt), false, 0, false, false, kIdle},
    {"IdleOtherSysUp", kIdle, Key(SysKeyUp, kAlt), false, 0, false, false, kIdle},
    {"IdleReservedSysDown", kIdle, Key(SysKeyDown, kReservedKey), false, 0, false, false, kIdle},
    {"IdleReservedSysUp", kIdle, Key(SysKeyUp, kReservedKey), false, 0, false, false, kIdle},
    {"IdleReservedUpUnseen", kIdle, Key(KeyUp, kReservedKey), false, 0, true, true, kIdle},
    {"IdleUsedReservedUpUnseen", kIdleUsed, Key(KeyUp, kReservedKey), false, 0, false, true,
     kIdleUsed},
    // held
    {"HeldReservedRepeat", kHeld, Key(KeyDown, kReservedKey), true, 0, false, false, kHeld},
    {"HeldTableKeyDown", kHeld, Key(KeyDown, kDownKey, kKeyExtended), true, Down, false, false,
     kUsed},
    {"HeldOtherDown", kHeld, Key(KeyDown, kA), true, 0, false, false, kHeld},
    {"HeldOtherUp", kHeld, Key(KeyUp, kA), true, 0, false, false, kHeld},
    {"HeldTableKeyUp", kHeld, Key(KeyUp, kDownKey), true, 0, false, false, kHeld},
    {"HeldOtherSysDown", kHeld, Key(SysKeyDown, kAlt), true, 0, false, false, kHeld},
    {"HeldOtherSysUp", kHeld, Key(SysKeyUp, kAlt), true, 0, false, false, kHeld},
    {"HeldReservedSysDown", kHeld, Key(SysKeyDown, kReservedKey), true, 0, false, false, kHeld},
    {"HeldReservedSysUp", kHeld, Key(SysKeyUp, kReservedKey), true, 0, false, false, kHeld},
    {"HeldReservedUp", kHeld, Key(KeyUp, kReservedKey), false, 0, true, true, kIdle},
    // used
    {"UsedTableKeyDown", kUsed, Key(KeyDown, kUpKey, kKeyExtended), true, Up, false, false, kUsed},
    {"UsedOtherDown", kUsed, Key(KeyDown, kShift), true, 0, false, false, kUsed},
    {"UsedOtherUp", kUsed, Key(KeyUp, kA), true, 0, false, false, kUsed},
    {"UsedSysDown", kUsed, Key(SysKeyDown, kAlt), true, 0, false, false, kUsed},
    {"UsedReservedRepeat", kUsed, Key(KeyDown, kReservedKey), true, 0, false, false, kHeld},
    {"UsedReservedUp", kUsed, Key(KeyUp, kReservedKey), false, 0, false, true, kIdleUsed},
    // injected events of the reserved key are like any other key
    {"HeldInjectedReservedDown", kHeld, Key(KeyDown, kReservedKey, kKeyInjected), true, 0, false,
     false, kHeld},
    {"HeldInjectedReservedUp", kHeld, Key(KeyUp, kReservedKey, kKeyInjected), true, 0, false, false,
     kHeld},
    {"IdleInjectedReservedDown", kIdle, Key(KeyDown, kReservedKey, kKeyInjected), false, 0, false,
     false, kIdle},
    {"IdleInjectedReservedUp", kIdle, Key(KeyUp, kReservedKey, kKeyInjected), false, 0, false, true,
     kIdle},
    // keys of the separate cluster take no caret reading
    {"IdleExtendedUp", kIdle, Key(KeyUp, kHome, kKeyExtended), false, 0, false, false, kIdle},
    {"IdleExtendedInjectedUp", kIdle, Key(KeyUp, kUpKey, kKeyExtended | kKeyInjected), false, 0,
     false, false, kIdle},
    {"HeldExtendedReservedUp", kHeld, Key(KeyUp, kReservedKey, kKeyExtended), false, 0, true, false,
     kIdle},
};

INSTANTIATE_TEST_SUITE_P(ReservedKey, StateTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

// Runs a sequence and collects the commands and the events that were passed on.
struct Outcome {
    std::vector<std::uint32_t> commands;
    std::vector<bool> swallowed;
    int replays = 0;
};

Outcome RunKeys(ReservedKeyFlags& flags, const std::vector<KeyEvent>& events) {
    Outcome outcome;
    for (const KeyEvent& event : events) {
        const KeyDecision decision = DecideKey(flags, kReservedKey, event);
        if (decision.command != 0) {
            outcome.commands.push_back(decision.command);
        }
        outcome.swallowed.push_back(decision.swallow);
        outcome.replays += decision.replay ? 1 : 0;
    }
    return outcome;
}

TEST(ReservedKeySequence, ShortcutSendsOneCommandAndOnlyTheReservedKeyUpPasses) {
    ReservedKeyFlags flags{};
    const Outcome outcome = RunKeys(flags, {Key(KeyDown, kReservedKey), Key(KeyDown, kDownKey, 1),
                                            Key(KeyUp, kDownKey, 1), Key(KeyUp, kReservedKey)});
    EXPECT_EQ(outcome.commands, std::vector<std::uint32_t>{Down});
    EXPECT_EQ(outcome.swallowed, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(outcome.replays, 0);
}

TEST(ReservedKeySequence, AutoRepeatSendsOneCommandPerRepeatedKeyDown) {
    ReservedKeyFlags flags{};
    const Outcome outcome =
        RunKeys(flags, {Key(KeyDown, kReservedKey), Key(KeyDown, kReservedKey),
                        Key(KeyDown, kUpKey), Key(KeyDown, kReservedKey), Key(KeyDown, kUpKey),
                        Key(KeyDown, kUpKey), Key(KeyUp, kUpKey), Key(KeyUp, kReservedKey)});
    EXPECT_EQ(outcome.commands, (std::vector<std::uint32_t>{Up, Up, Up}));
    // The reserved key's own repeat after a command clears reservedUsed, but
    // the later commands set it again: no replay at the end.
    EXPECT_EQ(outcome.replays, 0);
}

TEST(ReservedKeySequence, KeyOutsideTheTableIsLostAndTheReservedKeyReplayed) {
    ReservedKeyFlags flags{};
    const Outcome outcome = RunKeys(flags, {Key(KeyDown, kReservedKey), Key(KeyDown, kA),
                                            Key(KeyUp, kA), Key(KeyUp, kReservedKey)});
    EXPECT_TRUE(outcome.commands.empty());
    EXPECT_EQ(outcome.swallowed, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(outcome.replays, 1);
}

TEST(ReservedKeySequence, LoneReservedKeyIsReplayedAndTheReplayPasses) {
    ReservedKeyFlags flags{};
    const KeyEvent down{KeyDown, kReservedKey, 0x1129, 0};
    const KeyEvent up{KeyUp, kReservedKey, 0x1129, 0};
    EXPECT_TRUE(DecideKey(flags, kReservedKey, down).swallow);
    const KeyDecision release = DecideKey(flags, kReservedKey, up);
    ASSERT_TRUE(release.replay);
    EXPECT_FALSE(release.swallow);
    EXPECT_EQ(release.replayKey, 0xDF);
    EXPECT_EQ(release.replayScan, 0x29); // cut to 8 bits
    // The replayed pair comes back injected: its key-down is typed, its
    // key-up takes a caret reading; neither starts a new round.
    const KeyDecision replayDown =
        DecideKey(flags, kReservedKey, Key(KeyDown, kReservedKey, kKeyInjected));
    const KeyDecision replayUp =
        DecideKey(flags, kReservedKey, Key(KeyUp, kReservedKey, kKeyInjected));
    EXPECT_FALSE(replayDown.swallow);
    EXPECT_FALSE(replayDown.replay);
    EXPECT_FALSE(replayUp.swallow);
    EXPECT_FALSE(replayUp.replay);
    EXPECT_TRUE(replayUp.caretStep);
    EXPECT_EQ(flags.reservedHeld, 0);
}

TEST(ReservedKeySequence, HeldReservedKeySwallowsModifiersAndKeyUps) {
    ReservedKeyFlags flags{};
    const Outcome outcome =
        RunKeys(flags, {Key(KeyDown, kReservedKey), Key(SysKeyDown, kAlt), Key(SysKeyUp, kAlt),
                        Key(KeyDown, kShift), Key(KeyUp, kShift), Key(KeyDown, 0x27, 1),
                        Key(KeyUp, 0x27, 1), Key(KeyUp, kA)});
    EXPECT_EQ(outcome.commands, std::vector<std::uint32_t>{Right});
    EXPECT_EQ(outcome.swallowed, std::vector<bool>(8, true));
}

TEST(ReservedKeySequence, ReservedKeyOfAnotherCodeFollowsTheGivenKey) {
    ReservedKeyFlags flags{};
    EXPECT_FALSE(DecideKey(flags, 0x91, Key(KeyDown, kReservedKey)).swallow);
    EXPECT_TRUE(DecideKey(flags, 0x91, Key(KeyDown, 0x91)).swallow);
    EXPECT_EQ(DecideKey(flags, 0x91, Key(KeyDown, 0x20)).command, Space);
}

} // namespace
} // namespace Pellomarck
