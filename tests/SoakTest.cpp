// Glimra.exe under a long run of commands in random order (fixed seed) while
// other processes keep the CPU busy: afterwards it still answers, its lists
// show exactly what the commands chose, it quits with exit code 0, and it
// holds no more handles, GDI and USER objects or memory than after start-up.
//
// GlimraSoak.Run drives the program and writes the counts it read to a file
// beside this test program; the tests that compare the counts run after it
// (a CTest fixture), each on its own, so a count that Wine does not provide
// is reported as skipped without hiding the others. (Under Wine the GDI and
// USER objects the program makes again are counted one by one instead, in
// app/tests/GuiObjectsTest.cpp.)
#include "tests/GlimraDriver.h"
#include "tests/support/ProcessCounts.h"
#include "ui/UniqueHandle.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using namespace GlimraDriver;
using Orvex::Core::UniqueHandle;

constexpr int kCommands = 2000;
constexpr std::uint32_t kSeed = 0x5EED2026;
// Zoom goes from 2 to 36 in 68 steps of 0.5; a run of 70 reaches the limit
// and presses on at it.
constexpr int kZoomRun = 70;
constexpr int kZoomRuns = 4;
constexpr int kMinimiseRestorePairs = 40;
constexpr int kLoadProcesses = 2;

enum Column { LensMode, CursorColour, BackgroundTint, GlassTint, Smoothing, kColumns };
constexpr int kItems[kColumns] = {6, 8, 7, 7, 3};

enum class Kind { Shortcut, Choose, Minimise, Restore, Move };

struct Command {
    Kind kind;
    int first = 0;  // shortcut code, list column or x
    int second = 0; // list item or y
};

std::vector<Command> SoakCommands(int screenWidth, int screenHeight) {
    std::mt19937 random(kSeed);
    auto below = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    std::vector<std::vector<Command>> units;
    int planned = 0;
    for (int run = 0; run < kZoomRuns; ++run) {
        const int code = run % 2 == 0 ? 2 : 1; // Up, then Down
        units.push_back(std::vector<Command>(kZoomRun, Command{Kind::Shortcut, code}));
        planned += kZoomRun;
    }
    for (int pair = 0; pair < kMinimiseRestorePairs; ++pair) {
        units.push_back({Command{Kind::Minimise}, Command{Kind::Restore}});
        planned += 2;
    }
    // Lens steps, zoom steps, tint steps, list choices and pointer moves.
    const int singleCodes[] = {1, 2, 3, 4, 6, 7};
    for (; planned < kCommands; ++planned) {
        const int pick = below(8);
        if (pick < 6) {
            units.push_back({Command{Kind::Shortcut, singleCodes[pick]}});
        } else if (pick == 6) {
            const int column = below(kColumns);
            units.push_back({Command{Kind::Choose, column, below(kItems[column])}});
        } else {
            units.push_back({Command{Kind::Move, below(screenWidth), below(screenHeight)}});
        }
    }
    std::shuffle(units.begin(), units.end(), random);
    std::vector<Command> commands;
    for (const std::vector<Command>& unit : units) {
        commands.insert(commands.end(), unit.begin(), unit.end());
    }
    return commands;
}

// The list selections that the commands must leave, followed command by command.
struct Lists {
    int selection[kColumns] = {};

    void Apply(const Command& command) {
        if (command.kind == Kind::Choose) {
            selection[command.first] = command.second;
        } else if (command.kind == Kind::Shortcut) {
            switch (command.first) {
            case 3:
                selection[LensMode] =
                    (selection[LensMode] + kItems[LensMode] - 1) % kItems[LensMode];
                break;
            case 4:
                selection[LensMode] = (selection[LensMode] + 1) % kItems[LensMode];
                break;
            case 6:
                selection[GlassTint] = (selection[GlassTint] + 1) % kItems[GlassTint];
                break;
            case 7:
                selection[BackgroundTint] =
                    (selection[BackgroundTint] + 1) % kItems[BackgroundTint];
                break;
            }
        }
    }
};

// The drop lists of the main window, left to right.
std::vector<Control> ReadLists(HWND mainWindow) {
    std::vector<Control> lists;
    for (const Control& control : ReadControls(mainWindow)) {
        if (_wcsicmp(control.className.c_str(), L"ComboBox") == 0) {
            lists.push_back(control);
        }
    }
    std::sort(lists.begin(), lists.end(),
              [](const Control& a, const Control& b) { return a.rect.left < b.rect.left; });
    return lists;
}

