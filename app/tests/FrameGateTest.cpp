// The frame gate between the render thread and a switch, with real threads.
#include "app/FrameGate.h"

#include "tests/support/Await.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace Dededid {
namespace {

TEST(FrameGate, AFrameMayUseWhatItGuardsOnlyWhenItEnteredAnOpenGate) {
    FrameGate gate;
    EXPECT_FALSE(gate.IsOpen());
    EXPECT_FALSE(gate.Enter()); // closed from the start
    EXPECT_TRUE(gate.Busy());   // a frame that found it closed is still in progress
    gate.Leave();
    EXPECT_FALSE(gate.Busy());
    gate.Open();
    EXPECT_TRUE(gate.IsOpen());
    EXPECT_TRUE(gate.Enter());
    gate.Leave();
    gate.Close();
    EXPECT_FALSE(gate.Enter());
    gate.Leave();
}

TEST(FrameGate, ASwitchWaitsForTheFrameInProgressAndNoLonger) {
    FrameGate gate;
    gate.Open();
    ASSERT_TRUE(gate.Enter());
    gate.Close();
    EXPECT_FALSE(gate.AwaitIdle(50)); // the frame is still in progress
    std::atomic<bool> idle{false};
    std::thread switcher([&] { idle.store(gate.AwaitIdle(TestSupport::kAwaitMilliseconds)); });
    Sleep(50);
    EXPECT_FALSE(idle.load());
    gate.Leave();
    switcher.join();
    EXPECT_TRUE(idle.load());
    // Without a frame in progress the wait ends at once, also after a wake
    // left over from an earlier frame.
    EXPECT_TRUE(gate.AwaitIdle(0));
    ASSERT_FALSE(gate.Enter());
    gate.Leave();
    EXPECT_TRUE(gate.AwaitIdle(0));
}

TEST(FrameGate, AClosedGateIsWaitedForUntilItOpensOrTheStopRequest) {
    FrameGate gate;
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(stop, nullptr);
    std::atomic<int> answer{-1};
    std::thread frame([&] { answer.store(gate.AwaitOpen(stop) ? 1 : 0); });
    Sleep(50);
    EXPECT_EQ(answer.load(), -1); // still waiting at the closed gate
    gate.Open();
    frame.join();
    EXPECT_EQ(answer.load(), 1);
    gate.Close();
    SetEvent(stop);
    EXPECT_FALSE(gate.AwaitOpen(stop));
    CloseHandle(stop);
}

// A frame and a switch at full speed on two threads: a frame that entered
// an open gate never sees the switch at work, and the switch never starts
// while such a frame is in progress. Both sides yield inside, so each has
// time to run into the other.
TEST(FrameGate, ASwitchNeverRacesAFrame) {
    constexpr int kSwitches = 2000;
    FrameGate gate;
    gate.Open();
    std::atomic<bool> switching{false}, framesDone{false}, inFrame{false};
    int guarded = 0; // what the switch replaces, read by the frames unsynchronised but for the gate
    int raced = 0, entered = 0, refused = 0;
    std::thread frames([&] {
        while (!framesDone.load()) {
            if (gate.Enter()) {
                ++entered;
                inFrame.store(true);
                const int before = guarded;
                raced += switching.load() ? 1 : 0;
                SwitchToThread();
                raced += (switching.load() || guarded != before) ? 1 : 0;
                inFrame.store(false);
            } else {
                ++refused;
            }
            gate.Leave();
        }
    });
    int overlapped = 0;
    for (int i = 0; i < kSwitches; ++i) {
        gate.Close();
        if (!gate.AwaitIdle(TestSupport::kAwaitMilliseconds)) {
            ADD_FAILURE() << "the frame in progress never ended";
            break; // the frames' thread is still joined below
        }
        switching.store(true);
        overlapped += inFrame.load() ? 1 : 0;
        ++guarded;
        SwitchToThread();
        overlapped += inFrame.load() ? 1 : 0;
        switching.store(false);
        gate.Open();
        SwitchToThread();
    }
    framesDone.store(true);
    frames.join();
    EXPECT_EQ(raced, 0);
    EXPECT_EQ(overlapped, 0);
    // Both sides ran into each other: frames passed and frames were refused.
    EXPECT_GT(entered, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace Dededid
