// The whole application in this process over the DirectX doubles of
// AppHarness.h: the overlay's back buffer at every flip holds what the
// current lens and tints make of the known picture, and the drop lists
// change that as the user chooses. No hook library lies beside this test, so
// no report moves the focus: it stays where the pointer was at start.
#include "app/SystemCursors.h"
#include "app/TrayIcon.h"
#include "app/tests/AppHarness.h"
#include "app/tests/DuplicationDouble.h"
#include "raster/ColourEffect.h"
#include "raster/CursorImage.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>
#include <windows.h>
#include <wtsapi32.h>

namespace {

using AppFrameDoubles::kPicture;
using AppFrameDoubles::WaitPumping;
using AppHarness::AcceptAffinity;
using AppHarness::AcceptAttribute;
using AppHarness::AppTest;
using AppHarness::Gradient;
using AppHarness::RefuseAffinity;
using AppHarness::RefuseAttribute;
using AppHarness::Windows11;
using DuplicationDoubles::DuplicationDouble;
using DuplicationDoubles::LetLeasesPass;
using DuplicationDoubles::MakeDuplicationDouble;

std::uint32_t Effect(std::uint32_t pixel, Raster::ColourEffect effect) {
    Raster::PixelBuffer one{};
    Raster::Wrap(one, 1, 1, &pixel, 0);
    Raster::ApplyColourEffect(one, effect);
    return pixel & 0x00FFFFFFu;
}

// The capture-excluded output window of this process, if any.
HWND OutputWindow() {
    for (HWND window : GlimraDriver::WindowsOf(GetCurrentProcessId(), L"")) {
        const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
        if ((extended & WS_EX_TRANSPARENT) && (extended & WS_EX_LAYERED)) {
            return window;
        }
    }
    return nullptr;
}

// Waits, handling this thread's messages, until done() answers true, for at
// most ten seconds.
template <typename Done> bool WaitUntil(Done done) {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const DWORD start = GetTickCount();
    bool reached = false;
    while (!(reached = done()) && GetTickCount() - start < 10000) {
        WaitPumping(never, 10);
    }
    CloseHandle(never);
    return reached;
}

// A point of the output and the picture value expected there, written out.
struct Sample {
    int x, y;
    std::uint32_t value;
};

// Fullscreen at zoom 2 with the focus in the top-left corner: the top-left
// quarter of the picture, each pixel a 2 x 2 block.
const Sample kFullscreenPlain[] = {
    {100, 100, 0x032032}, // from 50, 50
    {101, 37, 0x012032},  // from 50, 18
    {640, 3, 0x001140},   // from 320, 1
    {799, 599, 0x12B18F}, // from 399, 299
};
// The same, inverted.
const Sample kFullscreenInverted[] = {
    {100, 100, 0xFCDFCD},
    {101, 37, 0xFEDFCD},
    {640, 3, 0xFFEEBF},
    {799, 599, 0xED4E70},
};

class AppFramePath : public AppTest {
public:
    bool BoxAnswered(const wchar_t* text) { return Answered(text); }

protected:
    void SetUp() override {
        AppTest::SetUp();
        DuplicationDouble::accepts = true;
        DuplicationDouble::refusedForNow = false;
        // The focus point starts at the pointer: put it in the corner.
        SetCursorPos(0, 0);
        POINT pointer{-1, -1};
        GetCursorPos(&pointer);
        ASSERT_EQ(pointer.x, 0);
        ASSERT_EQ(pointer.y, 0);
        ASSERT_GE(width, 800);
        ASSERT_GE(height, 600);
    }
    template <std::size_t N>
    void ExpectSamples(const std::vector<std::uint8_t>& flip, const Sample (&samples)[N],
                       const char* what) {
        ASSERT_FALSE(flip.empty()) << what;
        for (const Sample& s : samples) {
            EXPECT_EQ(At(flip, s.x, s.y), s.value) << what << " at " << s.x << "," << s.y;
        }
    }
    // No overlay, the window left out of every capture (or, as on builds
    // 16299 to 18363, of Output Duplication only), Output Duplication.
    void StartWithDuplication(bool fromEveryCapture = true) {
        directDraw.accepted.clear();
        // Tear-down puts the system's own entries back.
        Orvex::DirectX::WindowOutput::SetExclusionSystem(
            {&Windows11, fromEveryCapture ? &AcceptAffinity : &RefuseAffinity,
             fromEveryCapture ? &RefuseAttribute : &AcceptAttribute});
        duplication = &MakeDuplicationDouble;
        StartApp();
        ASSERT_NE(DuplicationDouble::made, nullptr);
    }
    // The doubles take on another display size, as the system does after a
    // mode change, and the window is told so.
    void ChangeDisplay(int newWidth, int newHeight) {
        d3d.mode.Width = UINT(newWidth);
        d3d.mode.Height = UINT(newHeight);
        directDraw.screenWidth = DWORD(newWidth);
        directDraw.screenHeight = DWORD(newHeight);
        SendMessageW(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(newWidth, newHeight));
    }
    // The picture's value at x, y inverted.
    static std::uint32_t Inverted(int x, int y) { return ~Gradient(x, y) & 0x00FFFFFFu; }
};

TEST_F(AppFramePath, OverlayShowsTheLensOutputAsTheListsChange) {
    StartApp();
    ExpectSamples(NextFlip(), kFullscreenPlain, "Fullscreen, no tint");

    // A list that answers no selection changes nothing.
    Choose(3, -1);
    ExpectSamples(NextFlip(), kFullscreenPlain, "Glass Tint without selection");
    Choose(3, 1); // Glass Tint: Inverted
    ExpectSamples(NextFlip(), kFullscreenInverted, "inverted glass");

    Choose(2, 1); // Background Tint: Inverted, no effect while the lens covers all
    ExpectSamples(NextFlip(), kFullscreenInverted, "background under Fullscreen");

    Choose(0, 1); // Lens Mode: Window, a glass around the focus point
    std::vector<std::uint8_t> flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    // The corner farthest from the focus point shows the inverted background.
    EXPECT_EQ(At(flip, width - 1, height - 1), Inverted(width - 1, height - 1));
    EXPECT_EQ(At(flip, 799, 599), 0xDA8CE0u) << "from 799, 599, inverted";

    Choose(2, 0); // Background Tint: Normal
    flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    EXPECT_EQ(At(flip, 799, 599), 0x25731Fu);
    Choose(2, -1); // no selection: the background stays as it is
    Choose(0, -1); // no selection: the lens stays
    flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    EXPECT_EQ(At(flip, 799, 599), 0x25731Fu);

    Choose(2, 1);
    Choose(0, 5); // None: the whole screen is background, unmagnified
    flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    for (const Sample& s :
         {Sample{300, 200, 0xF37ED3}, Sample{100, 100, 0xF9BF9B}, Sample{799, 599, 0xDA8CE0}}) {
        EXPECT_EQ(At(flip, s.x, s.y), s.value) << s.x << "," << s.y;
    }
}

// With the Direct3D 9 capture too, a desktop that does not change presents
// nothing while the capture goes on reading it; a new input presents once.
TEST_F(AppFramePath, AStillDesktopReadByDirect3D9PresentsNothingUntilAnInputChanges) {
    d3d.device.surface.still = true;
    StartApp();
    auto flips = [&] {
        EnterCriticalSection(&directDraw.recording.lock);
        const int count = directDraw.recording.flips;
        LeaveCriticalSection(&directDraw.recording.lock);
        return count;
    };
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto pumpFor = [&](DWORD milliseconds) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < milliseconds) {
            WaitPumping(never, 20);
        }
    };
    const DWORD start = GetTickCount();
    while (flips() == 0 && GetTickCount() - start < 10000) {
        WaitPumping(never, 20);
    }
    // The fallback frame that Show put up, then the first picture.
    pumpFor(500);
    const int shown = flips();
    ASSERT_GE(shown, 2);
    ASSERT_LE(shown, 3);
    const std::uint32_t readsBefore = d3d.device.surface.reads;
    pumpFor(1000);
    EXPECT_EQ(flips(), shown) << "at rest";
    EXPECT_GE(d3d.device.surface.reads, readsBefore + 3) << "the capture reads on";

    Choose(3, 1); // Glass Tint: Inverted
    const DWORD changed = GetTickCount();
    while (flips() == shown && GetTickCount() - changed < 10000) {
        WaitPumping(never, 20);
    }
    pumpFor(500);
    EXPECT_EQ(flips(), shown + 1) << "one picture for the new tint";
    CloseHandle(never);
}

