// Glimra.exe with Pellomarck.dll, started in the test session's Wine virtual
// desktop, driven and observed from this process as a user's tools would:
// its windows, its controls and their messages, its message boxes and its
// exit code.
#include "app/SingleInstance.h"
#include "hooklib/tests/HookTestSupport.h"
#include "tests/GlimraDriver.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>
// dbt.h needs the types of windows.h.
#include <dbt.h>

namespace {

using namespace GlimraDriver;

const wchar_t* const kHelp[4] = {
    L"Keyboard Shortcuts",
    L"Glimra Key=` (Below the ESC key)",
    L"Glimra + Backspace : Quit | Glimra + LeftArrow and RightArrow : Switch Mode | "
    L"Glimra+PgUp : Invert Colours | Glimra+PgDown : Fade Background",
    L"Glimra+Up : Zoom In | Glimra+Down : Zoom Out | Glimra+End : Smoothing",
};

const std::vector<std::wstring> kModes = {L"Fullscreen", L"Window",     L"Strip",
                                          L"Vertical",   L"Horizontal", L"None"};
const std::vector<std::wstring> kColours = {L"Normal", L"Inverted", L"Blue",  L"Yellow",
                                            L"Green",  L"Red",      L"Black", L"White"};
const std::vector<std::wstring> kTints = {L"Normal", L"Inverted", L"Blue", L"Yellow",
                                          L"Green",  L"Red",      L"White"};

enum Column { LensMode, CursorColour, BackgroundTint, GlassTint, Smoothing };

// The control window as the user sees it: labels and lists left to right,
// and the help text below.
struct Panel {
    std::vector<Control> labels;
    std::vector<Control> lists;
    std::vector<Control> help;
};

Panel ReadPanel(HWND mainWindow) {
    Panel panel;
    for (const Control& control : ReadControls(mainWindow)) {
        if (_wcsicmp(control.className.c_str(), L"ComboBox") == 0) {
            panel.lists.push_back(control);
        } else if (control.rect.top == 0) {
            panel.labels.push_back(control);
        } else {
            panel.help.push_back(control);
        }
    }
    auto byX = [](const Control& a, const Control& b) { return a.rect.left < b.rect.left; };
    std::sort(panel.labels.begin(), panel.labels.end(), byX);
    std::sort(panel.lists.begin(), panel.lists.end(), byX);
    return panel;
}

class Glimra : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The program's crash test must end without a crash dialog.
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    }
    void SetUp() override {
        if (std::getenv("GLIMRA_EXPECT_NO_DIRECT3D") != nullptr) {
            GTEST_SKIP() << "this session has no Direct3D";
        }
    }
    void StartGlimra(const std::wstring& directory = ProgramDirectory()) {
        ASSERT_TRUE(glimra.Start(directory + L"Glimra.exe"));
        window = glimra.WaitForMainWindow();
        ASSERT_NE(window, nullptr) << "no main window";
    }
    Panel Read() { return ReadPanel(window); }
    int Selection(Column column) { return Read().lists.at(column).selection; }
    void Quit() {
        SendShortcut(window, 5);
        EXPECT_EQ(glimra.WaitForExit(), 0u);
    }
    // Closes the main window and answers its question with button.
    void CloseAndAnswer(int button) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        HWND box = glimra.WaitForMessageBox(L"Really close this application?");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Text(box), L"Glimra");
        Process::Answer(box, button);
    }

    Process glimra;
    HWND window = nullptr;
};

