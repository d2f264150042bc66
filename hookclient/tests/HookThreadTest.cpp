#include "hookclient/HookThread.h"

#include "hookclient/tests/FakeLibrary.h"
#include "hooklib/tests/HookTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>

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
