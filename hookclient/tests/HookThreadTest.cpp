#include "hookclient/HookThread.h"

#include "hookclient/tests/FakeLibrary.h"
#include "hooklib/tests/HookTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Dededid::HookThread;
using HookTest::MessageBoxAnswerer;
using HookTest::MovePointerTo;
using HookTest::PumpUntil;
using HookTest::RecordingWindow;

constexpr UINT kUnset = 0xFFFFFFFF;

// Stands in for the application: a main window and the refreshMessage slot.
class FakeOwner : public Dededid::HookThreadOwner {
public:
    FakeOwner() : published(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~FakeOwner() { CloseHandle(published); }
    FakeOwner(const FakeOwner&) = delete;
    FakeOwner& operator=(const FakeOwner&) = delete;

    HWND HookTargetWindow() const override { return window.Handle(); }
    void SetRefreshMessage(UINT message) override {
        refreshMessage = message;
        ++publications;
        SetEvent(published);
    }

    // Keeps this thread's messages flowing (the failure box is owned by the
    // window, which lives on this thread) until the id is published.
    bool WaitForPublication() { return PumpUntil(published, 10000); }

    RecordingWindow window{L"Hook thread owner"};
    std::atomic<UINT> refreshMessage{kUnset};
    std::atomic<int> publications{0};
    HANDLE published;
};

void ExpectTheFailureBox(const MessageBoxAnswerer& answerer, const FakeOwner& owner) {
    EXPECT_EQ(answerer.Count(), 1);
    EXPECT_EQ(answerer.text, L"Unable to install hook!");
    EXPECT_EQ(answerer.owner, owner.window.Handle());
}

TEST(HookThread, MissingLibraryShowsTheFailureBoxAndPublishesZero) {
    FakeOwner owner;
    MessageBoxAnswerer answerer(L"Glimra");
    HookThread thread(L"NoSuchPellomarck.dll");
    ASSERT_TRUE(thread.Start(owner));
    ASSERT_TRUE(owner.WaitForPublication());
    EXPECT_EQ(owner.refreshMessage, 0u);
    ExpectTheFailureBox(answerer, owner);
    thread.Stop();
    EXPECT_FALSE(thread.IsBusy());
}

TEST(HookThread, FailedInstallShowsTheBoxYetAsksForTheMessageAndUninstallsTwice) {
    const HookTest::FakeLibrary fake; // keeps the counts across the loader's unload
    ASSERT_NE(fake.Module(), nullptr);
    FakeOwner owner;
    MessageBoxAnswerer answerer(L"Glimra");
    {
        HookThread thread(HookTest::kFakeLibrary);
        ASSERT_TRUE(thread.Start(owner));
        ASSERT_TRUE(owner.WaitForPublication());
        EXPECT_EQ(owner.refreshMessage, 0xC0DEu);
        ExpectTheFailureBox(answerer, owner);
        EXPECT_EQ(fake.InstallCalls(), 1);
        EXPECT_EQ(fake.LastTarget(), owner.window.Handle());
        EXPECT_EQ(fake.UninstallCalls(), 0);
        // A quiet second: the thread looks whether its hooks are still there.
        const ULONGLONG end = GetTickCount64() + 10000;
        while (fake.RenewCalls() == 0 && GetTickCount64() < end) {
            Sleep(20);
        }
        EXPECT_GE(fake.RenewCalls(), 1);
        thread.Stop();
        EXPECT_EQ(fake.UninstallCalls(), 1); // OnStop
    }
    EXPECT_EQ(fake.UninstallCalls(), 2); // the loader, once more
    EXPECT_EQ(owner.publications, 1);
}

// Polls until a pointer report at x, y comes, for at most five seconds.
bool PointerReported(const Dededid::PellomarckLoader& loader, int x, int y) {
    const ULONGLONG end = GetTickCount64() + 5000;
    do {
        const Pellomarck::CursorReport report = *loader.PollCursorData(50);
        if (report.kind == Pellomarck::Pointer && report.pointerX == x && report.pointerY == y) {
            return true;
        }
    } while (GetTickCount64() < end);
    return false;
}

TEST(HookThread, InstallsTheHooksPublishesTheMessageAndDropsAQuitMessage) {
    FakeOwner owner;
    MessageBoxAnswerer answerer(L"Glimra", 3000);
    HookThread thread;
    const Dededid::PellomarckLoader& loader = thread.Loader();
    ASSERT_NE(loader.PollCursorData, nullptr);
    ASSERT_TRUE(thread.Start(owner));
    ASSERT_TRUE(owner.WaitForPublication());
    EXPECT_EQ(owner.refreshMessage, RegisterWindowMessageW(L"Pellomarck_Refresh_Message"));
    EXPECT_NE(owner.refreshMessage, 0u);
    loader.PollCursorData(0); // the first poll after installation

    // The hooks are served on the thread: a pointer move is reported.
    MovePointerTo(321, 234);
    EXPECT_TRUE(PointerReported(loader, 321, 234));

    // WM_QUIT posted to the thread is taken by a turn and dropped.
    ASSERT_TRUE(PostThreadMessageW(thread.GetThreadId(), WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForSingleObject(thread.GetThreadHandle(), 300), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(thread.IsBusy());
    MovePointerTo(345, 256);
    EXPECT_TRUE(PointerReported(loader, 345, 256));

    // Stopping removes the hooks and closes the objects: moves are no longer
    // recorded and the poll hands back the last copy at once.
    thread.Stop();
    MovePointerTo(400, 300);
    const Pellomarck::CursorReport after = *loader.PollCursorData(10000);
    EXPECT_EQ(after.pointerX, 345);
    EXPECT_EQ(after.pointerY, 256);
    EXPECT_EQ(answerer.Count(), 0);
}

// A hook thread whose wait is watched. At its first wait it finds a burst of
// messages that it has already seen (so only MWMO_INPUTAVAILABLE makes the
// wait return for them); at every later wait it notes whether any message was
// left in the queue.
class WatchedHookThread : public HookThread {
public:
    static constexpr int kBurst = 6;

    WatchedHookThread() : secondWait(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~WatchedHookThread() override {
        Stop();
        CloseHandle(secondWait);
    }
    WatchedHookThread(const WatchedHookThread&) = delete;
    WatchedHookThread& operator=(const WatchedHookThread&) = delete;

    struct Wait {
        DWORD count;
        HANDLE handle;
        DWORD milliseconds;
        DWORD wakeMask;
        DWORD flags;
        bool queueEmpty;
        DWORD result;
    };
    std::vector<Wait> waits; // read once the thread has stopped or waits again
    HANDLE secondWait;

protected:
    DWORD WaitForMessages(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                          DWORD flags) override {
        MSG message;
        if (waits.empty()) {
            for (int index = 0; index < kBurst; ++index) {
                PostThreadMessageW(GetCurrentThreadId(), WM_APP + index, 0, 0);
            }
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // seen, left queued
        }
        const bool empty = PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) == FALSE;
        waits.push_back(Wait{count, handles[0], milliseconds, wakeMask, flags, empty, 0});
        if (waits.size() == 2) {
            SetEvent(secondWait);
        }
        const DWORD result =
            HookThread::WaitForMessages(count, handles, milliseconds, wakeMask, flags);
        waits.back().result = result;
        return result;
    }
};

TEST(HookThread, OneWakeTakesEveryQueuedMessageAndTheThreadOnlyEverWaitsForMessages) {
    FakeOwner owner;
    MessageBoxAnswerer answerer(L"Glimra", 3000);
    WatchedHookThread thread;
    ASSERT_TRUE(thread.Start(owner));
    ASSERT_TRUE(owner.WaitForPublication());
    // Bounded only so a thread that never waits again fails instead of hanging.
    ASSERT_EQ(WaitForSingleObject(thread.secondWait, 20000), WAIT_OBJECT_0);
    const HANDLE stop = thread.GetStopEvent();
    thread.Stop();
    EXPECT_FALSE(thread.IsBusy());
    ASSERT_GE(thread.waits.size(), 2u);
    EXPECT_FALSE(thread.waits[0].queueEmpty);
    EXPECT_NE(thread.waits[0].result, WAIT_OBJECT_0); // woken by the burst, not by the stop
    EXPECT_TRUE(thread.waits[1].queueEmpty);          // one wake took all of it
    for (const WatchedHookThread::Wait& wait : thread.waits) {
        EXPECT_EQ(wait.count, 1u);
        EXPECT_EQ(wait.handle, stop);
        EXPECT_EQ(wait.milliseconds, Dededid::kHookCheckMilliseconds);
        EXPECT_EQ(wait.wakeMask, static_cast<DWORD>(QS_ALLINPUT));
        EXPECT_EQ(wait.flags, static_cast<DWORD>(MWMO_INPUTAVAILABLE));
    }
    // The stop ended the wait the thread was in; no turn followed it.
    EXPECT_EQ(thread.waits.back().result, WAIT_OBJECT_0);
    EXPECT_EQ(answerer.Count(), 0);
}

TEST(HookThread, DestroyingARunningThreadStopsItBeforeUnloading) {
    const HookTest::FakeLibrary fake;
    ASSERT_NE(fake.Module(), nullptr);
    FakeOwner owner;
    MessageBoxAnswerer answerer(L"Glimra");
    const LONG before = fake.UninstallCalls();
    {
        HookThread thread(HookTest::kFakeLibrary);
        ASSERT_TRUE(thread.Start(owner));
        ASSERT_TRUE(owner.WaitForPublication());
    }
    // OnStop ran on the thread (not a forced termination), then the loader.
    EXPECT_EQ(fake.UninstallCalls(), before + 2);
}

} // namespace
