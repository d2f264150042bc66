// The hook library loaded as the program loads it, with its hooks installed
// on a pumping thread and real input sent to the desktop.

#include "hookclient/PellomarckLoader.h"
#include "hooklib/tests/HookTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using Dededid::PellomarckLoader;
using HookTest::MovePointerTo;
using HookTest::PumpUntil;
using HookTest::RecordingWindow;
using HookTest::TypeKey;
using Pellomarck::CursorReport;

double NowMs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Runs a program of the test directory with the given arguments and answers
// its exit code.
DWORD RunBesideTest(const wchar_t* fileName, const wchar_t* arguments = L"") {
    wchar_t path[1024];
    if (!Dededid::PathBesideProgram(fileName, path, 1024)) {
        return 0xFFFFFFFF;
    }
    std::wstring commandLine = std::wstring(L"\"") + path + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 0xFFFFFFFF;
    }
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(PellomarckLibrary, ExportsAreFoundByTheirPlainNames) {
    const PellomarckLoader loader;
    ASSERT_NE(loader.Module(), nullptr);
    EXPECT_NE(loader.InstallHook, nullptr);
    EXPECT_NE(loader.UninstallHook, nullptr);
    EXPECT_NE(loader.PollCursorData, nullptr);
    EXPECT_NE(loader.GetWindowMessage, nullptr);
    EXPECT_NE(loader.ParkCursor, nullptr);
    EXPECT_NE(GetProcAddress(loader.Module(), "DllMain"), nullptr);
    EXPECT_EQ(GetProcAddress(loader.Module(), "InstallHook@4"), nullptr);
    // Before any installation, too, every process gets the same id.
    const UINT id = loader.GetWindowMessage();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(RunBesideTest(L"pellomarck_probe.exe"), id);
}

TEST(PellomarckLibrary, PollBeforeInstallReturnsTheZeroCopyAtOnce) {
    const PellomarckLoader loader;
    ASSERT_NE(loader.PollCursorData, nullptr);
    const double start = NowMs();
    const CursorReport* report = loader.PollCursorData(10000);
    EXPECT_LT(NowMs() - start, 10000.0);
    ASSERT_NE(report, nullptr);
    const CursorReport zero{};
    EXPECT_EQ(std::memcmp(report, &zero, sizeof(zero)), 0);
}

// The library with its hooks installed on a thread of its own, which pumps
// until the test ends and then removes the hooks twice.
class HookedLibrary : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(loader.InstallHook, nullptr);
        ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        pump = std::thread([this] { Pump(); });
        ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
        ASSERT_TRUE(installed);
        // The first poll after installation returns at once: the event is
        // made signalled, unless a process still holds it from before.
        const double start = NowMs();
        first = *loader.PollCursorData(10000);
        EXPECT_LT(NowMs() - start, 10000.0);
    }

    void TearDown() override { StopPump(); }

    void StopPump() {
        if (pump.joinable()) {
            SetEvent(stop);
            pump.join();
            CloseHandle(ready);
            CloseHandle(stop);
        }
    }

    void Pump() {
        installed = loader.InstallHook(target.Handle());
        SetEvent(ready);
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
            if (MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT) ==
                WAIT_OBJECT_0) {
                break;
            }
        }
        firstUninstall = loader.UninstallHook();
        secondUninstall = loader.UninstallHook();
    }

    // Polls until a report of the given kind comes, for at most milliseconds.
    CursorReport PollFor(std::int32_t kind, DWORD milliseconds = 5000) {
        const double end = NowMs() + milliseconds;
        CursorReport report{};
        do {
            PumpUntil(nullptr, 0);
            report = *loader.PollCursorData(20);
        } while (report.kind != kind && NowMs() < end);
        return report;
    }

    PellomarckLoader loader;
    RecordingWindow target;
    HANDLE ready = nullptr;
    HANDLE stop = nullptr;
    std::thread pump;
    BOOL installed = FALSE;
    BOOL firstUninstall = FALSE;
    BOOL secondUninstall = TRUE;
    CursorReport first{};
};

TEST_F(HookedLibrary, MessageIdIsTheSameInEveryProcess) {
    const UINT id = loader.GetWindowMessage();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(id, RegisterWindowMessageW(L"Pellomarck_Refresh_Message"));
    EXPECT_EQ(RunBesideTest(L"pellomarck_probe.exe"), id);
}