TEST_F(AppFramePath, WindowOutputWhenThereIsNoOverlayAndCaptureExclusionWorks) {
    directDraw.accepted.clear();
    Exclusion(&AcceptAffinity);
    StartApp(true);
    EXPECT_FALSE(Answered(L"Unable to create overlay interface!"));
    HWND output = OutputWindow();
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(output) != FALSE; }))
        << "shown with the first picture";
    RECT rect{};
    GetWindowRect(output, &rect);
    EXPECT_EQ(rect.right - rect.left, width);
    EXPECT_EQ(rect.bottom - rect.top, height);
}

// Replacements of system cursors made while a start-up failure box had not
// yet been answered, by the test thread.
AppFramePath* boxTest = nullptr;
int replacedBeforeTheBox = 0;
BOOL WINAPI ReplaceCountingTheBox(HCURSOR cursor, DWORD) {
    replacedBeforeTheBox += boxTest->BoxAnswered(L"Unable to create overlay interface!") ? 0 : 1;
    DestroyCursor(cursor); // the system keeps its own cursors in this test
    return TRUE;
}

// The box is shown while the system's pointers still show: the user must be
// able to answer it.
TEST_F(AppFramePath, NoOutputWhenCaptureExclusionIsRefused) {
    directDraw.accepted.clear();
    Exclusion(&RefuseAffinity);
    boxTest = this;
    replacedBeforeTheBox = 0;
    const Dededid::CursorReplaceFunction previousReplace =
        Dededid::SetCursorReplaceFunction(&ReplaceCountingTheBox);
    StartApp(false);
    Dededid::SetCursorReplaceFunction(previousReplace);
    EXPECT_TRUE(Answered(L"Unable to create overlay interface!"));
    EXPECT_FALSE(Answered(L"Unable to create capture interface!"));
    EXPECT_EQ(OutputWindow(), nullptr);
    EXPECT_EQ(replacedBeforeTheBox, 0) << "pointers hidden before the box";
}

