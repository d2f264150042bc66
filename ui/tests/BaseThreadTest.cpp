// BaseThread with real threads and events: the four states, stop requests
// during a turn, restarts, suspended creation and destruction.
#include "ui/BaseThread.h"

#include "tests/support/Await.h"
#include "ui/UniqueHandle.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

using Orvex::Core::UniqueHandle;
using Orvex::Core::Thread::BaseThread;

namespace {

bool IsSignalled(HANDLE h) {
    return WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

UniqueHandle MakeEvent(bool manual = true) {
    return UniqueHandle(CreateEventW(nullptr, manual ? TRUE : FALSE, FALSE, nullptr));
}

UniqueHandle DuplicateThreadHandle(HANDLE thread) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return UniqueHandle(copy);
}

class EventLog {
public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }

private:
    std::mutex mutex;
    std::vector<std::string> entries;
};

// Logs its operations; each run gets a number. Turn can be held at a gate,
// and a limited number of turns makes RunLoop end by itself.
class RecordingThread : public BaseThread {
public:
    explicit RecordingThread(EventLog& log) : log(log) {}
    ~RecordingThread() override { Stop(); }

    EventLog& log;
    int run = 0;
    HANDLE turnEntered = nullptr; // set when a turn begins
    HANDLE turnGate = nullptr;    // a turn waits on it when set
    int turnLimit = -1;           // RunLoop ends by itself after this many turns
    bool stopEventClearAtStart = false;
    int turns = 0;
    void* ownerAtStop = nullptr; // the owner the last run saw in OnStop

protected:
    void OnStart() override {
        ++run;
        turns = 0;
        stopEventClearAtStart = WaitForSingleObject(GetStopEvent(), 0) == WAIT_TIMEOUT;
        log.Add("start " + std::to_string(run));
    }
    void OnStop() override {
        ownerAtStop = GetOwner();
        log.Add("stop " + std::to_string(run));
    }
    void RunLoop() override {
        if (turnLimit < 0) {
            BaseThread::RunLoop();
            return;
        }
        while (turns < turnLimit) {
            Turn();
        }
    }
    void Turn() override {
        ++turns;
        if (turnEntered) {
            SetEvent(turnEntered);
        }
        if (turnGate) {
            TestSupport::Await(turnGate, "the test to open the turn's gate");
            log.Add("turn done");
        } else {
            SwitchToThread();
        }
    }
};

class BaseThreadTest : public ::testing::Test {
protected:
    EventLog log;
    UniqueHandle turnEntered = MakeEvent();
};

TEST_F(BaseThreadTest, NotStartedObjectIsIdleAndStopResumeDoNothing) {
    RecordingThread worker(log);
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    EXPECT_TRUE(IsSignalled(worker.GetIdleEvent()));
    EXPECT_FALSE(IsSignalled(worker.GetStopEvent()));
    worker.Stop();
    worker.Resume();
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    EXPECT_TRUE(IsSignalled(worker.GetIdleEvent()));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(BaseThreadTest, PassesThroughCreatedRunningAndEndedStates) {
    RecordingThread worker(log);
    worker.turnEntered = turnEntered.Get();
    worker.turnLimit = 3;
    int marker = 0;

    ASSERT_TRUE(worker.Start(&marker, CREATE_SUSPENDED));
    EXPECT_EQ(worker.GetOwner(), &marker);
    EXPECT_NE(worker.GetThreadId(), 0u);
    // Created: the thread exists but has taken no action yet.
    EXPECT_NE(worker.GetThreadHandle(), nullptr);
    EXPECT_TRUE(IsSignalled(worker.GetIdleEvent()));
    EXPECT_EQ(WaitForSingleObject(turnEntered.Get(), 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(log.Entries().empty());

    worker.Resume();
    // Running, then ended by itself after three turns.
    ASSERT_EQ(WaitForSingleObject(turnEntered.Get(), 5000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(worker.GetIdleEvent(), 5000), WAIT_OBJECT_0);
    UniqueHandle thread = DuplicateThreadHandle(worker.GetThreadHandle());
    ASSERT_EQ(WaitForSingleObject(thread.Get(), 5000), WAIT_OBJECT_0);
    EXPECT_NE(worker.GetThreadHandle(), nullptr); // ended, not yet closed
    EXPECT_EQ(worker.turns, 3);
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"start 1", "stop 1"}));
    DWORD exitCode = 1;
    GetExitCodeThread(thread.Get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);

    worker.Stop();
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
}

TEST_F(BaseThreadTest, StopDuringTurnLetsTheTurnFinishThenRunsOnStop) {
    UniqueHandle gate = MakeEvent();
    RecordingThread worker(log);
    worker.turnEntered = turnEntered.Get();
    worker.turnGate = gate.Get();
    ASSERT_TRUE(worker.Start(nullptr));
    ASSERT_EQ(WaitForSingleObject(turnEntered.Get(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(worker.IsBusy());

    // Opens the gate only once the stop request has been made.
    std::thread opener([&] {
        TestSupport::Await(worker.GetStopEvent(), "the stop request");
        log.Add("stop requested");
        SetEvent(gate.Get());
    });
    worker.Stop();
    log.Add("Stop returned");
    opener.join();

    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"start 1", "stop requested", "turn done",
                                                       "stop 1", "Stop returned"}));
    EXPECT_EQ(worker.turns, 1);
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    EXPECT_TRUE(IsSignalled(worker.GetIdleEvent()));
    EXPECT_TRUE(IsSignalled(worker.GetStopEvent())); // until the next Start
}

TEST_F(BaseThreadTest, StartOnRunningObjectEndsTheOldThreadFirst) {
    RecordingThread worker(log);
    worker.turnEntered = turnEntered.Get();
    ASSERT_TRUE(worker.Start(nullptr));
    ASSERT_EQ(WaitForSingleObject(turnEntered.Get(), 5000), WAIT_OBJECT_0);
    UniqueHandle first = DuplicateThreadHandle(worker.GetThreadHandle());

    ResetEvent(turnEntered.Get());
    ASSERT_TRUE(worker.Start(nullptr));
    EXPECT_EQ(log.Entries().at(1), "stop 1"); // before the new thread can log
    EXPECT_EQ(WaitForSingleObject(first.Get(), 5000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(turnEntered.Get(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(worker.stopEventClearAtStart);
    worker.Stop();

    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"start 1", "stop 1", "start 2", "stop 2"}));
}

// The old run ends with the owner it was started for: the new owner is taken
// only once the old thread is idle.
TEST_F(BaseThreadTest, StartOnRunningObjectLetsTheOldRunKeepItsOwner) {
    int firstOwner = 0;
    int secondOwner = 0;
    RecordingThread worker(log);
    worker.turnEntered = turnEntered.Get();
    ASSERT_TRUE(worker.Start(&firstOwner));
    ASSERT_EQ(WaitForSingleObject(turnEntered.Get(), 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(worker.Start(&secondOwner));
    EXPECT_EQ(worker.ownerAtStop, &firstOwner);
    EXPECT_EQ(worker.GetOwner(), &secondOwner);
    worker.Stop();
    EXPECT_EQ(worker.ownerAtStop, &secondOwner);
}

TEST_F(BaseThreadTest, StopRightAfterStartWaitsForTheNewThread) {
    RecordingThread worker(log);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(worker.Start(nullptr));
        worker.Stop();
    }
    // Every run began and ended before its Stop returned.
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 40u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(entries[2 * i], "start " + std::to_string(i + 1));
        EXPECT_EQ(entries[2 * i + 1], "stop " + std::to_string(i + 1));
    }
}

TEST_F(BaseThreadTest, StopOfNeverResumedThreadRunsNothing) {
    RecordingThread worker(log);
    ASSERT_TRUE(worker.Start(nullptr, CREATE_SUSPENDED));
    UniqueHandle thread = DuplicateThreadHandle(worker.GetThreadHandle());
    worker.Stop();
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), 5000), WAIT_OBJECT_0); // no thread left behind
    EXPECT_TRUE(IsSignalled(worker.GetIdleEvent()));
    EXPECT_TRUE(log.Entries().empty());

    // The object can be started again.
    worker.turnEntered = turnEntered.Get();
    ASSERT_TRUE(worker.Start(nullptr));
    EXPECT_EQ(WaitForSingleObject(turnEntered.Get(), 5000), WAIT_OBJECT_0);
}

