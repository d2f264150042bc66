// The window output stays above windows shown after it: real windows of this
// process, the output made through the exclusion entries (the system refuses
// both exclusions under Wine). Wine raises none of the window events itself
// (neither when a window is shown, nor reordered, nor activated, nor for menus
// or tooltips), so each test window announces itself with NotifyWinEvent, as
// Windows' own window manager does.
#include "directx/OnTopKeeper.h"
#include "directx/WindowOutput.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {

using Orvex::DirectX::ExclusionSystem;
using Orvex::DirectX::OnTopKeeper;
using Orvex::DirectX::WindowOutput;

DWORD Build() {
    return 19041;
}

BOOL WINAPI AcceptAffinity(HWND, DWORD) {
    return TRUE;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Whether upper comes before lower in the z-order.
bool Above(HWND upper, HWND lower) {
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
        if (w == upper) {
            return true;
        }
    }
    return false;
}

// Answers messages for up to the given time, or until done() holds.
template <typename Done> bool PumpUntil(DWORD milliseconds, Done done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= milliseconds) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpMessages();
    }
    return true;
}

void Announce(DWORD event, HWND window) {
    NotifyWinEvent(event, window, OBJID_WINDOW, CHILDID_SELF);
}

constexpr wchar_t kTestClass[] = L"OnTopKeeperTests_Window";

