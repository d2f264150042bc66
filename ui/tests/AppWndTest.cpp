// The application-window part on a real main window: closing with and
// without questions, drive removal, minimum size, command routing, centring.
#include "WindowTestSupport.h"
#include "ui/MessageLoop.h"
#include "ui/SDIAppWnd.h"
#include "ui/Static.h"
#include "ui/WndClass.h"

#include <dbt.h>
#include <direct.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

using Orvex::Core::RefPtr;
using Orvex::GUI::SDIAppWnd;
using Orvex::GUI::Base::WndClass;
using UiTest::MessageBoxAnswerer;
using UiTest::TakeQuit;

namespace {

// A main window whose protected settings the tests can change and whose hooks record their calls.
// The settings themselves are inherited; Configure and SetMinimum only write to them.
class TestApp : public SDIAppWnd {
public:
    // The tests fill this by position, so the order of the fields matters: {true, false, true,
    // false, nullptr} quits on close, asks nothing before quitting, would ask before closing just
    // the window, ignores drive removal and has no caption.
    struct Options {
        bool closeQuits = true;
        bool confirmQuit = true;
        bool confirmCloseWindow = false;
        bool closeOnDriveRemoval = false;
        const wchar_t* caption = nullptr;
    };
    void Configure(const Options& o) {
        closeQuits = o.closeQuits;
        confirmQuit = o.confirmQuit;
        confirmCloseWindow = o.confirmCloseWindow;
        closeOnDriveRemoval = o.closeOnDriveRemoval;
        caption = o.caption;
    }
    // Sets the flag together with both sizes, because the sizes have no effect on dragging until
    // the minimum is enabled.
    void SetMinimum(int width, int height) {
        minSizeEnabled = true;
        minWidth = width;
        minHeight = height;
    }
    bool ConfirmQuit() const { return confirmQuit; }

    int destroys = 0;
    std::vector<std::string> routed;
    // What OnAccelerator answers. True ends the routing there; false lets a command in the menu
    // range go on to OnMenuCommand.
    bool acceleratorAnswer = false;

    void OnDestroy() override { ++destroys; }
    bool OnAccelerator(WPARAM wParam) override {
        routed.push_back("accelerator " + std::to_string(LOWORD(wParam)));
        return acceleratorAnswer;
    }
    // The recorded text ends in the source of the command, so a menu choice and an accelerator
    // with the same id can be told apart, as in "menu 2000 menu" and "menu 2000 accelerator".
    bool OnMenuCommand(WPARAM wParam, bool fromAccelerator, LRESULT&) override {
        routed.push_back("menu " + std::to_string(LOWORD(wParam)) +
                         (fromAccelerator ? " accelerator" : " menu"));
        return true;
    }
    bool OnMenuItemByPosition(HMENU, UINT index, LRESULT&) override {
        routed.push_back("position " + std::to_string(index));
        return true;
    }
};

// Gives each test its own registered class and a visible window of 500 by 150 pixels; the centring
// test relies on these numbers.
class AppWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        cls = WndClass::RegisterGeneric(UiTest::TestModule());
        ASSERT_TRUE(cls.IsValid());
        ASSERT_TRUE(app.Create(L"Glimra", 500, 150, cls, nullptr));
        // Made at (CW_USEDEFAULT, 0), which the system reads as SW_HIDE.
        app.Show(SW_SHOW);
        // A quit request belongs to the thread and not to a window, so one left over from earlier
        // must not be counted as the result of this test.
        TakeQuit();
    }
    void TearDown() override {
        TakeQuit();
        // Gives up the fixture's own reference. The window holds another one, so the class can
        // outlast this line until the window is done with it.
        cls.Release();
    }

    // Sent rather than posted, so the window has handled the close, including any question box, by
    // the time this returns.
    void Close() { SendMessageW(app.GetHwnd(), WM_CLOSE, 0, 0); }

    RefPtr<WndClass> cls;
    TestApp app;
};

// One way of closing: the settings, the button pressed if a box appears, and what must follow.
// Quitting and destroying are separate results, since an application that quits leaves its window
// standing.
struct CloseCase {
    const char* name;
    TestApp::Options options;
    int answer;
    const wchar_t* question; // null: no question box
    const wchar_t* title;
    bool quits;
    bool destroyed;
};