Orvex::DirectX::DpiAwareness SystemAware() {
    return Orvex::DirectX::DpiAwareness::System;
}

// A "System" override of the program's DPI scaling: the user is told which
// setting to undo, not that there is no overlay.
TEST_F(AppFramePath, ScaledByWindowsNamesTheSettingToUndo) {
    directDraw.accepted.clear();
    previousExclusion = Orvex::DirectX::WindowOutput::SetExclusionSystem(
        {&Windows11, &AcceptAffinity, &RefuseAttribute, &SystemAware});
    duplication = &MakeDuplicationDouble;
    StartApp(false);
    EXPECT_TRUE(Answered(L"\"Override high DPI scaling behavior\""));
    EXPECT_FALSE(Answered(L"Unable to create overlay interface!"));
    EXPECT_EQ(OutputWindow(), nullptr);
}

TEST_F(AppFramePath, LensIndexOutsideTheModesKeepsTheLensAndTheFrames) {
    StartApp();
    Choose(3, 1); // Glass Tint: Inverted, to tell the full-screen lens apart
    ExpectSamples(NextFlip(), kFullscreenInverted, "before");
    for (int index : {-1, 6, 1000}) {
        app->SelectLens(index);
        ExpectSamples(NextFlip(), kFullscreenInverted, std::to_string(index).c_str());
    }
}

// A pixel of a window as the screen shows it, as 0x00RRGGBB.
std::uint32_t WindowPixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}

// Waits, handling this thread's messages, until the window shows the colour
// at x, y.
bool WaitForPixel(HWND window, int x, int y, std::uint32_t colour) {
    return WaitUntil([&] { return WindowPixel(window, x, y) == colour; });
}