// This test program's directory, ending in '\\'.
std::wstring OwnDirectory() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory = path;
    directory.resize(directory.find_last_of(L'\\') + 1);
    return directory;
}

std::wstring CountsFile() {
    return OwnDirectory() + L"glimra-soak-counts.txt";
}

// Processes that keep one core busy each until this process ends.
class CpuLoad {
public:
    bool Start(int processes) {
        const std::wstring program = OwnDirectory() + L"glimra-cpu-load.exe";
        for (int i = 0; i < processes; ++i) {
            std::wstring commandLine =
                L"\"" + program + L"\" " + std::to_wstring(GetCurrentProcessId()) + L" 1";
            STARTUPINFOW startup{};
            startup.cb = sizeof(startup);
            PROCESS_INFORMATION info{};
            if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                nullptr, nullptr, &startup, &info)) {
                return false;
            }
            CloseHandle(info.hThread);
            loaders.emplace_back(info.hProcess);
        }
        return true;
    }
    bool AllRunning() const {
        return std::all_of(loaders.begin(), loaders.end(), [](const UniqueHandle& loader) {
            return WaitForSingleObject(loader.Get(), 0) == WAIT_TIMEOUT;
        });
    }
    ~CpuLoad() {
        for (const UniqueHandle& loader : loaders) {
            TerminateProcess(loader.Get(), 0);
        }
    }

private:
    std::vector<UniqueHandle> loaders;
};

// Waits long enough for the render thread to draw a few frames with what was
// just chosen, so the lens has made its buffers.
void LetFramesRun() {
    Sleep(150);
}

// Back to the settings of start-up: Fullscreen, zoom 2, no tints, normal pointer.
void ReturnToDefaults(HWND window, Lists& lists) {
    const std::vector<Control> controls = ReadLists(window);
    for (int column = 0; column < kColumns; ++column) {
        ChooseItem(window, controls.at(column).window, 0);
        lists.selection[column] = 0;
    }
    for (int step = 0; step < kZoomRun; ++step) {
        SendShortcut(window, 1);
    }
    LetFramesRun();
}

TEST(GlimraSoak, Run) {
    DeleteFileW(CountsFile().c_str());
    CpuLoad load;
    ASSERT_TRUE(load.Start(kLoadProcesses)) << "glimra-cpu-load.exe did not start";

    Process glimra;
    ASSERT_TRUE(glimra.Start(ProgramDirectory() + L"Glimra.exe"));
    HWND window = glimra.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << "no main window";
    UniqueHandle observer(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, glimra.Id()));
    ASSERT_TRUE(observer.IsValid());
    const UINT trayMessage = RegisterWindowMessageW(L"TrayIcon");

    // One of everything first, so what is made once (each lens's buffers,
    // the hidden window's state) is already in the counts compared against.
    // Every lens with every smoothing, whose working memory the enlarging
    // thread keeps from then on.
    Lists lists;
    const std::vector<Control> warmUpLists = ReadLists(window);
    ASSERT_EQ(warmUpLists.size(), size_t(kColumns));
    for (int smoothing = 0; smoothing < kItems[Smoothing]; ++smoothing) {
        ChooseItem(window, warmUpLists[Smoothing].window, smoothing);
        for (int step = 0; step < kItems[LensMode]; ++step) {
            SendShortcut(window, 4);
            LetFramesRun();
        }
    }
    for (int step = 0; step < kItems[GlassTint]; ++step) {
        SendShortcut(window, 6);
        SendShortcut(window, 7);
    }
    SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessageW(window, trayMessage, 0, WM_LBUTTONDBLCLK);
    ReturnToDefaults(window, lists);
    const ProcessCounts start = ReadProcessCounts(observer.Get());

    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const std::vector<Command> commands = SoakCommands(width, height);
    ASSERT_EQ(commands.size(), size_t(kCommands));
    const std::vector<Control> controls = ReadLists(window);
    ASSERT_EQ(controls.size(), size_t(kColumns));
    int hiddenAfterRestore = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& command = commands[i];
        switch (command.kind) {
        case Kind::Shortcut:
            SendShortcut(window, WPARAM(command.first));
            break;
        case Kind::Choose:
            ChooseItem(window, controls[command.first].window, command.second);
            break;
        case Kind::Minimise:
            SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case Kind::Restore:
            SendMessageW(window, trayMessage, 0, WM_LBUTTONDBLCLK);
            hiddenAfterRestore += IsWindowVisible(window) ? 0 : 1;
            break;
        case Kind::Move:
            SetCursorPos(command.first, command.second);
            break;
        }
        lists.Apply(command);
        ASSERT_TRUE(glimra.Running()) << "ended by command " << i;
    }
    EXPECT_TRUE(load.AllRunning()) << "the CPU was not loaded all along";
    EXPECT_EQ(hiddenAfterRestore, 0) << "restores that left the window hidden";

    // It still answers, and every command reached it.
    ASSERT_TRUE(Sync(window));
    const std::vector<Control> after = ReadLists(window);
    for (int column = 0; column < kColumns; ++column) {
        EXPECT_EQ(after.at(column).selection, lists.selection[column]) << "list " << column;
    }
    SendShortcut(window, 4);
    EXPECT_EQ(ReadLists(window).at(LensMode).selection,
              (lists.selection[LensMode] + 1) % kItems[LensMode]);

    ReturnToDefaults(window, lists);
    const ProcessCounts end = ReadProcessCounts(observer.Get());
    SendShortcut(window, 5);
    EXPECT_EQ(glimra.WaitForExit(), 0u);

    FILE* file = _wfopen(CountsFile().c_str(), L"w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "handles %lu %lu\n", start.handles, end.handles);
    std::fprintf(file, "gdi %lu %lu\n", start.gdiObjects, end.gdiObjects);
    std::fprintf(file, "user %lu %lu\n", start.userObjects, end.userObjects);
    std::fprintf(file, "private %llu %llu\n", start.privateBytes, end.privateBytes);
    std::fclose(file);
    std::printf("after start-up / after %d commands: handles %lu / %lu, GDI %lu / %lu, "
                "USER %lu / %lu, private bytes %llu / %llu\n",
                kCommands, start.handles, end.handles, start.gdiObjects, end.gdiObjects,
                start.userObjects, end.userObjects, start.privateBytes, end.privateBytes);
}