class CloseTest : public AppWndTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, AsksAndThenQuitsDestroysOrKeepsTheWindow) {
    const CloseCase& c = GetParam();
    app.Configure(c.options);
    // Must exist before Close, because a message box is modal and would hold up the sending call
    // until somebody answers it.
    MessageBoxAnswerer answerer(c.answer);
    Close();

    if (c.question) {
        // Has to be an ASSERT: the lines below read the first box, which does not exist if no
        // question was asked.
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        EXPECT_EQ(answerer.Boxes()[0].text, c.question);
        EXPECT_EQ(answerer.Boxes()[0].title, c.title);
        EXPECT_TRUE(answerer.Boxes()[0].questionIcon);
        EXPECT_TRUE(answerer.Boxes()[0].yesNoButtons);
    } else {
        EXPECT_TRUE(answerer.Boxes().empty());
    }
    // Starts at -1 so that the exit code 0 expected below can only have come from the quit
    // request.
    int code = -1;
    EXPECT_EQ(TakeQuit(&code), c.quits);
    if (c.quits) {
        EXPECT_EQ(code, 0);
    }
    // A destroyed window shows in two ways, a null handle and exactly one OnDestroy call; a window
    // that was kept must show neither.
    EXPECT_EQ(app.GetHwnd() == nullptr, c.destroyed);
    EXPECT_EQ(app.destroys, c.destroyed ? 1 : 0);
}

const wchar_t* const quitQuestion = L"Really close this application?";
const wchar_t* const closeQuestion = L"Really close this window?";

// Each close mode uses its own confirmation setting. QuitUnasked has confirmCloseWindow on and
// still asks nothing, and WindowUnasked does the same with confirmQuit. The box title is the
// caption in the quit cases, while the window cases, which have no caption, expect "Query". The
// unasked cases hold IDNO, so a box appearing by mistake would also be answered with a refusal.
INSTANTIATE_TEST_SUITE_P(Closing, CloseTest,
                         ::testing::Values(CloseCase{"QuitYes",
                                                     {true, true, false, false, L"Glimra"},
                                                     IDYES,
                                                     quitQuestion,
                                                     L"Glimra",
                                                     true,
                                                     false},
                                           CloseCase{"QuitNo",
                                                     {true, true, false, false, L"Glimra"},
                                                     IDNO,
                                                     quitQuestion,
                                                     L"Glimra",
                                                     false,
                                                     false},
                                           CloseCase{"QuitUnasked",
                                                     {true, false, true, false, nullptr},
                                                     IDNO,
                                                     nullptr,
                                                     nullptr,
                                                     true,
                                                     false},
                                           CloseCase{"WindowYes",
                                                     {false, true, true, false, nullptr},
                                                     IDYES,
                                                     closeQuestion,
                                                     L"Query",
                                                     false,
                                                     true},
                                           CloseCase{"WindowNo",
                                                     {false, true, true, false, nullptr},
                                                     IDNO,
                                                     closeQuestion,
                                                     L"Query",
                                                     false,
                                                     false},
                                           CloseCase{"WindowUnasked",
                                                     {false, true, false, false, nullptr},
                                                     IDNO,
                                                     nullptr,
                                                     nullptr,
                                                     false,
                                                     true}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             // The name becomes part of the test's name, so it must be unique
                             // within the suite and hold no spaces.
                             return std::string(info.param.name);
                         });