// With Output Duplication a frame presents only what changed the picture:
// the desktop, or a setting; at rest the window keeps its picture and no
// frame asks the capture for one.
TEST_F(AppFramePath, WithOutputDuplicationOnlyChangesArePresented) {
    ASSERT_NO_FATAL_FAILURE(StartWithDuplication());
    DuplicationDouble& capture = *DuplicationDouble::made;
    const HWND output = OutputWindow();
    ASSERT_NE(output, nullptr);
    Choose(0, 5); // None: the desktop as it is
    ASSERT_TRUE(WaitForPixel(output, 100, 100, kPicture));
    // The first desktop image that is not of one colour is checked first for
    // the window in the capture (the marker, then a few reads).
    capture.PaintRegion(0x00102030u);
    ASSERT_TRUE(WaitForPixel(output, 20, 20, 0x00102030u));
    LetLeasesPass(capture, 2);

    const int pictures = capture.pictures.load();
    LetLeasesPass(capture, 5);
    EXPECT_EQ(capture.pictures.load(), pictures) << "at rest";

    capture.PaintRegion(0x00C08040u);
    EXPECT_TRUE(WaitForPixel(output, 20, 20, 0x00C08040u)) << "changed region";
    EXPECT_EQ(WindowPixel(output, 100, 100), kPicture);
    LetLeasesPass(capture, 5);
    EXPECT_EQ(capture.pictures.load(), pictures + 1) << "one change, one picture";

    Choose(2, 1); // Background Tint: Inverted
    EXPECT_TRUE(WaitForPixel(output, 100, 100, Effect(kPicture, Raster::kInvert)));
    EXPECT_EQ(WindowPixel(output, 20, 20), Effect(0x00C08040u, Raster::kInvert));
}

// A window whose exclusion the system accepted but that the duplication
// still captures would magnify itself: the marker it shows with the first
// desktop image is found in the capture, and the next path is taken. Left
// out of every capture, that is Direct3D 9 (whose doubles do not see the
// window); left out of duplication only, nothing is left and the program ends.
TEST_F(AppFramePath, AWindowTheDuplicationStillSeesGivesWayToTheNextPath) {
    struct SeenReset {
        ~SeenReset() { DuplicationDouble::seesOutput = false; }
    } reset;
    DuplicationDouble::seesOutput = true;
    ASSERT_NO_FATAL_FAILURE(StartWithDuplication(true));
    DuplicationDouble::made->PaintRegion(0x00102030u); // a desktop image to check with
    EXPECT_TRUE(WaitUntil([] { return DuplicationDouble::made == nullptr; }))
        << "the duplication goes";
    // Direct3D 9's picture (the gradient) is shown, and checked in its turn
    // (its doubles do not see the window).
    const HWND output = OutputWindow();
    ASSERT_NE(output, nullptr);
    Choose(0, 5); // None: the desktop as it is
    EXPECT_TRUE(WaitForPixel(output, 100, 100, Gradient(100, 100)));
    app.reset();
    StopAnswering();

    DuplicationDouble::seesOutput = true;
    ASSERT_NO_FATAL_FAILURE(StartWithDuplication(false));
    DuplicationDouble::made->PaintRegion(0x00102030u);
    ASSERT_TRUE(WaitForAnswered(L"would magnify itself"));
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    AppFrameDoubles::WaitPumping(never, 100);
    CloseHandle(never);
    EXPECT_EQ(AppFrameDoubles::lastQuitCode, 1);
    EXPECT_TRUE(app->SystemCursorsShown());
}

// A duplication refused for now (a start at sign-in or on a locked screen,
// another duplicating program) keeps the window output and the duplication,
// on every build that has the window output: nothing is shown until the
// duplication makes itself, then the magnified picture comes by itself. No
// message box is shown (the harness fails the test on one).
TEST_F(AppFramePath, DuplicationRefusedForNowAtStartIsKeptAndMakesItselfLater) {
    for (const bool fromEveryCapture : {true, false}) {
        SCOPED_TRACE(fromEveryCapture ? "left out of every capture" : "of duplication only");
        DuplicationDouble::accepts = false;
        DuplicationDouble::refusedForNow = true;
        ASSERT_NO_FATAL_FAILURE(StartWithDuplication(fromEveryCapture));
        DuplicationDouble& capture = *DuplicationDouble::made;
        const HWND output = OutputWindow();
        ASSERT_NE(output, nullptr);
        LetLeasesPass(capture, 5);
        EXPECT_FALSE(IsWindowVisible(output)) << "shown without a picture";
        EXPECT_TRUE(WaitUntil([&] { return app->SystemCursorsShown(); }))
            << "no picture, and no pointer";

        DuplicationDouble::accepts = true; // its retry succeeds
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(output) != FALSE; }));
        EXPECT_TRUE(WaitForPixel(output, 100, 100, kPicture));
        EXPECT_TRUE(WaitUntil([&] { return !app->SystemCursorsShown(); }));
        app.reset();
        StopAnswering();
    }
}