LRESULT CALLBACK TestProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A window of the test, destroyed with the object.
struct TestWindow {
    HWND window = nullptr;
    TestWindow(DWORD exStyle, int x, int y) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &TestProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kTestClass;
        RegisterClassW(&windowClass);
        window = CreateWindowExW(exStyle, kTestClass, L"on top test", WS_POPUP, x, y, 200, 150,
                                 nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~TestWindow() { DestroyWindow(window); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
};

class OnTopKeeperTest : public testing::Test {
protected:
    void SetUp() override {
        previous = WindowOutput::SetExclusionSystem({&Build, &AcceptAffinity, nullptr});
        ASSERT_TRUE(output.Create());
        ASSERT_NE(output.Keeper(), nullptr);
        ASSERT_TRUE(output.Keeper()->Watching());
        ASSERT_TRUE(output.Show());
        ASSERT_TRUE(output.Present(nullptr)); // the window appears with a picture
        PumpMessages();
        ASSERT_TRUE(OnTopKeeper::OnTop(output.Window()));
    }
    void TearDown() override {
        WindowOutput::SetExclusionSystem(previous);
        PumpMessages();
    }

    // Shows a topmost window after the output, which puts it above the output.
    HWND ShowTopmost(TestWindow& window) {
        ShowWindow(window.window, SW_SHOWNOACTIVATE);
        EXPECT_TRUE(Above(window.window, output.Window()));
        return window.window;
    }

    ExclusionSystem previous;
    WindowOutput output;
};

TEST_F(OnTopKeeperTest, ATopmostWindowShownLaterEndsUpBelowTheOutput) {
    TestWindow topmost(WS_EX_TOPMOST | WS_EX_NOACTIVATE, 40, 40);
    Announce(EVENT_OBJECT_SHOW, ShowTopmost(topmost));
    EXPECT_TRUE(PumpUntil(2000, [&] { return Above(output.Window(), topmost.window); }));
    EXPECT_TRUE(OnTopKeeper::OnTop(output.Window()));
    EXPECT_EQ(output.Keeper()->Raises(), 1u);
}

TEST_F(OnTopKeeperTest, ATopmostWindowReorderedOrBroughtToTheForegroundEndsUpBelowTheOutput) {
    TestWindow topmost(WS_EX_TOPMOST, 40, 40);
    for (const DWORD event : {DWORD(EVENT_OBJECT_REORDER), DWORD(EVENT_SYSTEM_FOREGROUND)}) {
        SCOPED_TRACE(event);
        // Placed above the output again, as its program would.
        SetWindowPos(topmost.window, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        ASSERT_TRUE(Above(topmost.window, output.Window()));
        Sleep(20); // a frame after the last raise
        Announce(event, topmost.window);
        EXPECT_TRUE(PumpUntil(2000, [&] { return Above(output.Window(), topmost.window); }));
    }
}

TEST_F(OnTopKeeperTest, ATooltipShownLaterEndsUpBelowTheOutput) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    TestWindow owner(0, 300, 300);
    ShowWindow(owner.window, SW_SHOWNOACTIVATE);
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, owner.window,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(tip, nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = owner.window;
    tool.uId = 1;
    tool.lpszText = const_cast<wchar_t*>(L"a tooltip");
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(320, 320));
    SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    PumpMessages();
    ASSERT_TRUE(IsWindowVisible(tip));
    ASSERT_TRUE(Above(tip, output.Window()));
    Announce(EVENT_OBJECT_SHOW, tip);
    EXPECT_TRUE(PumpUntil(2000, [&] { return Above(output.Window(), tip); }));
    DestroyWindow(tip);
}

// The popup menu runs its own message loop inside TrackPopupMenu: a timer of
// its owner finds the menu's window, announces it and watches the z-order.
struct MenuWatch {
    static inline HWND output = nullptr;
    static inline HWND menu = nullptr;
    static inline bool menuAboveAtFirst = false;
    static inline bool outputAboveLater = false;
    static inline int ticks = 0;
};

LRESULT CALLBACK TestProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == 1) {
        ++MenuWatch::ticks;
        if (MenuWatch::menu == nullptr) {
            MenuWatch::menu = FindWindowW(L"#32768", nullptr);
            if (MenuWatch::menu != nullptr && IsWindowVisible(MenuWatch::menu)) {
                MenuWatch::menuAboveAtFirst = Above(MenuWatch::menu, MenuWatch::output);
                Announce(EVENT_OBJECT_SHOW, MenuWatch::menu);
            } else {
                MenuWatch::menu = nullptr;
            }
        } else if (Above(MenuWatch::output, MenuWatch::menu)) {
            MenuWatch::outputAboveLater = true;
        }
        if (MenuWatch::outputAboveLater || MenuWatch::ticks > 100) {
            KillTimer(window, 1);
            EndMenu();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(OnTopKeeperTest, APopupMenuShownLaterEndsUpBelowTheOutput) {
    TestWindow owner(0, 300, 300);
    ShowWindow(owner.window, SW_SHOW);
    SetForegroundWindow(owner.window);
    HMENU menu = CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    AppendMenuW(menu, MF_STRING, 1, L"First");
    AppendMenuW(menu, MF_STRING, 2, L"Second");
    MenuWatch::output = output.Window();
    SetTimer(owner.window, 1, 20, nullptr);
    TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 320, 320, 0, owner.window, nullptr);
    KillTimer(owner.window, 1);
    DestroyMenu(menu);
    ASSERT_NE(MenuWatch::menu, nullptr) << "no menu window was seen";
    EXPECT_TRUE(MenuWatch::menuAboveAtFirst);
    EXPECT_TRUE(MenuWatch::outputAboveLater);
}

TEST_F(OnTopKeeperTest, EventsAboutTheOutputItselfOrAChildWindowRaiseNothing) {
    TestWindow topmost(WS_EX_TOPMOST | WS_EX_NOACTIVATE, 40, 40);
    ShowTopmost(topmost);
    Announce(EVENT_OBJECT_SHOW, output.Window());
    Announce(EVENT_OBJECT_REORDER, output.Window());
    Announce(EVENT_SYSTEM_FOREGROUND, output.Window());
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                 topmost.window, nullptr, GetModuleHandleW(nullptr), nullptr);
    Announce(EVENT_OBJECT_SHOW, child);
    NotifyWinEvent(EVENT_OBJECT_SHOW, topmost.window, OBJID_CLIENT, CHILDID_SELF);
    PumpUntil(300, [] { return false; });
    EXPECT_EQ(output.Keeper()->Raises(), 0u);
    EXPECT_TRUE(Above(topmost.window, output.Window()));
}

TEST_F(OnTopKeeperTest, AWindowThatInsistsOnTheTopMakesNoLoop) {
    // A rival raises itself whenever it is covered, as fast as it can, for
    // a second and a half. Without a limit the output would be raised about
    // once per frame (some 90 times); the limit allows 8 a second, and then a
    // pause of a second.
    TestWindow rival(WS_EX_TOPMOST | WS_EX_NOACTIVATE, 40, 40);
    Announce(EVENT_OBJECT_SHOW, ShowTopmost(rival));
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 1500) {
        if (!Above(rival.window, output.Window())) {
            SetWindowPos(rival.window, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            Announce(EVENT_OBJECT_REORDER, rival.window);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        PumpMessages();
    }
    EXPECT_GE(output.Keeper()->Raises(), 8u);
    EXPECT_LE(output.Keeper()->Raises(), 16u);
}

TEST_F(OnTopKeeperTest, AnOutputMadeAnewIsKeptOnTopToo) {
    // As after a display change: the old window and its keeper go, the new
    // ones must still hear the events.
    ASSERT_TRUE(output.Create());
    ASSERT_TRUE(output.Show());
    ASSERT_TRUE(output.Present(nullptr));
    PumpMessages();
    TestWindow topmost(WS_EX_TOPMOST | WS_EX_NOACTIVATE, 40, 40);
    Announce(EVENT_OBJECT_SHOW, ShowTopmost(topmost));
    EXPECT_TRUE(PumpUntil(2000, [&] { return Above(output.Window(), topmost.window); }));
}

} // namespace