struct CountCase {
    const char* key;
    const char* what;
    unsigned long long margin;
    bool onlyGrowthCounts;
};

class GlimraSoakCounts : public ::testing::TestWithParam<CountCase> {};

// The counts after the commands are within a small margin of those after
// start-up; a count that reads 0 at start-up is one the system did not give.
TEST_P(GlimraSoakCounts, StayWithinMarginOfStartUp) {
    const CountCase& count = GetParam();
    FILE* file = _wfopen(CountsFile().c_str(), L"r");
    ASSERT_NE(file, nullptr) << "no counts: GlimraSoak.Run did not finish";
    char key[32] = {};
    unsigned long long start = 0;
    unsigned long long end = 0;
    bool found = false;
    while (std::fscanf(file, "%31s %llu %llu", key, &start, &end) == 3) {
        if (std::string(key) == count.key) {
            found = true;
            break;
        }
    }
    std::fclose(file);
    ASSERT_TRUE(found) << count.key;
    if (start == 0) {
        GTEST_SKIP() << "the system answers 0 for the " << count.what << " of a process";
    }
    EXPECT_LE(end, start + count.margin) << count.what << " grew from " << start;
    // Memory handed back is no fault: under load the heap gives pages back to
    // the system at times of its own, so only growth counts for it.
    if (!count.onlyGrowthCounts) {
        EXPECT_GE(end + count.margin, start) << count.what << " fell from " << start;
    }
}

// Memory: a lens's buffers are megabytes, and the heap may keep the pages of
// one given back for a while, so the margin is 4 MiB. A leak of 4 KiB per
// command (7.8 MiB over the commands) exceeds it about twice over; one of
// 2 KiB (3.9 MiB) would not.
constexpr unsigned long long kMemoryMargin = 4u << 20;
constexpr unsigned long long kCaughtLeakPerCommand = 4u << 10;
static_assert(kCommands * kCaughtLeakPerCommand > kMemoryMargin * 3 / 2,
              "the leak per command meant to be caught must clearly exceed the margin");
INSTANTIATE_TEST_SUITE_P(
    , GlimraSoakCounts,
    ::testing::Values(CountCase{"handles", "handle count", 8, false},
                      CountCase{"gdi", "GDI object count", 8, false},
                      CountCase{"user", "USER object count", 8, false},
                      CountCase{"private", "private memory", kMemoryMargin, true}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.key); });

} // namespace
