// When frames take their pointer report: as late before the display's
// refresh as the recent frames allow, and never later than at once when the
// refresh is unknown, frames are slow or the last turn showed nothing.
#include "app/FramePacing.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace Dededid {
namespace {

constexpr std::int64_t kPeriod = 16667; // 60 Hz

// Frames that each take their report when the pacing says, take compose
// microseconds to the output and are shown at the next refresh after that
// (the refreshes at multiples of period, offset by phase).
struct Display {
    FramePacing pacing;
    std::int64_t period = kPeriod;
    std::int64_t phase = 1234;
    std::int64_t now = 0;
    std::int64_t timerTick = 0; // waits end at its next tick, if any
    int waits = 0;
    int missed = 0; // refreshes that showed no new frame, once one was shown
    std::int64_t lastShown = -1;

    std::int64_t NextRefresh(std::int64_t time) const {
        return phase + ((time - phase) / period + 1) * period;
    }
    // One frame; answers when it was shown.
    std::int64_t Frame(std::int64_t compose, std::int64_t lateness = 0) {
        const std::int64_t delay = pacing.Delay(now);
        if (delay > 0) {
            ++waits;
            if (timerTick > 0) {
                lateness = (timerTick - (now + delay) % timerTick) % timerTick;
            }
            pacing.Woke(now + delay, now + delay + lateness);
            now += delay + lateness;
        }
        const std::int64_t taken = now;
        now += compose;
        pacing.Composed(taken, now);
        now = NextRefresh(now);
        // As the render thread does: a frame that does not await the display
        // tells no refresh.
        if (pacing.AwaitsDisplay()) {
            pacing.Shown(now);
        } else {
            pacing.Unknown();
        }
        if (lastShown >= 0) {
            missed += int((now - lastShown) / period) - 1;
        }
        lastShown = now;
        return now;
    }
};

TEST(FramePacing, LearnsTheRefreshAndTakesReportsJustInTime) {
    Display display;
    for (int i = 0; i < 40; ++i) {
        display.Frame(3000);
    }
    EXPECT_EQ(display.pacing.Period(), kPeriod);
    EXPECT_TRUE(display.pacing.AwaitsDisplay());
    // The report is taken the frame's time and the margin before the refresh,
    // and every refresh shows a frame.
    const std::int64_t delay = display.pacing.Delay(display.now);
    EXPECT_EQ(delay, kPeriod - 3000 - FramePacing::kMarginMicroseconds);
    std::int64_t shown = display.now;
    for (int i = 0; i < 20; ++i) {
        const std::int64_t next = display.Frame(3000);
        EXPECT_EQ(next - shown, kPeriod) << "frame " << i;
        shown = next;
    }
}

TEST(FramePacing, TheSlowRecentFramesAndWakeUpsSetTheBudget) {
    Display display;
    // One frame in four is slow, and every wait ends late.
    for (int i = 0; i < 40; ++i) {
        display.Frame(i % 4 == 0 ? 7000 : 3000, 500);
    }
    EXPECT_EQ(display.pacing.Delay(display.now),
              kPeriod - 7000 - 500 - FramePacing::kMarginMicroseconds);
    // Frames that vary up to the slow ones still make every refresh.
    std::int64_t shown = display.now;
    for (int i = 0; i < 20; ++i) {
        const std::int64_t next = display.Frame(i % 2 == 0 ? 7000 : 2000, 500);
        EXPECT_EQ(next - shown, kPeriod) << "frame " << i;
        shown = next;
    }
}

TEST(FramePacing, AFarSlowerFrameNowAndThenLeavesThePacingAlone) {
    Display display;
    for (int i = 0; i < 80; ++i) {
        display.Frame(i == 40 ? 20000 : 3000);
    }
    EXPECT_EQ(display.pacing.Period(), kPeriod);
    EXPECT_TRUE(display.pacing.AwaitsDisplay());
    EXPECT_EQ(display.pacing.Delay(display.now), kPeriod - 3000 - FramePacing::kMarginMicroseconds);
}

// Frames of one compose time, each wait ending late by lateness.
struct Stretch {
    int frames;
    std::int64_t compose;
    std::int64_t lateness = 500;
};

TEST(FramePacing, OutliersLeaveTheBudgetAloneWhileSlowerFramesStillMakeTheirRefresh) {
    struct Case {
        const char* name;
        std::vector<Stretch> stretches; // after frames that learned the refresh
        int missed;                     // refreshes that may show no new frame
    };
    const Case cases[] = {
        {"two frames far slower in 64",
         {{20, 3000}, {1, 15000}, {20, 3000}, {1, 15000}, {30, 3000}},
         2},
        {"two wake-ups far late in 64",
         {{20, 3000}, {1, 3000, 14000}, {20, 3000}, {1, 3000, 14000}, {30, 3000}},
         2},
        {"three frames far slower in a row", {{20, 3000}, {3, 12000}, {70, 3000}}, 1},
        {"frames that take longer from now on", {{20, 3000}, {70, 9000}}, 1},
    };
    for (const Case& c : cases) {
        Display display;
        for (int i = 0; i < 40; ++i) {
            display.Frame(3000, 500);
        }
        ASSERT_EQ(display.missed, 0) << c.name;
        std::int64_t last = 0;
        for (const Stretch& stretch : c.stretches) {
            for (int i = 0; i < stretch.frames; ++i) {
                display.Frame(stretch.compose, stretch.lateness);
            }
            last = stretch.compose;
        }
        EXPECT_EQ(display.missed, c.missed) << c.name;
        // The slow frames left the budget, or became its frames' time.
        EXPECT_EQ(display.pacing.Delay(display.now),
                  kPeriod - last - 500 - FramePacing::kMarginMicroseconds)
            << c.name;
    }
}

TEST(FramePacing, WakeUpsFarLateAmongTheFirstDoNotStopTheWaits) {
    // Waits that end a period and a half late: the machine was busy.
    const std::vector<int> cases[] = {{0}, {1}, {0, 2}, {3, 4}};
    for (const std::vector<int>& late : cases) {
        Display display;
        for (int i = 0; i < 200; ++i) {
            const bool isLate = std::find(late.begin(), late.end(), display.waits) != late.end();
            display.Frame(3000, isLate ? 25000 : 500);
        }
        EXPECT_GT(display.waits, 190) << "late wait " << late.front();
        EXPECT_LE(display.missed, 2 * int(late.size())) << "late wait " << late.front();
        EXPECT_EQ(display.pacing.Delay(display.now),
                  kPeriod - 3000 - 500 - FramePacing::kMarginMicroseconds)
            << "late wait " << late.front();
    }
}

TEST(FramePacing, WaitsThatEndAtACoarseTimersTickStopSoonAndForGood) {
    // A timer of 64 ticks a second: each wait ends up to 15.6 ms late, and
    // waiting gains nothing.
    Display display;
    display.timerTick = 15625;
    for (int i = 0; i < 60; ++i) {
        display.Frame(3000);
    }
    // The timer is taken as on time until five waits were timed, and the
    // budget leaves out two late ones: those waits may miss their refresh.
    const int missedLearning = display.missed;
    EXPECT_LE(missedLearning, 10);
    const int waits = display.waits;
    for (int i = 0; i < 600; ++i) {
        display.Frame(3000);
    }
    EXPECT_EQ(display.waits, waits);
    EXPECT_EQ(display.missed, missedLearning);
}

TEST(FramePacing, NoDelayWithoutAKnownRefreshOrWhileFramesAreSlow) {
    struct Case {
        const char* name;
        int frames;
        std::int64_t compose;
        std::int64_t lateness;
        bool awaits;
    };
    const Case cases[] = {
        {"too few frames to know the refresh", 4, 3000, 0, true},
        {"frames take the whole period", 40, kPeriod, 0, false},
        {"frames and the margin fill the period", 40, kPeriod - 1000, 0, false},
        {"the timer wakes too late to gain anything", 40, 3000, 12000, true},
    };
    for (const Case& c : cases) {
        Display display;
        // The lateness is seen only once waits were asked for.
        for (int i = 0; i < c.frames; ++i) {
            display.Frame(c.compose);
        }
        for (int i = 0; c.lateness > 0 && i < 8; ++i) {
            display.Frame(c.compose, c.lateness);
        }
        EXPECT_EQ(display.pacing.Delay(display.now), 0) << c.name;
        EXPECT_EQ(display.pacing.AwaitsDisplay(), c.awaits) << c.name;
    }
}

TEST(FramePacing, FramesThatBecomeQuickAgainAreShownAtTheRefreshAgain) {
    Display display;
    for (int i = 0; i < 40; ++i) {
        display.Frame(kPeriod + 2000);
    }
    ASSERT_FALSE(display.pacing.AwaitsDisplay());
    for (int i = 0; i < 100; ++i) {
        display.Frame(3000);
    }
    EXPECT_TRUE(display.pacing.AwaitsDisplay());
    EXPECT_EQ(display.pacing.Period(), kPeriod);
    EXPECT_EQ(display.pacing.Delay(display.now), kPeriod - 3000 - FramePacing::kMarginMicroseconds);
}

TEST(FramePacing, ATurnThatShowedNothingLetsTheNextFrameStartAtOnce) {
    Display display;
    for (int i = 0; i < 40; ++i) {
        display.Frame(3000);
    }
    ASSERT_GT(display.pacing.Delay(display.now), 0);
    // A rest: the pointer's next move is drawn at once, however the
    // refreshes lie.
    display.pacing.Unknown();
    EXPECT_EQ(display.pacing.Delay(display.now), 0);
    EXPECT_EQ(display.pacing.Delay(display.now + 5000), 0);
    // The frame after it is shown at a refresh again and paces the next.
    display.Frame(3000);
    EXPECT_GT(display.pacing.Delay(display.now), 0);
}

TEST(FramePacing, AWaitThatEndedAtOnceTellsNoRefresh) {
    // An output whose wait returns at once: frames one after another, each
    // "shown" as it was handed over. The cadence is the frames' own.
    FramePacing pacing;
    std::int64_t now = 0;
    for (int i = 0; i < 40; ++i) {
        pacing.Composed(now, now + 9000);
        now += 9000 + 100;
        pacing.Shown(now);
        now += 7000; // the poll waited for news
    }
    EXPECT_EQ(pacing.Period(), 0);
    EXPECT_EQ(pacing.Delay(now), 0);
}

TEST(FramePacing, AMissedRefreshNeitherChangesThePeriodNorDelaysPastTheNext) {
    Display display;
    for (int i = 0; i < 40; ++i) {
        display.Frame(3000);
    }
    // One frame far slower than the rest misses its refresh.
    display.Frame(kPeriod);
    EXPECT_EQ(display.pacing.Period(), kPeriod);
    const std::int64_t delay = display.pacing.Delay(display.now);
    EXPECT_GE(delay, 0);
    EXPECT_LT(delay, kPeriod);
    // Asked after its target has passed: at once.
    EXPECT_EQ(display.pacing.Delay(display.now + kPeriod), 0);
}

TEST(FramePacing, RefreshesOutsideADisplaysRangeAreNotLearned) {
    for (const std::int64_t period : {std::int64_t{3000}, std::int64_t{33333}}) {
        Display display;
        display.period = period;
        for (int i = 0; i < 40; ++i) {
            display.Frame(1000);
        }
        EXPECT_EQ(display.pacing.Period(), 0) << period;
        EXPECT_EQ(display.pacing.Delay(display.now), 0) << period;
    }
}

} // namespace
} // namespace Dededid