TEST_F(Glimra, StartsWithItsControlWindow) {
    StartGlimra();
    EXPECT_EQ(Text(window), L"Glimra");
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 500);
    EXPECT_EQ(outer.bottom - outer.top, 150);
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXFULLSCREEN) - 500) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYFULLSCREEN) - 150) / 2);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);

    const Panel panel = Read();
    ASSERT_EQ(panel.labels.size(), 5u);
    ASSERT_EQ(panel.lists.size(), 5u);
    ASSERT_EQ(panel.help.size(), 1u);
    const wchar_t* labels[5] = {L"Lens Mode", L"Cursor Colour", L"Background Tint", L"Glass Tint",
                                L"Smoothing"};
    RECT client{};
    GetClientRect(window, &client);
    const int column = client.right / 5;
    const int listHeight = panel.labels[0].rect.bottom;
    EXPECT_GT(listHeight, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(panel.labels[i].text, labels[i]);
        EXPECT_EQ(panel.labels[i].rect.left, i * column);
        EXPECT_EQ(panel.labels[i].rect.right, (i + 1) * column);
        EXPECT_EQ(panel.lists[i].rect.left, i * column);
        EXPECT_EQ(panel.lists[i].rect.top, listHeight + 2);
        EXPECT_EQ(panel.lists[i].selection, 0) << labels[i];
        EXPECT_EQ(panel.lists[i].enabled, i != BackgroundTint) << labels[i];
        EXPECT_EQ(GetWindowLongW(panel.labels[i].window, GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
    }
    EXPECT_EQ(panel.lists[LensMode].items, kModes);
    EXPECT_EQ(panel.lists[CursorColour].items, kColours);
    EXPECT_EQ(panel.lists[BackgroundTint].items, kTints);
    EXPECT_EQ(panel.lists[GlassTint].items, kTints);
    EXPECT_EQ(panel.lists[Smoothing].items,
              (std::vector<std::wstring>{L"Pixels", L"Smooth", L"Sharp"}));
    const std::vector<LRESULT> colourValues = {
        LRESULT(0xFF000000u), LRESULT(0xFFFFFFFFu), 0x000000FF, 0x00FFFF00,
        0x0000FF00,           0x00FF0000,           0x00000000, 0x00FFFFFF};
    EXPECT_EQ(panel.lists[CursorColour].itemData, colourValues);

    const Control& help = panel.help[0];
    EXPECT_EQ(help.text,
              std::wstring(kHelp[0]) + L"\n" + kHelp[1] + L"\n" + kHelp[2] + L"\n" + kHelp[3]);
    EXPECT_EQ(help.rect.top, 2 * listHeight + 2);
    EXPECT_EQ(help.rect.right, client.right);
    EXPECT_EQ(help.rect.bottom, client.bottom);
    Quit();
}

// Another process maps Glimra's hook library and writes over every word of
// its data with values of its own (its window, its message, the letter A as
// a key, every flag set) while Glimra runs. Glimra's hooks still pass every
// key on to the window that has the focus and send nothing to the other
// process, and Glimra still answers its commands.
TEST_F(Glimra, LibraryDataWrittenByAnotherProcessSteersNothing) {
    StartGlimra();
    const std::wstring probe = ProgramDirectory() + L"..\\hooklib\\tests\\pellomarck_probe.exe";
    const std::wstring library = ProgramDirectory() + L"Pellomarck.dll";
    HookTest::RecordingWindow typing(L"Typing", WS_POPUP | WS_VISIBLE, RECT{40, 40, 240, 240});
    const std::wstring name = L"GlimraEndToEndOverwrite" + std::to_wstring(GetCurrentProcessId());
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (name + L".ready").c_str());
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, (name + L".done").c_str());
    for (const wchar_t* value : {L"window", L"message", L"key", L"held"}) {
        ResetEvent(ready);
        ResetEvent(done);
        std::wstring commandLine =
            L"\"" + probe + L"\" overwrite " + name + L" " + value + L" \"" + library + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION attacker{};
        ASSERT_TRUE(CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &attacker))
            << value;
        CloseHandle(attacker.hThread);
        ASSERT_TRUE(HookTest::PumpUntil(ready, 20000)) << value;
        SetForegroundWindow(typing.Handle());
        SetFocus(typing.Handle());
        typing.typed.clear();
        typing.keyDowns = 0;
        HookTest::TypeKey('A');
        HookTest::TypeKey(VK_UP, KEYEVENTF_EXTENDEDKEY);
        HookTest::PumpUntilTrue([&] { return typing.keyDowns >= 2; }, 5000);
        EXPECT_EQ(typing.typed, L"a") << value;
        EXPECT_EQ(typing.keyDowns, 2) << value;
        SetEvent(done);
        EXPECT_EQ(WaitForSingleObject(attacker.hProcess, 20000), WAIT_OBJECT_0) << value;
        DWORD foreignMessages = 0xFFFFFFFF;
        GetExitCodeProcess(attacker.hProcess, &foreignMessages);
        CloseHandle(attacker.hProcess);
        EXPECT_EQ(foreignMessages, 0u) << value;
        EXPECT_TRUE(glimra.Running()) << value;
    }
    CloseHandle(ready);
    CloseHandle(done);
    SendShortcut(window, 4); // Right
    EXPECT_EQ(Selection(LensMode), 1);
    Quit();
}

