// Glimra.exe under a long run of commands in random order (fixed seed) while
// other processes keep the CPU busy: afterwards it still answers, its lists
// show exactly what the commands chose, it quits with exit code 0, and it
// holds no more handles, GDI and USER objects than after start-up, and its
// memory does not keep growing.
//
// GlimraSoak.Run drives the program and writes the counts it read to files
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
#include <map>
#include <random>
#include <string>
#include <utility>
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

// The memory read at three points of the run, and where it grew.
std::wstring MemoryFile() {
    return OwnDirectory() + L"glimra-soak-memory.txt";
}

// The committed private memory of a process, in all and per reservation.
struct MemoryReading {
    std::uint64_t total = 0;
    std::map<std::uintptr_t, std::uint64_t> byReservation;
};

MemoryReading ReadMemory(HANDLE process) {
    MemoryReading reading;
    for (const MemoryRegion& region : CommittedPrivateRegions(process)) {
        reading.byReservation[region.allocationBase] += region.size;
        reading.total += region.size;
    }
    return reading;
}

// The least of five readings a fifth of a second apart. Even at rest a buffer
// the size of the screen comes and goes in the process (held for less
// than half a second, in about one reading of twenty under Wine), and one
// reading alone may catch it.
MemoryReading ReadSettledMemory(HANDLE process) {
    MemoryReading least = ReadMemory(process);
    for (int i = 1; i < 5; ++i) {
        Sleep(200);
        MemoryReading reading = ReadMemory(process);
        if (reading.total < least.total) {
            least = std::move(reading);
        }
    }
    return least;
}

// One line per reservation whose committed memory grew from before to after.
std::string DescribeGrowth(const MemoryReading& before, const MemoryReading& after) {
    std::string lines;
    for (const auto& [base, bytes] : after.byReservation) {
        const auto earlier = before.byReservation.find(base);
        const std::uint64_t was = earlier == before.byReservation.end() ? 0 : earlier->second;
        if (bytes > was) {
            char line[128];
            std::snprintf(line, sizeof(line), "  reservation at %08llx: %llu -> %llu bytes\n",
                          static_cast<unsigned long long>(base),
                          static_cast<unsigned long long>(was),
                          static_cast<unsigned long long>(bytes));
            lines += line;
        }
    }
    return lines;
}

std::string ReadWholeFile(const std::wstring& path) {
    std::string text;
    FILE* file = _wfopen(path.c_str(), L"r");
    if (file == nullptr) {
        return text;
    }
    char buffer[512];
    for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
        text.append(buffer, read);
    }
    std::fclose(file);
    return text;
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
    DeleteFileW(MemoryFile().c_str());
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
    const MemoryReading memoryAtStart = ReadSettledMemory(observer.Get());
    MemoryReading memoryHalfway;

    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const std::vector<Command> commands = SoakCommands(width, height);
    ASSERT_EQ(commands.size(), size_t(kCommands));
    const std::vector<Control> controls = ReadLists(window);
    ASSERT_EQ(controls.size(), size_t(kColumns));
    int hiddenAfterRestore = 0;
    // Halfway, but never between a minimise and its restore.
    size_t halfway = commands.size() / 2;
    while (commands[halfway - 1].kind == Kind::Minimise) {
        ++halfway;
    }
    for (size_t i = 0; i < commands.size(); ++i) {
        if (i == halfway) {
            ReturnToDefaults(window, lists);
            memoryHalfway = ReadSettledMemory(observer.Get());
        }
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
    const MemoryReading memoryAtEnd = ReadSettledMemory(observer.Get());
    SendShortcut(window, 5);
    EXPECT_EQ(glimra.WaitForExit(), 0u);

    FILE* file = _wfopen(CountsFile().c_str(), L"w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "handles %lu %lu\n", start.handles, end.handles);
    std::fprintf(file, "gdi %lu %lu\n", start.gdiObjects, end.gdiObjects);
    std::fprintf(file, "user %lu %lu\n", start.userObjects, end.userObjects);
    std::fclose(file);
    FILE* memory = _wfopen(MemoryFile().c_str(), L"w");
    ASSERT_NE(memory, nullptr);
    std::fprintf(memory, "%llu %llu %llu\n", static_cast<unsigned long long>(memoryAtStart.total),
                 static_cast<unsigned long long>(memoryHalfway.total),
                 static_cast<unsigned long long>(memoryAtEnd.total));
    std::fprintf(memory, "grown in the first half:\n%s",
                 DescribeGrowth(memoryAtStart, memoryHalfway).c_str());
    std::fprintf(memory, "grown in the second half:\n%s",
                 DescribeGrowth(memoryHalfway, memoryAtEnd).c_str());
    std::fclose(memory);
    std::printf("after start-up / after %d commands: handles %lu / %lu, GDI %lu / %lu, "
                "USER %lu / %lu; private bytes %llu / %llu halfway / %llu\n",
                kCommands, start.handles, end.handles, start.gdiObjects, end.gdiObjects,
                start.userObjects, end.userObjects,
                static_cast<unsigned long long>(memoryAtStart.total),
                static_cast<unsigned long long>(memoryHalfway.total),
                static_cast<unsigned long long>(memoryAtEnd.total));
}

struct CountCase {
    const char* key;
    const char* what;
    unsigned long long margin;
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
    EXPECT_GE(end + count.margin, start) << count.what << " fell from " << start;
}

INSTANTIATE_TEST_SUITE_P(, GlimraSoakCounts,
                         ::testing::Values(CountCase{"handles", "handle count", 8},
                                           CountCase{"gdi", "GDI object count", 8},
                                           CountCase{"user", "USER object count", 8}),
                         [](const ::testing::TestParamInfo<CountCase>& info) {
                             return std::string(info.param.key);
                         });

// A leak grows the memory in both halves of the run. What is made once, by
// the program or by the system's libraries under it, at a moment the timing
// of the run decides (a buffer the size of the screen is 5 MiB at 1280 x
// 1024), grows it in one half only; so does a heap that keeps pages it was
// given back. A leak of 4 KiB per command (3.9 MiB a half) exceeds the half
// margin about twice over; one of 2 KiB would not.
constexpr std::uint64_t kHalfMargin = 2u << 20;
constexpr std::uint64_t kCaughtLeakPerCommand = 4u << 10;
static_assert(kCommands / 2 * kCaughtLeakPerCommand > kHalfMargin * 3 / 2,
              "the leak per command meant to be caught must clearly exceed the half margin");
// What is made once may not exceed a few pictures of the screen.
constexpr std::uint64_t kOnceMargin = 16u << 20;

TEST(GlimraSoakMemory, DoesNotGrowInBothHalves) {
    const std::string text = ReadWholeFile(MemoryFile());
    unsigned long long start = 0;
    unsigned long long halfway = 0;
    unsigned long long end = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%llu %llu %llu", &start, &halfway, &end), 3)
        << "no memory counts: GlimraSoak.Run did not finish";
    ASSERT_NE(start, 0u);
    const std::uint64_t firstHalf = halfway > start ? halfway - start : 0;
    const std::uint64_t secondHalf = end > halfway ? end - halfway : 0;
    EXPECT_FALSE(firstHalf > kHalfMargin && secondHalf > kHalfMargin)
        << "private memory grew by " << firstHalf << " bytes in the first half and by "
        << secondHalf << " in the second, from " << start << "\n"
        << text;
    EXPECT_LE(end, start + kOnceMargin) << "private memory grew from " << start << "\n" << text;
}

} // namespace
