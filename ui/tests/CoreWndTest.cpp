// Message dispatch of framework windows: what reaches which handler, and
// when; re-creation and the object's life around its window.
#include "WindowTestSupport.h"
#include "ui/SDIWnd.h"
#include "ui/WndClass.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using Orvex::Core::RefPtr;
using Orvex::GUI::Base::CoreWnd;
using Orvex::GUI::Base::SDIWnd;
using Orvex::GUI::Base::WndClass;

namespace {

// Both values lie in the WM_APP range, which Windows leaves to applications, so the system does
// not send them by itself.
constexpr UINT framework_consumes = WM_APP + 1;
constexpr UINT owner_consumes = WM_APP + 2;

// One handler call. OnCreate has no message of its own, so its entries carry 0.
struct Call {
    char handler; // 'F' framework, 'M' OnMessage, 'C' OnCreate, 'D' OnDestroy
    UINT message;
};

// Logs handler calls in the order they happen and consumes one chosen message in each of the two
// message handlers. The answers 11 and 22 differ, so a test can tell whose result reached the
// sender.
class RecordingWnd : public SDIWnd {
public:
    std::vector<Call> calls;
    HWND hwndInOnCreate = nullptr;
    bool windowExistedInOnCreate = false;

    void OnCreate() override {
        calls.push_back({'C', 0});
        hwndInOnCreate = hwnd;
        // Asked inside the callback, because after Create returns the window exists anyway and the
        // answer would prove nothing about the moment of the call.
        windowExistedInOnCreate = IsWindow(hwnd) != 0;
    }
    bool OnFrameworkMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) override {
        calls.push_back({'F', message});
        if (message == framework_consumes) {
            result = 11;
            return true;
        }
        return false;
    }
    bool OnMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) override {
        calls.push_back({'M', message});
        if (message == owner_consumes) {
            result = 22;
            return true;
        }
        return false;
    }
    // Searches at any position. Creating, showing and destroying a window sends many system
    // messages, so fixed indexes would not hold there.
    bool Saw(char handler, UINT message) const {
        return std::any_of(calls.begin(), calls.end(), [&](const Call& c) {
            return c.handler == handler && c.message == message;
        });
    }
};

// The windows are locals of the test bodies, so they are already destroyed when TearDown drops the
// fixture's class reference.
class CoreWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        cls = WndClass::RegisterGeneric(UiTest::TestModule());
        ASSERT_TRUE(cls.IsValid());
    }
    void TearDown() override { cls.Release(); }

    RefPtr<WndClass> cls;
};

TEST_F(CoreWndTest, OnCreateRunsInsideCreationWithTheWindowSet) {
    RecordingWnd window;
    ASSERT_TRUE(window.Create(L"dispatch", 300, 200, cls, nullptr));
    EXPECT_NE(window.hwndInOnCreate, nullptr);
    EXPECT_EQ(window.hwndInOnCreate, window.GetHwnd());
    EXPECT_TRUE(window.windowExistedInOnCreate);
    EXPECT_EQ(window.GetInstance(), UiTest::TestModule());
    // The handle must lead back to the very object that created it, since dispatch depends on this
    // lookup.
    EXPECT_EQ(CoreWnd::FromHandle(window.GetHwnd()), &window);

    // Nothing before WM_CREATE reached the object; OnCreate came first, then
    // both handlers saw WM_CREATE.
    ASSERT_GE(window.calls.size(), 3u);
    EXPECT_EQ(window.calls[0].handler, 'C');
    EXPECT_EQ(window.calls[1].handler, 'F');
    EXPECT_EQ(window.calls[1].message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(window.calls[2].handler, 'M');
    EXPECT_EQ(window.calls[2].message, static_cast<UINT>(WM_CREATE));
    EXPECT_FALSE(window.Saw('F', WM_NCCREATE));
    EXPECT_FALSE(window.Saw('M', WM_NCCREATE));
}

// Consuming does not stop the second handler: with framework_consumes, OnMessage still runs and
// answers false, and the sender must get 11 all the same. Consuming only keeps the default
// handling away.
TEST_F(CoreWndTest, BothHandlersSeeEveryMessageAndEitherConsumes) {
    RecordingWnd window;
    ASSERT_TRUE(window.Create(L"dispatch", 300, 200, cls, nullptr));

    struct Case {
        UINT message;
        LRESULT expected;
    };
    // An unhandled WM_APP message gets DefWindowProcW's answer, 0.
    for (const Case& c :
         {Case{framework_consumes, 11}, Case{owner_consumes, 22}, Case{WM_APP + 3, 0}}) {
        // Creation has already filled the log. Clearing it makes the exact count of two calls
        // meaningful.
        window.calls.clear();
        EXPECT_EQ(SendMessageW(window.GetHwnd(), c.message, 0, 0), c.expected);
        ASSERT_EQ(window.calls.size(), 2u);
        EXPECT_EQ(window.calls[0].handler, 'F');
        EXPECT_EQ(window.calls[1].handler, 'M');
    }

    // An unconsumed message gets the default handling.
    EXPECT_TRUE(SendMessageW(window.GetHwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"new")));
    wchar_t title[16] = {};
    GetWindowTextW(window.GetHwnd(), title, 16);
    EXPECT_STREQ(title, L"new");
}

