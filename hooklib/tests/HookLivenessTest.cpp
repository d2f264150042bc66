/*
 * Feeds HooksLookRemoved fixed tick readings, with now passed in as a number, and compares each
 * verdict with the one its row expects.
 */
#include "hooklib/HookLiveness.h"

#include <gtest/gtest.h>

namespace Pellomarck {
namespace {

TEST(HookLiveness, InputNoHookSawForASecondMeansTheHooksAreGone) {
    struct Case {
        const char* name;
        HookWatch watch;
        std::uint32_t lastInput;
        std::uint32_t now;
        bool removed;
    };
    // 256 ticks before the 32-bit count wraps: kNearWrap + 400 becomes 144, so at 1500 that input
    // is 1356 ms old.
    constexpr std::uint32_t kNearWrap = 0xFFFFFF00u;
    // Neighbouring rows pin the limits: now at 7000 against 6999, a renewal at 3000 against 2000.
    // In the last row now - lastInput is -10, which unsigned would pass for a huge age.
    const Case cases[] = {
        {"the last input reached a hook", {5000, 0, false}, 5000, 9000, false},
        {"input only before the last hook call", {5000, 0, false}, 4990, 9000, false},
        {"input a tick after the hook's own reading", {5000, 0, false}, 5001, 9000, false},
        {"input 150 ms after the last hook call", {5000, 0, false}, 5150, 9000, true},
        {"input a second old that no hook saw", {5000, 0, false}, 6000, 7000, true},
        {"input not yet a second old", {5000, 0, false}, 6000, 6999, false},
        {"a renewal four seconds ago", {5000, 3000, true}, 6000, 7000, false},
        {"a renewal five seconds ago", {5000, 2000, true}, 6000, 7000, true},
        {"across the wrap of the tick count", {kNearWrap, 0, false}, kNearWrap + 400, 1500, true},
        {"input stamped just after now", {5000, 0, false}, 7010, 7000, false},
    };
    for (const Case& c : cases) {
        // EXPECT lets the later rows run after a mismatch, and the name tells which row failed.
        EXPECT_EQ(HooksLookRemoved(c.watch, c.lastInput, c.now), c.removed) << c.name;
    }
}

} // namespace
} // namespace Pellomarck