TEST_F(Glimra, ShortcutsStepTheLists) {
    StartGlimra();
    // Right six times: every mode, back to "Fullscreen"; the list follows.
    for (int step = 1; step <= 6; ++step) {
        SendShortcut(window, 4);
        const Panel panel = Read();
        EXPECT_EQ(panel.lists[LensMode].selection, step % 6);
        EXPECT_EQ(panel.lists[BackgroundTint].enabled, step % 6 != 0) << step;
    }
    SendShortcut(window, 3); // Left from "Fullscreen"
    EXPECT_EQ(Selection(LensMode), 5);
    EXPECT_TRUE(Read().lists[BackgroundTint].enabled);

    // PageUp steps "Glass Tint", PageDown "Background Tint"; both wrap.
    for (int step = 1; step <= 7; ++step) {
        SendShortcut(window, 6);
        EXPECT_EQ(Selection(GlassTint), step % 7);
        EXPECT_EQ(Selection(BackgroundTint), 0);
    }
    SendShortcut(window, 7);
    SendShortcut(window, 7);
    EXPECT_EQ(Selection(BackgroundTint), 2);
    EXPECT_EQ(Selection(GlassTint), 0);

    // Zoom and pointer commands change no list; codes outside 1 … 8 nothing.
    for (WPARAM code : {WPARAM(1), WPARAM(2), WPARAM(8), WPARAM(0), WPARAM(9), WPARAM(1000)}) {
        SendShortcut(window, code);
    }
    const Panel panel = Read();
    EXPECT_EQ(panel.lists[LensMode].selection, 5);
    EXPECT_EQ(panel.lists[BackgroundTint].selection, 2);
    EXPECT_EQ(panel.lists[GlassTint].selection, 0);
    EXPECT_EQ(panel.lists[CursorColour].selection, 0);
    EXPECT_TRUE(glimra.Running());

    SendShortcut(window, 5); // Back
    EXPECT_EQ(glimra.WaitForExit(), 0u);
}

TEST_F(Glimra, ChoosingInTheListsSwitchesModes) {
    StartGlimra();
    Panel panel = Read();
    ChooseItem(window, panel.lists[LensMode].window, 2); // "Strip"
    EXPECT_TRUE(Read().lists[BackgroundTint].enabled);
    ChooseItem(window, panel.lists[BackgroundTint].window, 3);
    ChooseItem(window, panel.lists[LensMode].window, 0); // "Fullscreen"
    panel = Read();
    EXPECT_FALSE(panel.lists[BackgroundTint].enabled);
    EXPECT_EQ(panel.lists[BackgroundTint].selection, 3);     // the tint is kept
    ChooseItem(window, panel.lists[CursorColour].window, 6); // "Black"
    ChooseItem(window, panel.lists[GlassTint].window, 1);
    // The next partial lens: the list is enabled again, still on its item.
    SendShortcut(window, 4);
    panel = Read();
    EXPECT_TRUE(panel.lists[BackgroundTint].enabled);
    EXPECT_EQ(panel.lists[BackgroundTint].selection, 3);
    EXPECT_EQ(panel.lists[CursorColour].selection, 6);
    EXPECT_EQ(panel.lists[GlassTint].selection, 1);
    // PageDown continues from the item chosen by hand.
    SendShortcut(window, 7);
    EXPECT_EQ(Selection(BackgroundTint), 4);
    Quit();
}

TEST_F(Glimra, CloseAsksFirst) {
    StartGlimra();
    ASSERT_NO_FATAL_FAILURE(CloseAndAnswer(IDNO));
    ASSERT_TRUE(Sync(window));
    EXPECT_TRUE(glimra.Running());
    EXPECT_TRUE(IsWindowVisible(window));

    ASSERT_NO_FATAL_FAILURE(CloseAndAnswer(IDYES));
    EXPECT_EQ(glimra.WaitForExit(), 0u);
}

TEST_F(Glimra, MinimiseHidesAndTheTrayIconBringsItBack) {
    StartGlimra();
    SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(Sync(window));
    EXPECT_FALSE(IsWindowVisible(window));
    // What the notification area sends for a double click on the icon.
    const UINT trayMessage = RegisterWindowMessageW(L"TrayIcon");
    SendMessageW(window, trayMessage, 0, WM_LBUTTONDOWN);
    EXPECT_FALSE(IsWindowVisible(window));
    SendMessageW(window, trayMessage, 0, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(window));
    Quit();
}