// A display change while the duplication is refused (the screen locked)
// keeps the window output and the duplication too; the picture comes back
// with the duplication.
TEST_F(AppFramePath, DuplicationRefusedForNowAtADisplayChangeIsKept) {
    ASSERT_NO_FATAL_FAILURE(StartWithDuplication());
    DuplicationDouble& capture = *DuplicationDouble::made;
    Choose(0, 5); // None: the desktop as it is
    ASSERT_TRUE(WaitForPixel(OutputWindow(), 100, 100, kPicture));
    DuplicationDouble::accepts = false;
    DuplicationDouble::refusedForNow = true;
    ChangeDisplay(width, height);
    ASSERT_EQ(DuplicationDouble::made, &capture) << "the duplication was replaced";
    const HWND output = OutputWindow();
    ASSERT_NE(output, nullptr);
    LetLeasesPass(capture, 5);
    EXPECT_FALSE(IsWindowVisible(output)) << "the new window shown without a picture";
    capture.PaintRegion(0x00C08040u);
    DuplicationDouble::accepts = true;
    EXPECT_TRUE(WaitForPixel(output, 20, 20, 0x00C08040u));
}

// A capture refused on the secure desktop or while the session was away may be
// had again once the user is back: the switch and the session change ask it
// to try at once.
TEST_F(AppFramePath, DesktopSwitchAndSessionChangeAskTheCaptureToTryAgain) {
    ASSERT_NO_FATAL_FAILURE(StartWithDuplication());
    DuplicationDouble& capture = *DuplicationDouble::made;
    ASSERT_EQ(capture.retries.load(), 0);

    NotifyWinEvent(EVENT_SYSTEM_DESKTOPSWITCH, GetDesktopWindow(), OBJID_WINDOW, CHILDID_SELF);
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < 500 && capture.retries.load() == 0; ++i) {
        WaitPumping(never, 10);
    }
    CloseHandle(never);
    EXPECT_EQ(capture.retries.load(), 1) << "desktop switch";

    SendMessageW(window, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
    EXPECT_EQ(capture.retries.load(), 2) << "session unlocked";
}

// The window left out of Output Duplication alone is captured by Direct3D 9:
// without Output Duplication there is no output to use.
TEST_F(AppFramePath, WindowLeftOutOfDuplicationOnlyNeedsOutputDuplication) {
    directDraw.accepted.clear();
    previousExclusion = Orvex::DirectX::WindowOutput::SetExclusionSystem(
        {&Windows11, &RefuseAffinity, &AcceptAttribute});
    DuplicationDouble::accepts = false;
    duplication = &MakeDuplicationDouble;
    StartApp(false);
    EXPECT_TRUE(Answered(L"Unable to create overlay interface!"));
    EXPECT_FALSE(Answered(L"Unable to create capture interface!"));
    EXPECT_EQ(OutputWindow(), nullptr);
}

// Cancels the creation of the application's main window on this thread.
LRESULT CALLBACK RefuseMainWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && GlimraDriver::HasClassPrefix(reinterpret_cast<HWND>(wParam),
                                                               L"Orvex_GenericWndClass_Empty_")) {
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool ScreenSaverFlag() {
    BOOL active = FALSE;
    SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    return active != FALSE;
}

TEST_F(AppFramePath, MainWindowThatCannotBeMadeLeavesTheScreenSaverFlagAlone) {
    HHOOK hook = SetWindowsHookExW(WH_CBT, &RefuseMainWindow, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const bool original = ScreenSaverFlag();
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    // Should the window be made after all, its start-up boxes must not hang the test.
    StartAnswering();
    {
        Dededid::App refused(GetModuleHandleW(nullptr));
        UnhookWindowsHookEx(hook);
        EXPECT_EQ(refused.GetHwnd(), nullptr);
        EXPECT_FALSE(refused.StartupOk());
    }
    // Start-up never ran, so it recorded no flag to write back.
    const bool after = ScreenSaverFlag();
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, original ? TRUE : FALSE, nullptr, 0);
    EXPECT_FALSE(after);
}

// Wine keeps the flag per process, so it is read back in this one.
TEST_F(AppFramePath, ScreenSaverFlagIsAsBeforeAfterANormalRun) {
    const bool original = ScreenSaverFlag();
    for (const bool active : {false, true, false}) {
        SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, nullptr, 0);
        StartApp();
        ASSERT_FALSE(NextFlip().empty()) << active;
        app.reset();
        EXPECT_EQ(ScreenSaverFlag(), active);
        StopAnswering();
    }
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, original ? TRUE : FALSE, nullptr, 0);
}