// The hook state is one for every process: a second process that removes the
// hooks removes this process's ones. The event and the lock are this
// process's handles: the other process leaves them, and they are closed here.
TEST_F(HookedLibrary, SecondProcessSeesTheSharedHookState) {
    MovePointerTo(220, 230);
    ASSERT_EQ(PollFor(Pellomarck::Pointer).pointerX, 220);
    EXPECT_EQ(RunBesideTest(L"pellomarck_probe.exe", L"uninstall"), loader.GetWindowMessage());
    MovePointerTo(240, 250);
    const CursorReport report = *loader.PollCursorData(200);
    EXPECT_EQ(report.kind, Pellomarck::None); // the move was not recorded
    EXPECT_EQ(report.pointerX, 220);
    StopPump();
    EXPECT_TRUE(firstUninstall);
    EXPECT_FALSE(secondUninstall);
}

// A process that ended with its hooks installed leaves their handles in the
// shared state while another process maps the library; the system has
// removed the hooks themselves, so they are installed again.
class HookedAfterAnEndedInstaller : public HookedLibrary {
protected:
    void SetUp() override {
        ASSERT_EQ(RunBesideTest(L"pellomarck_probe.exe", L"install"),
                  RegisterWindowMessageW(L"Pellomarck_Refresh_Message"));
        HookedLibrary::SetUp();
    }
};

TEST_F(HookedAfterAnEndedInstaller, HooksAreInstalledAgain) {
    MovePointerTo(260, 270);
    const CursorReport report = PollFor(Pellomarck::Pointer);
    EXPECT_EQ(report.kind, Pellomarck::Pointer);
    EXPECT_EQ(report.pointerX, 260);
    EXPECT_EQ(report.pointerY, 270);
}

TEST_F(HookedLibrary, FirstPollHoldsThePointerAndAQuietPollWaitsAndSaysNone) {
    POINT pointer;
    GetCursorPos(&pointer);
    EXPECT_EQ(first.pointerX, pointer.x);
    EXPECT_EQ(first.pointerY, pointer.y);
    const double start = NowMs();
    const CursorReport quiet = *loader.PollCursorData(150);
    EXPECT_GE(NowMs() - start, 140.0); // the whole time-out, give or take the clock
    EXPECT_EQ(quiet.kind, Pellomarck::None);
    EXPECT_EQ(quiet.pointerX, first.pointerX);
    EXPECT_EQ(quiet.pointerY, first.pointerY);
}

TEST_F(HookedLibrary, PointerMoveWakesThePollThenTheNextPollSaysNone) {
    MovePointerTo(400, 300);
    const double start = NowMs();
    const CursorReport moved = *loader.PollCursorData(10000);
    EXPECT_LT(NowMs() - start, 10000.0);
    EXPECT_EQ(moved.kind, Pellomarck::Pointer);
    EXPECT_EQ(moved.pointerX, 400);
    EXPECT_EQ(moved.pointerY, 300);
    const CursorReport after = *loader.PollCursorData(100);
    EXPECT_EQ(after.kind, Pellomarck::None);
    EXPECT_EQ(after.pointerX, moved.pointerX);
    EXPECT_EQ(after.pointerY, moved.pointerY);
}

TEST_F(HookedLibrary, LockHeldElsewhereKeepsTheCopyAndDropsTheMove) {
    MovePointerTo(200, 200);
    const CursorReport before = PollFor(Pellomarck::Pointer);
    ASSERT_EQ(before.pointerX, 200);
    const HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        const HANDLE interlock =
            OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, L"Pellomarck_Interlock");
        WaitForSingleObject(interlock, INFINITE);
        SetEvent(taken);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(interlock);
        CloseHandle(interlock);
    });
    ASSERT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);
    // The hook only tries the lock: this move is dropped, not waited for.
    MovePointerTo(500, 400);
    const CursorReport held = *loader.PollCursorData(100);
    EXPECT_EQ(std::memcmp(&held, &before, sizeof(held)), 0);
    SetEvent(release);
    holder.join();
    POINT pointer;
    GetCursorPos(&pointer);
    EXPECT_EQ(pointer.x, 500); // the move itself went through
    const CursorReport later = *loader.PollCursorData(100);
    EXPECT_EQ(later.kind, Pellomarck::None);
    EXPECT_EQ(later.pointerX, 200);
    EXPECT_EQ(later.pointerY, 200);
    CloseHandle(taken);
    CloseHandle(release);
}