// Answers whether done() held within ten seconds.
template <typename Predicate> bool Eventually(Predicate done) {
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (!done()) {
        if (GetTickCount64() > deadline) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

// A second start finds the first by its window class, brings it back from
// the notification area to the front and ends; the first goes on.
TEST_F(Glimra, SecondStartBringsTheRunningOneToTheFrontAndEnds) {
    StartGlimra();
    SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(Sync(window));
    ASSERT_FALSE(IsWindowVisible(window));
    Process second;
    ASSERT_TRUE(second.Start(ProgramDirectory() + L"Glimra.exe"));
    EXPECT_EQ(second.WaitForExit(), 0u);
    EXPECT_TRUE(Eventually([&] { return IsWindowVisible(window) != FALSE; }));
    EXPECT_TRUE(Eventually([&] { return GetForegroundWindow() == window; }));
    ASSERT_TRUE(glimra.Running());
    SendShortcut(window, 4); // Right
    EXPECT_EQ(Selection(LensMode), 1);
    Quit();
}

// Its mutex held, but no window of the running instance anywhere (it may be
// hung or ending): the second start says so and ends without a window.
TEST_F(Glimra, SecondStartWithoutTheRunningWindowSaysSoAndEnds) {
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, Dededid::kInstanceMutexName);
    ASSERT_NE(mutex, nullptr);
    ASSERT_TRUE(glimra.Start(ProgramDirectory() + L"Glimra.exe"));
    const HWND box = glimra.WaitForMessageBox(L"Glimra is already running.");
    EXPECT_NE(box, nullptr);
    if (box != nullptr) {
        EXPECT_EQ(Text(box), L"Glimra");
        EXPECT_TRUE(WindowsOf(glimra.Id(), L"Orvex_GenericWndClass_Empty_").empty());
        Process::Answer(box, IDOK);
    }
    EXPECT_EQ(glimra.WaitForExit(), 0u);
    CloseHandle(mutex);
}

TEST_F(Glimra, RunsWithoutTheHookLibrary) {
    // The program alone in a directory of its own.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring directory = std::wstring(temp) + L"glimra-without-hooks\\";
    CreateDirectoryW(directory.c_str(), nullptr);
    DeleteFileW((directory + L"Pellomarck.dll").c_str());
    ASSERT_TRUE(CopyFileW((ProgramDirectory() + L"Glimra.exe").c_str(),
                          (directory + L"Glimra.exe").c_str(), FALSE));
    StartGlimra(directory);
    HWND box = glimra.WaitForMessageBox(L"Unable to install hook!");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box), L"Glimra");
    Process::Answer(box, IDOK);
    // No shortcut reaches it: the message id is unknown.
    SendShortcut(window, 4);
    EXPECT_EQ(Selection(LensMode), 0);
    ChooseItem(window, Read().lists[LensMode].window, 1);
    EXPECT_TRUE(Read().lists[BackgroundTint].enabled);
    ASSERT_NO_FATAL_FAILURE(CloseAndAnswer(IDYES));
    EXPECT_EQ(glimra.WaitForExit(), 0u);
}

TEST_F(Glimra, RemovalOfItsDriveEndsItWithoutAQuestion) {
    StartGlimra();
    // Glimra runs in the program's directory, on the drive of ProgramDirectory().
    const int drive = towupper(ProgramDirectory()[0]) - L'A';
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << ((drive + 1) % 26); // another drive: nothing happens
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, LPARAM(&volume));
    ASSERT_TRUE(Sync(window));
    EXPECT_TRUE(glimra.Running());
    volume.dbcv_unitmask = 1u << drive;
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, LPARAM(&volume));
    EXPECT_EQ(glimra.WaitForExit(), 0u);
}