// The order in which start-up reads the pointer image and replaces the
// system cursors: 'c' for a device context made to read a cursor, 'r' for a
// replaced system cursor.
// Only this thread's calls are recorded: start-up runs here, frames on the
// render thread.
std::string startupOrder;
DWORD startupThread = 0;
HDC RecordCursorRead() {
    if (GetCurrentThreadId() == startupThread) {
        startupOrder += 'c';
    }
    return CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
}
BOOL WINAPI RecordCursorReplacement(HCURSOR cursor, DWORD) {
    if (GetCurrentThreadId() == startupThread) {
        startupOrder += 'r';
    }
    DestroyCursor(cursor); // the system keeps its own cursors in this test
    return TRUE;
}

TEST_F(AppFramePath, PointerImageIsReadBeforeTheSystemCursorsAreReplaced) {
    startupOrder.clear();
    startupThread = GetCurrentThreadId();
    const Raster::CursorDcFunction previousRead = Raster::SetCursorDcFunction(&RecordCursorRead);
    const Dededid::CursorReplaceFunction previousReplace =
        Dededid::SetCursorReplaceFunction(&RecordCursorReplacement);
    StartApp();
    Raster::SetCursorDcFunction(previousRead);
    Dededid::SetCursorReplaceFunction(previousReplace);
    // Under Wine SetSystemCursor changes nothing, so only the order can show
    // that the image is the real arrow and not an invisible cursor.
    const std::size_t reads = startupOrder.find_first_not_of('c');
    ASSERT_NE(reads, std::string::npos) << startupOrder;
    EXPECT_GE(reads, 1u) << startupOrder;
    EXPECT_EQ(startupOrder.substr(reads), std::string(13, 'r')) << startupOrder;
}

// A shell that refuses new icons until it is ready; it counts the adds.
bool shellReady = false;
int addsAsked = 0;
int addsTaken = 0;
BOOL WINAPI StandInShell(DWORD message, PNOTIFYICONDATAW) {
    if (message != NIM_ADD) {
        return TRUE;
    }
    ++addsAsked;
    addsTaken += shellReady;
    return shellReady;
}

TEST_F(AppFramePath, ControlWindowCannotBeLostWhileTheTrayIconIsMissing) {
    shellReady = false;
    addsAsked = addsTaken = 0;
    const Dededid::TrayIcon::NotifyFunction original =
        Dededid::TrayIcon::SetNotifyFunction(&StandInShell);
    StartApp();
    EXPECT_EQ(addsAsked, 1);
    // Not ready at start-up: minimised, the window stays on the taskbar.
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsIconic(window));
    ShowWindow(window, SW_RESTORE);

    // The add is tried again a few seconds later.
    shellReady = true;
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const DWORD start = GetTickCount();
    while (addsTaken == 0 && GetTickCount() - start < 15000) {
        AppFrameDoubles::WaitPumping(never, 50);
    }
    ASSERT_EQ(addsTaken, 1);
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_FALSE(IsWindowVisible(window)) << "hidden while the icon can bring it back";

    // The shell restarts and refuses the icon at first: the hidden window
    // comes back minimised on the taskbar.
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    shellReady = false;
    SendMessageW(window, taskbarCreated, 0, 0);
    EXPECT_EQ(addsAsked, 3);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsIconic(window));
    // The next broadcast finds the shell ready.
    shellReady = true;
    SendMessageW(window, taskbarCreated, 0, 0);
    EXPECT_EQ(addsTaken, 2);
    ShowWindow(window, SW_RESTORE);
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_FALSE(IsWindowVisible(window));
    CloseHandle(never);
    app.reset();
    Dededid::TrayIcon::SetNotifyFunction(original);
}

int FlipsSoFar(AppFrameDoubles::RecordingDirectDraw& directDraw) {
    EnterCriticalSection(&directDraw.recording.lock);
    const int flips = directDraw.recording.flips;
    LeaveCriticalSection(&directDraw.recording.lock);
    return flips;
}

// The overlay's rows are 12 bytes longer than 4 bytes a pixel.
std::size_t FlipBytes(int width, int height) {
    return std::size_t(width * 4 + 12) * std::size_t(height);
}