TEST_F(HookedLibrary, ParkCursorPutsThePointerAtTheCentre) {
    ASSERT_TRUE(loader.ParkCursor());
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    POINT pointer;
    GetCursorPos(&pointer);
    EXPECT_EQ(pointer.x, x);
    EXPECT_EQ(pointer.y, y);
    const CursorReport parked = *loader.PollCursorData(1000);
    EXPECT_EQ(parked.kind, Pellomarck::Pointer);
    EXPECT_EQ(parked.pointerX, x);
    EXPECT_EQ(parked.pointerY, y);
}

TEST_F(HookedLibrary, ForegroundWindowWithoutCaretRecordsItsCentre) {
    RecordingWindow window(L"No caret", WS_POPUP | WS_VISIBLE, RECT{100, 50, 301, 251});
    SetForegroundWindow(window.Handle());
    ASSERT_EQ(GetForegroundWindow(), window.Handle());
    // Wine 8 does not raise this event for foreground changes itself (Windows
    // does), and may skip a notification until the thread has fetched
    // messages since the hook was set: raise it between polls.
    const double end = NowMs() + 5000;
    CursorReport report{};
    do {
        PumpUntil(nullptr, 0);
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window.Handle(), OBJID_WINDOW, CHILDID_SELF);
        report = *loader.PollCursorData(20);
    } while (report.kind != Pellomarck::FocusWindow && NowMs() < end);
    EXPECT_EQ(report.kind, Pellomarck::FocusWindow);
    EXPECT_EQ(report.focusWindow, window.Handle());
    EXPECT_EQ(report.focusX, 200);
    EXPECT_EQ(report.focusY, 150);
}

TEST_F(HookedLibrary, KeyUpInAWindowWithACaretRecordsTheCaret) {
    RecordingWindow window(L"Caret", WS_POPUP | WS_VISIBLE, RECT{120, 80, 320, 280});
    SetForegroundWindow(window.Handle());
    SetFocus(window.Handle());
    ASSERT_TRUE(CreateCaret(window.Handle(), nullptr, 2, 16));
    SetCaretPos(7, 9);
    ShowCaret(window.Handle());
    PollFor(-1, 200); // let the foreground change settle
    TypeKey('A');
    const CursorReport report = PollFor(Pellomarck::Caret);
    EXPECT_EQ(report.kind, Pellomarck::Caret);
    // A borderless window: its client area starts at its own corner.
    EXPECT_EQ(report.caretX, 120 + 7);
    EXPECT_EQ(report.caretY, 80 + 9);
    HookTest::PumpUntilTrue([&] { return !window.typed.empty(); }, 2000);
    EXPECT_EQ(window.typed, L"a");
    // A caret reading, then a pointer move before the poll: the poll says
    // Pointer and still holds the caret.
    SetCaretPos(11, 13);
    TypeKey('B');
    HookTest::PumpUntilTrue([&] { return window.typed.size() == 2; }, 2000);
    MovePointerTo(150, 160);
    const CursorReport both = PollFor(Pellomarck::Pointer);
    EXPECT_EQ(both.kind, Pellomarck::Pointer);
    EXPECT_EQ(both.pointerX, 150);
    EXPECT_EQ(both.caretX, 120 + 11);
    EXPECT_EQ(both.caretY, 80 + 13);
    DestroyCaret();
}

TEST_F(HookedLibrary, SecondUninstallChangesNothingAndSaysFalse) {
    StopPump();
    EXPECT_TRUE(firstUninstall);
    EXPECT_FALSE(secondUninstall);
    // With the objects closed a poll returns the published copy at once.
    const CursorReport before = *loader.PollCursorData(0);
    const double start = NowMs();
    const CursorReport after = *loader.PollCursorData(10000);
    EXPECT_LT(NowMs() - start, 10000.0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(after)), 0);
}

} // namespace