// Sends a volume removal with the given unit mask, then dispatches a posted close.
bool RemoveVolume(TestApp& app, DWORD unitMask, WPARAM event) {
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = unitMask;
    SendMessageW(app.GetHwnd(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume));
    MSG msg;
    // The filter takes nothing but WM_CLOSE for this window, so other waiting messages stay in the
    // queue and cannot be mistaken for the answer.
    if (!PeekMessageW(&msg, app.GetHwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
        return false;
    }
    DispatchMessageW(&msg);
    return true;
}

TEST_F(AppWndTest, RemovalOfTheCurrentDrivesVolumeQuitsWithoutAQuestion) {
    const int drive = _getdrive();
    ASSERT_GE(drive, 1);
    // _getdrive counts from 1 for A:, while the unit mask has A: in bit 0. For C: it returns 3,
    // which gives bit 2 and the mask 4.
    const DWORD current = 1UL << ((drive - 1) % 32);
    // Both confirmations are on, so the missing question must come from the drive removal and not
    // from the settings.
    app.Configure({true, true, true, true, L"Glimra"});
    MessageBoxAnswerer answerer(IDNO);

    // Another volume, or a removal that is only queried, changes nothing.
    EXPECT_FALSE(RemoveVolume(app, ~current, DBT_DEVICEREMOVECOMPLETE));
    EXPECT_FALSE(RemoveVolume(app, current, DBT_DEVICEQUERYREMOVE));
    // The ignored notices must also leave the confirmation on, or the next ordinary close would
    // quit without asking.
    EXPECT_TRUE(app.ConfirmQuit());

    for (WPARAM event : {WPARAM{DBT_DEVICEREMOVEPENDING}, WPARAM{DBT_DEVICEREMOVECOMPLETE}}) {
        // Needed on each pass, because a removal that counts turns confirmQuit off; without it the
        // second event would start with the question already disabled.
        app.Configure({true, true, true, true, L"Glimra"});
        EXPECT_TRUE(RemoveVolume(app, current, event));
        EXPECT_FALSE(app.ConfirmQuit());
        EXPECT_TRUE(TakeQuit());
    }
    EXPECT_TRUE(answerer.Boxes().empty());
    EXPECT_NE(app.GetHwnd(), nullptr);
}

TEST_F(AppWndTest, DriveRemovalIsIgnoredUnlessAskedFor) {
    // This is the current drive's own mask, so the notice is ignored because of the setting and
    // not because of the drive.
    const DWORD current = 1UL << ((_getdrive() - 1) % 32);
    app.Configure({true, true, false, false, L"Glimra"});
    EXPECT_FALSE(RemoveVolume(app, current, DBT_DEVICEREMOVECOMPLETE));
}

// The side or corner being dragged, the rectangle the user has dragged out, and the rectangle the
// window must turn it into.
struct SizingCase {
    WPARAM edge;
    RECT dragged;
    RECT expected;
};

// The dragged side gives way and the opposite one stays put. With a minimum of 200 by 100, the
// first case is 150 by 50 at the top left, so left becomes 500 - 200 = 300 and top becomes 350 -
// 100 = 250. For the bottom left, left becomes 150 - 200 = -50 and bottom 100 + 100 = 200, so
// negative coordinates are allowed. The last case is large enough and stays as it is.
TEST_F(AppWndTest, SizingKeepsTheMinimumSizeOnTheDraggedSide) {
    app.SetMinimum(200, 100);
    const SizingCase cases[] = {
        {WMSZ_TOPLEFT, {350, 300, 500, 350}, {300, 250, 500, 350}},
        {WMSZ_RIGHT, {100, 100, 250, 300}, {100, 100, 300, 300}},
        {WMSZ_BOTTOMLEFT, {100, 100, 150, 150}, {-50, 100, 150, 200}},
        {WMSZ_BOTTOMRIGHT, {0, 0, 150, 50}, {0, 0, 200, 100}},
        {WMSZ_TOP, {0, 0, 250, 50}, {0, -50, 250, 50}},
        {WMSZ_LEFT, {0, 0, 400, 400}, {0, 0, 400, 400}},
    };
    for (const SizingCase& c : cases) {
        RECT rect = c.dragged;
        // The window corrects the rectangle in place through the pointer, so a fresh copy is
        // passed for each case.
        SendMessageW(app.GetHwnd(), WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&rect));
        EXPECT_EQ(rect.left, c.expected.left) << "edge " << c.edge;
        EXPECT_EQ(rect.top, c.expected.top) << "edge " << c.edge;
        EXPECT_EQ(rect.right, c.expected.right) << "edge " << c.edge;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << "edge " << c.edge;
    }
}