TEST_F(BaseThreadTest, SuspendedThreadGetsItsPriorityBeforeRunning) {
    RecordingThread worker(log);
    worker.turnEntered = turnEntered.Get();
    ASSERT_TRUE(worker.Start(nullptr, CREATE_SUSPENDED));
    worker.SetPriority(THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(GetThreadPriority(worker.GetThreadHandle()), THREAD_PRIORITY_LOWEST);
    worker.Resume();
    ASSERT_EQ(WaitForSingleObject(turnEntered.Get(), 5000), WAIT_OBJECT_0);
    worker.Stop();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"start 1", "stop 1"}));
}

// A thread whose subclass code must not run from the base destructor. Its
// loop stays in user code (no system call), so that terminating it cannot
// leave a lock of the system held.
class SpinningThread : public BaseThread {
public:
    explicit SpinningThread(int& stops) : stops(stops) {}
    int& stops;
    volatile LONG spinning = 0;

protected:
    void RunLoop() override {
        for (;;) {
            spinning = 1;
        }
    }
    void OnStop() override { ++stops; }
};

TEST_F(BaseThreadTest, DestroyingRunningThreadTerminatesItWithoutSubclassCode) {
    int stops = 0;
    UniqueHandle thread;
    HANDLE oldIdle = nullptr;
    HANDLE oldStop = nullptr;
    {
        SpinningThread worker(stops);
        ASSERT_TRUE(worker.Start(nullptr));
        while (worker.spinning == 0) {
            SwitchToThread();
        }
        EXPECT_TRUE(worker.IsBusy());
        thread = DuplicateThreadHandle(worker.GetThreadHandle());
        oldIdle = worker.GetIdleEvent();
        oldStop = worker.GetStopEvent();
    }
    // Gone by the time the destructor returns: it runs nothing on freed memory.
    EXPECT_EQ(WaitForSingleObject(thread.Get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(stops, 0);
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(oldIdle, &flags));
    EXPECT_FALSE(GetHandleInformation(oldStop, &flags));
}

// Ends by itself after one turn; its destructor leaves the handles to the base.
class OneTurnThread : public BaseThread {
public:
    explicit OneTurnThread(int& stops) : stops(stops) {}
    int& stops;

protected:
    void RunLoop() override { Turn(); }
    void OnStop() override { ++stops; }
};

TEST_F(BaseThreadTest, DestroyingEndedThreadClosesItsHandles) {
    int stops = 0;
    HANDLE oldThread = nullptr;
    HANDLE oldIdle = nullptr;
    {
        OneTurnThread worker(stops);
        ASSERT_TRUE(worker.Start(nullptr));
        ASSERT_EQ(WaitForSingleObject(worker.GetThreadHandle(), 5000), WAIT_OBJECT_0);
        oldThread = worker.GetThreadHandle();
        oldIdle = worker.GetIdleEvent();
    }
    EXPECT_EQ(stops, 1); // only the thread's own OnStop
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(oldThread, &flags));
    EXPECT_FALSE(GetHandleInformation(oldIdle, &flags));
}

} // namespace
