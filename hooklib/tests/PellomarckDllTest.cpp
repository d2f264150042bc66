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
    EXPECT_NE(loader.ForgetHeldKeys, nullptr);
    EXPECT_NE(loader.RenewHooks, nullptr);
    EXPECT_NE(loader.MouseButtonTime, nullptr);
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

// Each process has its own hook state: a second process that removes "the"
// hooks has none to remove, and this process's hooks go on working.
TEST_F(HookedLibrary, SecondProcessCannotRemoveTheseHooks) {
    EXPECT_EQ(RunBesideTest(L"pellomarck_probe.exe", L"uninstall"), loader.GetWindowMessage());
    MovePointerTo(240, 250);
    const CursorReport report = PollFor(Pellomarck::Pointer);
    EXPECT_EQ(report.kind, Pellomarck::Pointer);
    EXPECT_EQ(report.pointerX, 240);
    EXPECT_EQ(report.pointerY, 250);
    StopPump();
    EXPECT_TRUE(firstUninstall);
    EXPECT_FALSE(secondUninstall);
}

// With the hooks installed here, another program that handles the messages
// a window-procedure hook would see does not get the library mapped.
TEST_F(HookedLibrary, OtherProgramsDoNotGetTheLibraryMapped) {
    EXPECT_EQ(RunBesideTest(L"pellomarck_probe.exe", L"mapped"), 0u);
}

TEST(PellomarckLibrary, NoSectionIsSharedBetweenProcesses) {
    const PellomarckLoader loader;
    ASSERT_NE(loader.Module(), nullptr);
    const auto* base = reinterpret_cast<const BYTE*>(loader.Module());
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    ASSERT_GT(nt->FileHeader.NumberOfSections, 0);
    for (WORD index = 0; index < nt->FileHeader.NumberOfSections; ++index, ++section) {
        const std::string name(reinterpret_cast<const char*>(section->Name),
                               strnlen(reinterpret_cast<const char*>(section->Name), 8));
        EXPECT_EQ(section->Characteristics & IMAGE_SCN_MEM_SHARED, 0u) << name;
    }
}

// Another process maps the library and writes over every word of its data
// with values of its own (its window, its message, the letter A as a key,
// every flag set) while the hooks are installed here: the hooks here still
// pass keys on, send nothing to the other process, and report the pointer.
TEST_F(HookedLibrary, DataWrittenByAnotherProcessChangesNothingHere) {
    RecordingWindow focused(L"Typing", WS_POPUP | WS_VISIBLE, RECT{60, 60, 260, 260});
    for (const wchar_t* value : {L"window", L"message", L"key", L"held"}) {
        focused.typed.clear();
        focused.keyDowns = 0;
        const std::wstring name = L"GlimraOverwrite" + std::to_wstring(GetCurrentProcessId());
        const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (name + L".ready").c_str());
        const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, (name + L".done").c_str());
        std::thread attacker;
        DWORD foreignMessages = 0xFFFFFFFF;
        attacker = std::thread([&] {
            foreignMessages = RunBesideTest(L"pellomarck_probe.exe",
                                            (L"overwrite " + name + L" " + value).c_str());
        });
        ASSERT_TRUE(PumpUntil(ready, 20000)) << value;
        SetForegroundWindow(focused.Handle());
        SetFocus(focused.Handle());
        // The letter A then Up, the shortcut's second key: both reach the window.
        TypeKey('A');
        TypeKey(VK_UP, KEYEVENTF_EXTENDEDKEY);
        HookTest::PumpUntilTrue([&] { return focused.keyDowns >= 2; }, 5000);
        EXPECT_EQ(focused.typed, L"a") << value;
        EXPECT_EQ(focused.keyDowns, 2) << value;
        // Placing and focusing the window may have brought pointer news of
        // their own: the move's report is the one at its point.
        const int x = 300 + static_cast<int>(value[0]);
        MovePointerTo(x, 200);
        CursorReport report{};
        const double end = NowMs() + 5000;
        do {
            report = PollFor(Pellomarck::Pointer, 200);
        } while ((report.pointerX != x || report.pointerY != 200) && NowMs() < end);
        EXPECT_EQ(report.pointerX, x) << value;
        EXPECT_EQ(report.pointerY, 200) << value;
        SetEvent(done);
        attacker.join();
        EXPECT_EQ(foreignMessages, 0u) << value;
        EXPECT_TRUE(target.messages.empty()) << value; // no command sent here either
        CloseHandle(ready);
        CloseHandle(done);
    }
}

// A process that ended with its hooks installed (the system removes them)
// leaves nothing behind that keeps this process's hooks from working.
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

// The lock and the event have no names, so no other process can open them
// and hold the lock for ever (how the hooks behave while the lock is busy is
// shown on a private state).
TEST_F(HookedLibrary, LockAndEventCannotBeOpenedByName) {
    for (const wchar_t* name : {L"Pellomarck_Interlock", L"Pellomarck_Refresh_Event"}) {
        const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
        const HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name);
        EXPECT_EQ(mutex, nullptr) << name;
        EXPECT_EQ(event, nullptr) << name;
        CloseHandle(mutex);
        CloseHandle(event);
    }
    MovePointerTo(200, 210);
    EXPECT_EQ(PollFor(Pellomarck::Pointer).pointerX, 200);
}

// One relative move sent as input, and nothing after it: the report the
// move brings is where the pointer then is, also where the move would have
// taken it beyond the edge of the screen.
TEST_F(HookedLibrary, OneMoveLeavesTheReportWhereThePointerIs) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        POINT start;
        LONG dx;
        LONG dy;
    };
    const Case cases[] = {
        {{300, 300}, 13, -7},
        {{300, 300}, 1, 0},
        {{width - 3, 200}, 40, 0},
        {{5, height - 2}, -30, 30},
    };
    for (const Case& c : cases) {
        SetCursorPos(c.start.x, c.start.y);
        PollFor(-1, 100); // whatever the placing brought
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = c.dx;
        input.mi.dy = c.dy;
        input.mi.dwFlags = MOUSEEVENTF_MOVE;
        ASSERT_EQ(SendInput(1, &input, sizeof(input)), 1u);
        const CursorReport report = PollFor(Pellomarck::Pointer);
        POINT pointer;
        GetCursorPos(&pointer);
        EXPECT_NE(pointer.x, c.start.x) << c.start.x << " + " << c.dx; // it did move
        EXPECT_EQ(report.kind, Pellomarck::Pointer) << c.start.x << " + " << c.dx;
        EXPECT_EQ(report.pointerX, pointer.x) << c.start.x << " + " << c.dx;
        EXPECT_EQ(report.pointerY, pointer.y) << c.start.x << " + " << c.dx;
    }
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