TEST_F(CoreWndTest, WindowDestroyedElsewhereGivesTheObjectBack) {
    RecordingWnd window;
    ASSERT_TRUE(window.Create(L"dispatch", 300, 200, cls, nullptr));
    HWND handle = window.GetHwnd();
    DestroyWindow(handle);
    EXPECT_TRUE(window.Saw('M', WM_DESTROY));
    // WM_NCDESTROY is the last message a window gets. Seeing it here means the object stays
    // attached until then and gives up its handle only afterwards.
    EXPECT_TRUE(window.Saw('M', WM_NCDESTROY));
    EXPECT_EQ(window.GetHwnd(), nullptr);
    EXPECT_EQ(CoreWnd::FromHandle(handle), nullptr);
    window.Show(SW_SHOW); // no window: nothing happens
    window.Enable(false);
}

TEST_F(CoreWndTest, CreateAgainReplacesTheWindowAndKeepsOneClassReference) {
    RecordingWnd window;
    ASSERT_TRUE(window.Create(L"first", 300, 200, cls, nullptr));
    HWND first = window.GetHwnd();
    // This overload takes no size and makes a sizable window, while the one with a width and
    // height makes a fixed one. The first window's class reference must be returned on the way, or
    // the count below would be 3.
    ASSERT_TRUE(window.Create(L"second", cls, nullptr));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_NE(window.GetHwnd(), nullptr);
    EXPECT_EQ(cls.UseCount(), 2); // ours and the window's
    // The sizable form has the overlapped frame; the fixed one had none to size.
    const LONG style = GetWindowLongW(window.GetHwnd(), GWL_STYLE);
    // WS_OVERLAPPEDWINDOW combines several bits, so the masked value is compared with the whole
    // constant. A plain truth test would pass with just one of them set.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    EXPECT_TRUE(GetWindowLongW(window.GetHwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
}

TEST_F(CoreWndTest, FixedSizeWindowHasTheGivenOuterSizeAndNoSizingFrame) {
    RecordingWnd window;
    ASSERT_TRUE(window.Create(L"fixed", 500, 150, cls, nullptr));
    RECT outer = {};
    GetWindowRect(window.GetHwnd(), &outer);
    EXPECT_EQ(outer.right - outer.left, 500);
    EXPECT_EQ(outer.bottom - outer.top, 150);
    const LONG style = GetWindowLongW(window.GetHwnd(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);

    int width = 0;
    int height = 0;
    window.GetSize(width, height, false);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 150);
    // True asks for the client size, the area inside the frame, and false above for the outer
    // size.
    window.GetSize(width, height, true);
    RECT client = {};
    GetClientRect(window.GetHwnd(), &client);
    EXPECT_EQ(width, client.right);
    EXPECT_EQ(height, client.bottom);

    // A client size of 300 x 100 gives the outer size that frames it.
    window.SetSize(300, 100, false);
    GetClientRect(window.GetHwnd(), &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 100);
    window.SetSize(420, 160, true);
    GetWindowRect(window.GetHwnd(), &outer);
    EXPECT_EQ(outer.right - outer.left, 420);
    EXPECT_EQ(outer.bottom - outer.top, 160);
}

TEST_F(CoreWndTest, ShowingHandlesWhatIsQueuedHidingDoesNot) {
    RecordingWnd window;
    ASSERT_TRUE(window.Create(L"show", 300, 200, cls, nullptr));
    // Drops the messages of the creation, so what follows comes from this test's own steps.
    window.calls.clear();
    // Posted and not sent, so it waits in the queue. Hiding must leave it there, and the later
    // SW_SHOW must dispatch it before returning, because the test runs no message loop of its own.
    PostMessageW(window.GetHwnd(), WM_APP + 4, 0, 0);
    window.Show(SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(window.GetHwnd()));
    EXPECT_FALSE(window.Saw('M', WM_APP + 4));
    window.Show(SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window.GetHwnd()));
    EXPECT_TRUE(window.Saw('M', WM_APP + 4));

    window.Enable(false);
    EXPECT_FALSE(IsWindowEnabled(window.GetHwnd()));
    window.Enable(true);
    EXPECT_TRUE(IsWindowEnabled(window.GetHwnd()));
}

TEST_F(CoreWndTest, CreateWithoutAClassFails) {
    RecordingWnd window;
    EXPECT_FALSE(window.Create(L"none", 300, 200, RefPtr<WndClass>(), nullptr));
    EXPECT_EQ(window.GetHwnd(), nullptr);
    // An empty log shows that the missing class is noticed before any window exists, so OnCreate
    // never ran.
    EXPECT_TRUE(window.calls.empty());
}

} // namespace