TEST_F(AppFramePath, DisplayChangeRebuildsCaptureAndOutputAtTheNewSize) {
    StartApp();
    std::vector<std::uint8_t> flip = NextFlip();
    EXPECT_EQ(flip.size(), FlipBytes(width, height));
    ChangeDisplay(800, 600);
    flip = NextFlip();
    ASSERT_EQ(flip.size(), FlipBytes(800, 600));
    // The top-left quarter of the new picture, from 399, 299 at the corner.
    EXPECT_EQ(At(flip, 799, 599), 0x12B18Fu);
    EXPECT_EQ(At(flip, 101, 37), 0x012032u);
}

TEST_F(AppFramePath, FailedRebuildPausesFramesUntilItSucceeds) {
    StartApp();
    ASSERT_FALSE(NextFlip().empty());
    d3d.refuseDevice = true;
    ChangeDisplay(800, 600);
    // No frame runs while the capture cannot be made.
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const int flips = FlipsSoFar(directDraw);
    AppFrameDoubles::WaitPumping(never, 1000);
    EXPECT_EQ(FlipsSoFar(directDraw), flips);
    EXPECT_TRUE(app->SystemCursorsShown()) << "no picture, no pointer";
    // A lens switch meanwhile does not let frames through either.
    Choose(0, 5);
    AppFrameDoubles::WaitPumping(never, 300);
    EXPECT_EQ(FlipsSoFar(directDraw), flips);
    CloseHandle(never);
    d3d.refuseDevice = false; // the next try succeeds
    const std::vector<std::uint8_t> flip = NextFlip();
    ASSERT_EQ(flip.size(), FlipBytes(800, 600));
    EXPECT_EQ(At(flip, 799, 599), 0x25731Fu) << "None, from 799, 599";
    EXPECT_TRUE(WaitUntil([&] { return !app->SystemCursorsShown(); }))
        << "the pointers stay with the picture back";
    EXPECT_FALSE(Answered(L"Unable to create capture interface!"));
}

TEST_F(AppFramePath, RebuildThatKeepsFailingEndsTheProgramAsAFailedStartup) {
    StartApp();
    ASSERT_FALSE(NextFlip().empty());
    directDraw.accepted.clear(); // no overlay, and no window output either
    Exclusion(&RefuseAffinity);
    ChangeDisplay(800, 600);
    EXPECT_TRUE(app->SystemCursorsShown()) << "during the retries";
    ASSERT_TRUE(WaitForAnswered(L"Unable to create overlay interface!"));
    EXPECT_TRUE(app->SystemCursorsShown()) << "at the box";
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    AppFrameDoubles::WaitPumping(never, 100);
    CloseHandle(never);
    EXPECT_EQ(AppFrameDoubles::lastQuitCode, 1);
    EXPECT_FALSE(Answered(L"Unable to create capture interface!"));
}

// A shell whose removal of the icon, made during shutdown, comes with a
// display change, as shutdown's own mode changes bring while the window
// still exists: the capture must not be made again then.
HWND shutdownWindow = nullptr;
AppFrameDoubles::PictureDirect3D* shutdownDirect3D = nullptr;
int requestsBeforeRemoval = -1;
int requestsAfterRemoval = -1;
BOOL WINAPI ShellChangingTheDisplayOnRemoval(DWORD message, PNOTIFYICONDATAW) {
    if (message == NIM_DELETE && shutdownWindow != nullptr) {
        requestsBeforeRemoval = shutdownDirect3D->deviceRequests;
        SendMessageW(shutdownWindow, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600));
        requestsAfterRemoval = shutdownDirect3D->deviceRequests;
    }
    return TRUE;
}

TEST_F(AppFramePath, DisplayChangeDuringShutdownIsIgnored) {
    const Dededid::TrayIcon::NotifyFunction original =
        Dededid::TrayIcon::SetNotifyFunction(&ShellChangingTheDisplayOnRemoval);
    StartApp();
    ASSERT_FALSE(NextFlip().empty());
    shutdownWindow = window;
    shutdownDirect3D = &d3d;
    d3d.mode.Width = 800;
    d3d.mode.Height = 600;
    app.reset();
    shutdownWindow = nullptr;
    Dededid::TrayIcon::SetNotifyFunction(original);
    ASSERT_GE(requestsBeforeRemoval, 1) << "the icon was not removed";
    EXPECT_EQ(requestsAfterRemoval, requestsBeforeRemoval);
}

} // namespace
