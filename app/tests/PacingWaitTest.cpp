// The wait for a paced frame's start, on the high-resolution timer and on
// the wait functions' time-out alone.
#include "app/PacingWait.h"

#include "ui/UniqueHandle.h"

#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace Dededid {
namespace {

using Orvex::Core::UniqueHandle;

// The count has an arbitrary start, so only the difference between two calls means anything.
std::int64_t MicrosecondsNow() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return now.QuadPart * 1000000 / frequency.QuadPart;
}

// The parameter asks for the high-resolution timer (true) or leaves the wait to the time-out alone
// (false).
class PacingWaitTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Without the timer the expectations of the true run cannot be met, so it is skipped, not
        // failed.
        if (GetParam() && !wait.HighResolution()) {
            GTEST_SKIP() << "this system has no high-resolution waitable timers";
        }
        ASSERT_TRUE(stop.IsValid());
    }
    PacingWait wait{GetParam()};
    // Manual-reset: once set it stays set through a wait, until ResetEvent.
    UniqueHandle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

TEST_P(PacingWaitTest, UsableTimeIsWhatTheWaitCanKeepTo) {
    struct Case {
        std::int64_t asked, timer, timeOut;
    };
    // The time-out counts whole milliseconds and rounds down, so 4300 becomes 4000 and 999 becomes
    // 0. The timer keeps 250 as it is but gives 0 for 100. A negative time gives 0 on both.
    const Case cases[] = {{-5000, 0, 0}, {0, 0, 0},          {100, 0, 0},       {250, 250, 0},
                          {999, 999, 0}, {1000, 1000, 1000}, {4300, 4300, 4000}};
    for (const Case& c : cases) {
        EXPECT_EQ(wait.Usable(c.asked), GetParam() ? c.timer : c.timeOut) << c.asked;
    }
}

TEST_P(PacingWaitTest, WaitsTheTimeAskedAndCanBeUsedAgain) {
    for (int round = 0; round < 3; ++round) {
        const std::int64_t start = MicrosecondsNow();
        // True means the time ran out, false that the stop ended the wait. The rounds share one
        // object, so a timer that worked only once would fail here.
        EXPECT_TRUE(wait.Wait(stop.Get(), 4000));
        // Not early by more than a little; how late is for the benchmark.
        EXPECT_GE(MicrosecondsNow() - start, 3500) << "round " << round;
    }
}

TEST_P(PacingWaitTest, AStopEndsTheWait) {
    SetEvent(stop.Get());
    EXPECT_FALSE(wait.Wait(stop.Get(), 4000)) << "a stop signalled before";
    ResetEvent(stop.Get());

    std::thread stopper([this] {
        Sleep(50);
        SetEvent(stop.Get());
    });
    const std::int64_t start = MicrosecondsNow();
    // The stop comes after about 50 ms of a 60 s wait. The 30 s limit below tells a stopped wait
    // from one that ran out, with ample room for a slow machine.
    EXPECT_FALSE(wait.Wait(stop.Get(), 60 * 1000 * 1000)) << "a stop signalled while waiting";
    stopper.join();
    EXPECT_LT(MicrosecondsNow() - start, 30 * 1000 * 1000) << "the wait went on after the stop";

    // The event is still set from the stopper; without this reset the last wait would end at once
    // and return false.
    ResetEvent(stop.Get());
    EXPECT_TRUE(wait.Wait(stop.Get(), 2000)) << "a wait after a stop";
}

INSTANTIATE_TEST_SUITE_P(, PacingWaitTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Timer" : "TimeOut");
                         });

} // namespace
} // namespace Dededid