DEVMODEW CurrentMode() {
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

TEST_F(Glimra, PutsBackTheDisplayModeOfItsStart) {
    const DEVMODEW original = CurrentMode();
    StartGlimra();
    // Another program changes the mode while Glimra runs.
    DEVMODEW other{};
    other.dmSize = sizeof(other);
    other.dmPelsWidth = 1024;
    other.dmPelsHeight = 768;
    other.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_EQ(ChangeDisplaySettingsW(&other, 0), DISP_CHANGE_SUCCESSFUL);
    ASSERT_EQ(CurrentMode().dmPelsWidth, 1024u);
    // Glimra makes its capture and output anew for the new mode and runs on;
    // one it could not make would be given up with its box after five seconds.
    EXPECT_EQ(glimra.WaitForMessageBox(L"Unable to create", 6000), nullptr);
    EXPECT_TRUE(glimra.Running());
    Quit();
    const DEVMODEW after = CurrentMode();
    EXPECT_EQ(after.dmPelsWidth, original.dmPelsWidth);
    EXPECT_EQ(after.dmPelsHeight, original.dmPelsHeight);
    EXPECT_EQ(after.dmBitsPerPel, original.dmBitsPerPel);
    if (after.dmPelsWidth != original.dmPelsWidth) {
        DEVMODEW back = original;
        back.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        ChangeDisplaySettingsW(&back, 0);
    }
}

TEST_F(Glimra, CrashEndsTheProcessWithoutWaitingForADebugger) {
    StartGlimra();
    // A thread that starts at an address with nothing behind it.
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, glimra.Id());
    ASSERT_NE(process, nullptr);
    HANDLE thread = CreateRemoteThread(process, nullptr, 0,
                                       reinterpret_cast<LPTHREAD_START_ROUTINE>(std::uintptr_t(16)),
                                       nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    CloseHandle(thread);
    CloseHandle(process);
    EXPECT_EQ(glimra.WaitForExit(), DWORD(EXCEPTION_ACCESS_VIOLATION));
}

// The resources built into the program: icon group 101 with its 13 images
// and the manifest, which declares per-monitor awareness version 2 and keeps
// dpiAware for the systems that know nothing newer.
TEST(GlimraResources, IconGroupAndManifest) {
    HMODULE program = LoadLibraryExW((ProgramDirectory() + L"Glimra.exe").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    HRSRC group = FindResourceW(program, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(program, group)));
    ASSERT_NE(directory, nullptr);
    ASSERT_EQ(SizeofResource(program, group), 6u + 13 * 14);
    ASSERT_EQ(directory[4], 13);
    const int sizes[13] = {48, 32, 24, 16, 48, 32, 24, 16, 128, 48, 32, 24, 16};
    const int depths[13] = {4, 4, 4, 4, 8, 8, 8, 8, 32, 32, 32, 32, 32};
    for (int i = 0; i < 13; ++i) {
        const BYTE* entry = directory + 6 + i * 14;
        EXPECT_EQ(entry[0], sizes[i]) << i;
        EXPECT_EQ(entry[6] | entry[7] << 8, depths[i]) << i;
    }
    EXPECT_NE(LoadImageW(program, MAKEINTRESOURCEW(101), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE),
              nullptr);

    HRSRC manifestResource = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifestResource, nullptr);
    const auto* bytes =
        static_cast<const char*>(LockResource(LoadResource(program, manifestResource)));
    const std::string manifest(bytes, SizeofResource(program, manifestResource));
    for (const char* expected :
         {"requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"",
          "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
          "<dpiAware "
          "xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
          "<dpiAwareness "
          "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</"
          "dpiAwareness>"}) {
        EXPECT_NE(manifest.find(expected), std::string::npos) << expected;
    }
    FreeLibrary(program);
}

// Run in a session without GLX (see tests/CMakeLists.txt), where Wine's
// Direct3D cannot be made and no overlay either.
TEST(GlimraWithoutDirect3D, ShowsBothMessagesAndExitsWithOne) {
    if (std::getenv("GLIMRA_EXPECT_NO_DIRECT3D") == nullptr) {
        GTEST_SKIP() << "needs a session without GLX";
    }
    Process glimra;
    ASSERT_TRUE(glimra.Start(ProgramDirectory() + L"Glimra.exe"));
    HWND box = glimra.WaitForMessageBox(L"Unable to create capture interface!");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box), L"Glimra");
    Process::Answer(box, IDOK);
    box = glimra.WaitForMessageBox(L"Unable to create overlay interface!");
    ASSERT_NE(box, nullptr);
    Process::Answer(box, IDOK);
    EXPECT_EQ(glimra.WaitForExit(), 1u);
}

} // namespace
