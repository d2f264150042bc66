// When the output window is raised again: which events count, and how often
// a raise may follow another.
#include "directx/OnTopRule.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Orvex::DirectX::MayCoverOutput;
using Orvex::DirectX::OnTopLimits;
using Orvex::DirectX::OnTopRule;
using Orvex::DirectX::OnTopStep;
using Orvex::DirectX::WindowEvent;
using Orvex::DirectX::WindowEventFacts;

struct EventCase {
    const char* name;
    WindowEventFacts facts;
    bool mayCover;
};

class MayCoverOutputTest : public testing::TestWithParam<EventCase> {};

TEST_P(MayCoverOutputTest, Answers) {
    EXPECT_EQ(MayCoverOutput(GetParam().facts), GetParam().mayCover);
}

// facts: event, about the output, window object, top-level.
INSTANTIATE_TEST_SUITE_P(
    Events, MayCoverOutputTest,
    testing::Values(
        EventCase{"ShownTopLevelWindow", {WindowEvent::Shown, false, true, true}, true},
        EventCase{"ReorderedTopLevelWindow", {WindowEvent::Reordered, false, true, true}, true},
        EventCase{"NewForegroundWindow", {WindowEvent::Foreground, false, true, true}, true},
        EventCase{"ForegroundOfAPart", {WindowEvent::Foreground, false, false, true}, true},
        EventCase{"OutputShown", {WindowEvent::Shown, true, true, true}, false},
        EventCase{"OutputReordered", {WindowEvent::Reordered, true, true, true}, false},
        EventCase{"OutputForeground", {WindowEvent::Foreground, true, true, true}, false},
        EventCase{"ShownChildWindow", {WindowEvent::Shown, false, true, false}, false},
        EventCase{"ReorderedChildren", {WindowEvent::Reordered, false, true, false}, false},
        EventCase{"ShownCaretOrClient", {WindowEvent::Shown, false, false, true}, false},
        EventCase{"OtherEvent", {WindowEvent::Other, false, true, true}, false}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

constexpr OnTopLimits kLimits{16, 4, 1000, 4000};

// A covered window checked every millisecond from start for the given time:
// the ticks at which it was raised.
std::vector<std::uint32_t> RaisesWhileCovered(OnTopRule& rule, std::uint32_t start,
                                              std::uint32_t milliseconds) {
    std::vector<std::uint32_t> raises;
    for (std::uint32_t t = start; t != start + milliseconds; ++t) {
        if (rule.Check(false, t).raise) {
            raises.push_back(t);
        }
    }
    return raises;
}

TEST(OnTopRuleTest, AWindowOnTopIsNeverRaised) {
    OnTopRule rule(kLimits);
    for (std::uint32_t t = 0; t < 3000; t += 5) {
        const OnTopStep step = rule.Check(true, t);
        EXPECT_FALSE(step.raise);
        EXPECT_EQ(step.checkAgainMilliseconds, 0u);
    }
}

TEST(OnTopRuleTest, ACoveredWindowIsRaisedAtOnceAndThenAtMostOncePerFrame) {
    OnTopRule rule(kLimits);
    const OnTopStep first = rule.Check(false, 500);
    EXPECT_TRUE(first.raise);
    EXPECT_EQ(first.checkAgainMilliseconds, 0u);
    // Covered again 5 ms later: not yet, but checked again when the frame ends.
    const OnTopStep early = rule.Check(false, 505);
    EXPECT_FALSE(early.raise);
    EXPECT_EQ(early.checkAgainMilliseconds, 11u);
    EXPECT_TRUE(rule.Check(false, 516).raise);
}

TEST(OnTopRuleTest, OccasionalCoversAreAnsweredEveryTime) {
    // Menus and tooltips a few times a second never reach the limit.
    OnTopRule rule(kLimits);
    for (std::uint32_t t = 0; t < 10000; t += 300) {
        EXPECT_TRUE(rule.Check(false, t).raise) << "at " << t;
        EXPECT_FALSE(rule.Check(true, t + 1).raise);
    }
}

TEST(OnTopRuleTest, AProgramThatInsistsOnTheTopMakesRaisingPauseLongerEachTime) {
    OnTopRule rule(kLimits);
    // Four raises a frame apart; the fifth would exceed the limit: a pause of
    // one second, then two, then four (the longest), and four again.
    EXPECT_EQ(RaisesWhileCovered(rule, 0, 12000),
              (std::vector<std::uint32_t>{0,     16,    32,    48,       //
                                          1064,  1080,  1096,  1112,     // pause from 64
                                          3128,  3144,  3160,  3176,     // from 1128
                                          7192,  7208,  7224,  7240,     // from 3192
                                          11256, 11272, 11288, 11304})); // from 7256
}

TEST(OnTopRuleTest, APauseAnswersWhenToCheckAgain) {
    OnTopRule rule(kLimits);
    RaisesWhileCovered(rule, 0, 64);
    const OnTopStep limit = rule.Check(false, 64);
    EXPECT_FALSE(limit.raise);
    EXPECT_EQ(limit.checkAgainMilliseconds, 1000u);
    const OnTopStep later = rule.Check(false, 1000);
    EXPECT_FALSE(later.raise);
    EXPECT_EQ(later.checkAgainMilliseconds, 64u);
    EXPECT_TRUE(rule.Check(false, 1064).raise);
}

TEST(OnTopRuleTest, AContestLongAfterTheLastPauseStartsAgainWithTheFirstLength) {
    OnTopRule rule(kLimits);
    RaisesWhileCovered(rule, 0, 1200); // the second pause runs from 1128 to 3128
    EXPECT_EQ(RaisesWhileCovered(rule, 60000, 1100),
              (std::vector<std::uint32_t>{60000, 60016, 60032, 60048, 61064, 61080, 61096}));
}

TEST(OnTopRuleTest, TicksThatWrapAroundKeepTheirOrder) {
    OnTopRule rule(kLimits);
    const std::uint32_t start = 0xFFFFFFF0u;
    EXPECT_EQ(
        RaisesWhileCovered(rule, start, 1080),
        (std::vector<std::uint32_t>{start, start + 16, start + 32, start + 48, start + 1064}));
}

} // namespace