TEST_F(AppWndTest, SizingIsLeftAloneWithoutAMinimum) {
    RECT rect = {0, 0, 10, 10};
    SendMessageW(app.GetHwnd(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(rect.right, 10);
    EXPECT_EQ(rect.bottom, 10);
}

// Menu ids from 1024 to 32767 reach OnMenuCommand; the cases sit on both sides of each limit. An
// accelerator goes to OnAccelerator first whatever its range, as id 100 shows, and then to the
// menu handler if it was not taken and its id is in range.
TEST_F(AppWndTest, MenuAndAcceleratorCommandsReachTheirHandlers) {
    struct Case {
        WORD id;
        WORD source; // 0 menu, 1 accelerator
        bool acceleratorAnswer;
        std::vector<std::string> routed;
    };
    const Case cases[] = {
        {1023, 0, false, {}},
        {1024, 0, false, {"menu 1024 menu"}},
        {32767, 0, false, {"menu 32767 menu"}},
        {32768, 0, false, {}},
        {2000, 1, false, {"accelerator 2000", "menu 2000 accelerator"}},
        {2000, 1, true, {"accelerator 2000"}},
        {100, 1, false, {"accelerator 100"}},
    };
    for (const Case& c : cases) {
        app.routed.clear();
        app.acceleratorAnswer = c.acceleratorAnswer;
        // The id is in the low word and the source in the high word; the zero last argument means
        // that no control sent the command.
        SendMessageW(app.GetHwnd(), WM_COMMAND, MAKEWPARAM(c.id, c.source), 0);
        EXPECT_EQ(app.routed, c.routed) << "id " << c.id << " source " << c.source;
    }
    app.routed.clear();
    HMENU menu = CreatePopupMenu();
    // This message carries the item's position and the menu's handle instead of a command id, so
    // the 1024 limit does not apply to position 3.
    SendMessageW(app.GetHwnd(), WM_MENUCOMMAND, 3, reinterpret_cast<LPARAM>(menu));
    DestroyMenu(menu);
    EXPECT_EQ(app.routed, (std::vector<std::string>{"position 3"}));
}

TEST_F(AppWndTest, CentreOnScreenRoundsTowardZero) {
    const int areaWidth = GetSystemMetrics(SM_CXFULLSCREEN);
    const int areaHeight = GetSystemMetrics(SM_CYFULLSCREEN);
    auto placeOf = [&] {
        RECT rect = {};
        GetWindowRect(app.GetHwnd(), &rect);
        return rect;
    };

    app.CentreOnScreen();
    RECT rect = placeOf();
    EXPECT_EQ(rect.left, (areaWidth - 500) / 2);
    EXPECT_EQ(rect.top, (areaHeight - 150) / 2);

    // Wider than the area by an odd number of pixels: the halved negative
    // offset is rounded toward zero.
    ASSERT_TRUE(app.Create(L"Glimra", areaWidth + 3, 151, cls, nullptr));
    rect = placeOf();
    // The width is measured instead of assumed, since the system may limit how large a window
    // gets; the oddness check below depends on the real value.
    const int width = rect.right - rect.left;
    ASSERT_LT(areaWidth - width, 0);
    app.CentreOnScreen();
    rect = placeOf();
    EXPECT_EQ(rect.left, (areaWidth - width) / 2);
    EXPECT_EQ(rect.top, (areaHeight - 151) / 2);
    if ((areaWidth - width) % 2 != 0) {
        // Tells the two roundings apart: an offset of -3 halves to -1, and -1 * 2 equals -3 + 1,
        // while rounding down would give -2.
        EXPECT_EQ(rect.left * 2, areaWidth - width + 1);
    }
}

TEST_F(AppWndTest, StatusBarIsMadeOnRequestAndReservesItsHeight) {
    int width = 0;
    int height = 0;
    // Measured before the status bar exists, as the full height to compare the reduced one with.
    app.GetSize(width, height, false);
    RefPtr<Orvex::GUI::Control::StatusBar> bar = app.AcquireStatusBar();
    ASSERT_TRUE(bar.IsValid());
    EXPECT_TRUE(IsWindowVisible(bar->GetHwnd()));
    EXPECT_EQ(app.AcquireStatusBar(), bar); // made once
    // Starts at -1 because 0 is the expected width, which an untouched variable could otherwise
    // match by chance.
    int reservedWidth = -1;
    int reservedHeight = -1;
    app.GetReservedSize(reservedWidth, reservedHeight);
    EXPECT_EQ(reservedWidth, 0);
    EXPECT_EQ(reservedHeight, bar->GetHeight());
    EXPECT_GT(reservedHeight, 0);
    int reducedWidth = 0;
    int reducedHeight = 0;
    app.GetSize(reducedWidth, reducedHeight, false);
    EXPECT_EQ(reducedWidth, width);
    EXPECT_EQ(reducedHeight, height - reservedHeight);

    auto menu = app.AcquireMenu();
    ASSERT_TRUE(menu.IsValid());
    // The main window needs a menu bar; a popup menu could not be attached to it as one.
    EXPECT_FALSE(menu->IsPopup());
    EXPECT_EQ(GetMenu(app.GetHwnd()), menu->GetHandle());
}

// A label that counts the colour-change notices it receives.
class ColourProbe : public Orvex::GUI::Control::Static {
public:
    int colourChanges = 0;
    // Answers false for each message, so counting a notice does not claim it as handled.
    bool OnMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT&) override {
        if (message == WM_SYSCOLORCHANGE) {
            ++colourChanges;
        }
        return false;
    }
};

TEST_F(AppWndTest, SizeColourAndShowMessagesAreHandedOnToTheParts) {
    RefPtr<Orvex::GUI::Control::StatusBar> bar = app.AcquireStatusBar();
    ASSERT_TRUE(bar.IsValid());
    const int16_t rules[] = {50, 0};
    ASSERT_TRUE(bar->SetParts(rules, 2));

    // WM_SIZE of the main window is posted on to the status bar.
    SendMessageW(app.GetHwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 100));
    // The window posts the size on instead of sending it, so the edges change only once the queue
    // has been worked through.
    Orvex::Core::Thread::DrainMessages();
    EXPECT_EQ(bar->GetPartEdges()[0], 150);
    EXPECT_EQ(bar->GetPartEdges()[1], 300);

    // A colour change is posted to every child.
    ColourProbe label;
    RECT place = {0, 0, 100, 20};
    ASSERT_TRUE(label.Create(&app, &place, L"probe"));
    SendMessageW(app.GetHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    Orvex::Core::Thread::DrainMessages();
    EXPECT_EQ(label.colourChanges, 1);

    // Showing the window attaches the menu again.
    auto menu = app.AcquireMenu();
    SetMenu(app.GetHwnd(), nullptr);
    // The window is already visible, so it must be hidden first for the next call to be a real
    // showing.
    ShowWindow(app.GetHwnd(), SW_HIDE);
    ShowWindow(app.GetHwnd(), SW_SHOW);
    EXPECT_EQ(GetMenu(app.GetHwnd()), menu->GetHandle());

    // A raw size grows by the room the status bar takes.
    int reservedWidth = 0;
    int reservedHeight = 0;
    app.GetReservedSize(reservedWidth, reservedHeight);
    app.SetSize(400, 200, true);
    RECT outer = {};
    GetWindowRect(app.GetHwnd(), &outer);
    EXPECT_EQ(outer.right - outer.left, 400);
    // The height asked for leaves out the status bar: the outer height is 200 plus the bar's,
    // while the width stays 400 because the bar reserves none.
    EXPECT_EQ(outer.bottom - outer.top, 200 + reservedHeight);
}

// Called by the system for each font found; the last argument carries the caller's vector. A
// nonzero result continues the enumeration, and 0 would end it.
int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list) {
    reinterpret_cast<std::vector<std::wstring>*>(list)->push_back(font->lfFaceName);
    return 1;
}

// The system draws the caption buttons (close, minimise, maximise) with the
// glyphs of its Marlett face; a system without it shows them as letters.
TEST(CaptionButtons, SystemListsTheMarlettFaceTheyAreDrawnWith) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    LOGFONTW wanted = {};
    // With this character set the search is by face name alone, so fonts of any character set are
    // listed.
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcscpy(wanted.lfFaceName, L"Marlett");
    std::vector<std::wstring> faces;
    EnumFontFamiliesExW(screen, &wanted, CollectFace, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, screen);
    // Must stop the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(faces.empty()) << "no font face named Marlett";
    EXPECT_EQ(faces.front(), L"Marlett");
}

} // namespace
