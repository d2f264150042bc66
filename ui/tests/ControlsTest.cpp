// Controls on a real parent window: take-over and give-back, notification
// events, colours, alignment, items, status bar parts.
#include "WindowTestSupport.h"
#include "ui/CommonCtrlInit.h"
#include "ui/DropList.h"
#include "ui/SDIAppWnd.h"
#include "ui/Static.h"
#include "ui/StatusBar.h"
#include "ui/WndClass.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

using Orvex::Core::RefPtr;
using Orvex::GUI::SDIAppWnd;
using Orvex::GUI::Base::CoreWnd;
using Orvex::GUI::Base::CtrlWnd;
using Orvex::GUI::Base::WndClass;
using Orvex::GUI::Control::CommonCtrlInit;
using Orvex::GUI::Control::DropList;
using Orvex::GUI::Control::Static;
using Orvex::GUI::Control::StatusBar;

namespace {

// The parent: records what reaches OnControlCommand.
class HostWnd : public SDIAppWnd {
public:
    // The arguments of one OnControlCommand call, copied so that a test can check them after the
    // sending call has returned.
    struct Command {
        HWND control;
        UINT code;
        WPARAM value;
    };
    std::vector<Command> commands;
    // Borrowed, and null except while the ordering test runs. That vector is a local of the test,
    // so the pointer has to be null again before the test ends.
    std::vector<std::string>* order = nullptr;

    // Answers false and leaves the result alone, so the host observes each notification without
    // claiming it.
    bool OnControlCommand(HWND control, UINT code, WPARAM value, LRESULT&) override {
        commands.push_back({control, code, value});
        if (order) {
            order->push_back("parent");
        }
        return false;
    }
};

// A drop list that records its events and can consume messages.
class ProbeList : public DropList {
public:
    // Filled in call order. Tests clear it before each notification, because they compare the
    // whole vector and not just its last entry.
    std::vector<std::string> events;
    // Zero switches the interception off, so the string then reaches the combo box. CB_ERR (-1)
    // and CB_ERRSPACE (-2) are both non-zero and can therefore be injected.
    LRESULT addStringAnswer = 0; // non-zero: CB_ADDSTRING is answered with it

    void OnChange() override { events.push_back("change"); }
    void OnFocusGain() override { events.push_back("gain"); }
    void OnFocusLoss() override { events.push_back("loss"); }
    // Records "list" before handing over to DropList::OnCommand, which raises the change, gain and
    // loss events. That order is why "list" stands first in the expected vectors. A notification
    // from another control is passed on but leaves no entry.
    bool OnCommand(HWND control, UINT code, WPARAM wParam, LRESULT& result) override {
        if (control == hwnd) {
            events.push_back("list");
        }
        return DropList::OnCommand(control, code, wParam, result);
    }
    // True means consumed: the sender gets the value in result and the control's own procedure is
    // not called. False lets the message go on to that procedure.
    bool OnMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) override {
        if (message == CB_ADDSTRING && addStringAnswer != 0) {
            result = addStringAnswer;
            return true;
        }
        if (message == WM_APP + 7) {
            result = 77;
            return true;
        }
        return false;
    }
    // Opens up the protected procedure pointer, so that a test can compare it with what the window
    // has after the control is given back.
    WNDPROC SavedProc() const { return savedProc; }
    void Detach() { DetachControl(); }
};

// Gives each test a generic window class and a visible host window. GoogleTest builds a new
// fixture object for each test, so the host's recorded commands never carry over from one test to
// the next.
class ControlsTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can use host without
    // checking it again.
    void SetUp() override {
        cls = WndClass::RegisterGeneric(UiTest::TestModule());
        ASSERT_TRUE(cls.IsValid());
        ASSERT_TRUE(host.Create(L"host", 500, 300, cls, nullptr));
        // Made at (CW_USEDEFAULT, 0), which the system reads as SW_HIDE.
        host.Show(SW_SHOW);
    }
    // Drops only the fixture's own reference. It runs before the members are destroyed, so the
    // host object still exists at this point.
    void TearDown() override { cls.Release(); }

    static RECT Rect(int left, int top, int right, int bottom) {
        return RECT{left, top, right, bottom};
    }

    // Imitates the WM_COMMAND that a real control sends its parent: identifier in the low word,
    // notification code in the high word, control handle in lParam. The message is sent and not
    // posted, so all handlers have run when this returns.
    void SendCommand(HWND control, UINT code) {
        const auto id = static_cast<WORD>(GetDlgCtrlID(control));
        SendMessageW(host.GetHwnd(), WM_COMMAND, MAKEWPARAM(id, code),
                     reinterpret_cast<LPARAM>(control));
    }

    RefPtr<WndClass> cls;
    HostWnd host;
};

// Nine objects of three control classes are built without creating a window. The count must be
// exactly 1, also when earlier tests in the same process have already built controls.
TEST_F(ControlsTest, CommonControlsAreInitialisedOnceForManyControls) {
    std::vector<std::unique_ptr<CtrlWnd>> controls;
    for (int i = 0; i < 3; ++i) {
        controls.push_back(std::make_unique<Static>());
        controls.push_back(std::make_unique<DropList>());
        controls.push_back(std::make_unique<StatusBar>());
    }
    EXPECT_EQ(CommonCtrlInit::InitialisationCount(), 1);
}

TEST_F(ControlsTest, CreateTakesTheControlOverAndDestructionGivesItBack) {
    // Held by pointer so that the last step can destroy the object while the test goes on, after
    // its window has already gone.
    auto list = std::make_unique<ProbeList>();
    RECT place = Rect(10, 20, 210, 220);
    ASSERT_TRUE(list->Create(&host, &place, nullptr));
    HWND window = list->GetHwnd();

    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)),
              &CtrlWnd::ControlProc);
    // The stored value is the address of the CoreWnd base, so the cast has to come before the
    // conversion to an integer. With another pointer type the address could differ, and reading it
    // back as a CoreWnd would go wrong.
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA),
              reinterpret_cast<LONG_PTR>(static_cast<CoreWnd*>(list.get())));
    EXPECT_EQ(CtrlWnd::FromControl(window), list.get());
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)),
              GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(GetParent(window), host.GetHwnd());
    EXPECT_EQ(list->GetParent(), &host);
    // The combo box hands WS_VSCROLL on to its list, so its own window
    // keeps the other bits of 0x50210203.
    const LONG listStyle = 0x50210203 & ~WS_VSCROLL;
    // The mask works out as 0x50010203. Only these bits are compared, so further bits set by the
    // system do not matter.
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & listStyle, listStyle);
    // Read before the control is given back, so the later comparison does not depend on what
    // DetachControl leaves in the saved pointer.
    const WNDPROC own = list->SavedProc();
    ASSERT_NE(own, nullptr);

    // The control's own behaviour still runs behind ControlProc.
    EXPECT_EQ(SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item")), 0);
    // The count comes from the combo box itself, which shows that the string was stored and not
    // merely answered with 0.
    EXPECT_EQ(SendMessageW(window, CB_GETCOUNT, 0, 0), 1);

    // Giving the control back restores its own procedure.
    list->Detach();
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), own);
    // With the user data cleared, the window no longer leads back to the object, so FromControl
    // has to answer null for it.
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
    EXPECT_EQ(CtrlWnd::FromControl(window), nullptr);

    // Destroying the parent destroys the control, which gives itself back.
    ASSERT_TRUE(list->Create(&host, &place, nullptr));
    // The first window was detached, yet creating again must still destroy it: giving the control
    // back ends the message routing, not the object's hold on the window.
    EXPECT_FALSE(IsWindow(window));
    window = list->GetHwnd();
    // Windows destroys child windows along with their parent, so the control's window goes here
    // without a call on the list object. The object must notice and clear its handle.
    DestroyWindow(host.GetHwnd());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(list->GetHwnd(), nullptr);
    list.reset(); // finds no window to destroy
}

TEST_F(ControlsTest, ConsumedMessagesNeverReachTheControlsOwnProcedure) {
    ProbeList list;
    RECT place = Rect(0, 0, 200, 200);
    ASSERT_TRUE(list.Create(&host, &place, nullptr));
    // The value 77 can only come from ProbeList::OnMessage, as the combo box has no meaning for
    // this message.
    EXPECT_EQ(SendMessageW(list.GetHwnd(), WM_APP + 7, 0, 0), 77);

    // AddItem's failure answers come back unchanged and change nothing.
    for (LRESULT failure : {LRESULT{CB_ERR}, LRESULT{CB_ERRSPACE}}) {
        // Makes OnMessage answer CB_ADDSTRING itself, so the combo box never sees the string.
        // AddItem must then neither attach the value 5 nor select anything, although selection is
        // asked for.
        list.addStringAnswer = failure;
        EXPECT_EQ(list.AddItem(L"refused", 5, true), failure);
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(list.GetCount(), 0);
    }
}

// A list whose window was never made (or could not be) has no items: its
// answers are the failure values, not those of a list with item 0 selected.
TEST_F(ControlsTest, ListWithoutAWindowAnswersFailure) {
    DropList list;
    EXPECT_EQ(list.AddItem(L"nowhere", 5, true), CB_ERR);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCurSel(), CB_ERR);
    EXPECT_EQ(list.GetCurSelData(), CB_ERR);
    // The count is the exception among these answers: it is 0 and not CB_ERR, so a loop over the
    // items simply does not run.
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ControlsTest, ChildColourMessagesGetATransparentBackground) {
    Static label;
    RECT place = Rect(0, 0, 100, 20);
    ASSERT_TRUE(label.Create(&host, &place, L"label"));
    // A memory device context stands in for the one a control would pass while painting. The
    // handlers change its state, and the checks below read that state back.
    Orvex::Core::UniqueCreatedDc dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc.IsValid());
    const WPARAM dcParam = reinterpret_cast<WPARAM>(dc.Get());
    const LPARAM child = reinterpret_cast<LPARAM>(label.GetHwnd());

    // Sent to the control (from its own children) and to the parent alike.
    for (HWND target : {label.GetHwnd(), host.GetHwnd()}) {
        for (UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLORBTN, WM_CTLCOLORDLG}) {
            // Set back for each message. Without this, the transparent mode left by the previous
            // round would let a handler that does nothing pass.
            SetBkMode(dc.Get(), OPAQUE);
            EXPECT_EQ(SendMessageW(target, message, dcParam, child),
                      reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
            EXPECT_EQ(GetBkMode(dc.Get()), TRANSPARENT);
        }
        // Selects a different font first, so finding DEFAULT_GUI_FONT afterwards proves that the
        // WM_CTLCOLOREDIT handler selected it.
        SelectObject(dc.Get(), GetStockObject(SYSTEM_FONT));
        SendMessageW(target, WM_CTLCOLOREDIT, dcParam, child);
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_FONT), GetStockObject(DEFAULT_GUI_FONT));
    }
    // A list box colour goes on to the default handling.
    EXPECT_NE(SendMessageW(label.GetHwnd(), WM_CTLCOLORLISTBOX, dcParam, child),
              reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
}

TEST_F(ControlsTest, DropListNotificationsBecomeEventsThenReachTheParent) {
    ProbeList list;
    RECT place = Rect(0, 0, 200, 200);
    ASSERT_TRUE(list.Create(&host, &place, nullptr));

    struct Case {
        UINT code;
        std::vector<std::string> events;
        bool focusedAfter;
    };
    // The rows must stay in this order, because the focus state carries over from one to the next.
    // CBN_DBLCLK keeps the true left by CBN_DROPDOWN, and CBN_EDITCHANGE keeps the true left by
    // CBN_SETFOCUS. CBN_SELCHANGE keeps the initial false.
    const Case cases[] = {
        {CBN_SELCHANGE, {"list", "change"}, false},
        {CBN_DROPDOWN, {"list", "gain"}, true},
        {CBN_DBLCLK, {"list"}, true},
        {CBN_CLOSEUP, {"list", "loss"}, false},
        {CBN_SETFOCUS, {"list", "gain"}, true},
        {CBN_EDITCHANGE, {"list", "change"}, true},
        {CBN_KILLFOCUS, {"list", "loss"}, false},
    };
    for (const Case& c : cases) {
        list.events.clear();
        // Cleared for each row, so the size check below means that this one notification reached
        // the parent exactly once.
        host.commands.clear();
        SendCommand(list.GetHwnd(), c.code);
        EXPECT_EQ(list.events, c.events) << "code " << c.code;
        EXPECT_EQ(list.IsFocused(), c.focusedAfter) << "code " << c.code;
        ASSERT_EQ(host.commands.size(), 1u);
        EXPECT_EQ(host.commands[0].control, list.GetHwnd());
        EXPECT_EQ(host.commands[0].code, c.code);
    }

    // The list's event comes before the parent's handler.
    std::vector<std::string> order;
    host.order = &order;
    list.events.clear();
    SendCommand(list.GetHwnd(), CBN_SELCHANGE);
    // Reset before the checks, since the host belongs to the fixture and outlives the local
    // vector.
    host.order = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{"parent"}));
    // The outer parentheses are needed: without them the preprocessor would split the macro
    // argument at the comma inside the braces.
    EXPECT_EQ(list.events, (std::vector<std::string>{"list", "change"}));

    // A notification of another window is not this list's.
    LRESULT result = 0;
    list.events.clear();
    // Calls the handler directly with a handle that is not the list's. False means not handled,
    // and neither the probe nor the base class may raise an event.
    EXPECT_FALSE(list.OnCommand(host.GetHwnd(), CBN_SELCHANGE, 0, result));
    EXPECT_TRUE(list.events.empty());
}

// The code and the identifier both carry bits above the low 16, which must be cut off: 0xABCD0007
// becomes 7, which is CBN_DROPDOWN, and 0x12345 becomes 0x2345. After that the notification takes
// the same path as a WM_COMMAND and raises the same events.
TEST_F(ControlsTest, NotifyMessagesAreRoutedWithTheirLow16Bits) {
    ProbeList list;
    RECT place = Rect(0, 0, 200, 200);
    ASSERT_TRUE(list.Create(&host, &place, nullptr));
    NMHDR header = {};
    header.hwndFrom = list.GetHwnd();
    header.idFrom = 0x12345;
    header.code = 0xABCD0000u | CBN_DROPDOWN;
    SendMessageW(host.GetHwnd(), WM_NOTIFY, 0x12345, reinterpret_cast<LPARAM>(&header));
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0].code, static_cast<UINT>(CBN_DROPDOWN));
    EXPECT_EQ(host.commands[0].value, static_cast<WPARAM>(0x2345));
    EXPECT_EQ(list.events, (std::vector<std::string>{"list", "gain"}));
}

// AddItem answers the index of the new item, here 0, 1 and 2. The second call passes false and
// leaves item 0 selected; the third passes true and moves the selection to index 2. The selected
// item's data follows, from 100 to 300.
TEST_F(ControlsTest, AddItemSelectsTheFirstItemThenTheNewOne) {
    DropList list;
    RECT place = Rect(0, 0, 200, 200);
    ASSERT_TRUE(list.Create(&host, &place, nullptr));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.AddItem(L"b-first", 100, true), 0);
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(list.GetCurSelData(), 100);
    EXPECT_EQ(list.AddItem(L"c-second", 200, false), 1);
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(list.AddItem(L"d-third", 300, true), 2);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.GetCurSelData(), 300);
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(ControlsTest, StaticAlignmentSetsTheStyleBits) {
    Static label;
    RECT place = Rect(0, 0, 100, 20);
    ASSERT_TRUE(label.Create(&host, &place, L"text"));
    // The low two bits are enough to tell SS_LEFT (0), SS_CENTER (1) and SS_RIGHT (2) apart. The
    // style is read again at each call.
    auto alignment = [&] { return GetWindowLongW(label.GetHwnd(), GWL_STYLE) & 3; };
    EXPECT_EQ(GetWindowLongW(label.GetHwnd(), GWL_STYLE) & (WS_CHILD | WS_VISIBLE),
              static_cast<LONG>(WS_CHILD | WS_VISIBLE));
    struct Case {
        int value;
        LONG bits;
    };
    // Going from 1 to 2 shows that the old bits are cleared first, since otherwise 1 | 2 would
    // give 3. The value 3 is out of range and must fall back to SS_LEFT; written as it is, it
    // would turn the label into an SS_ICON control. The centred step before it makes that fallback
    // a visible change.
    for (const Case& c : {Case{1, SS_CENTER}, Case{2, SS_RIGHT}, Case{0, SS_LEFT},
                          Case{1, SS_CENTER}, Case{3, SS_LEFT}}) {
        label.SetHorizontalAlignment(c.value);
        EXPECT_EQ(alignment(), c.bits) << "value " << c.value;
    }
    label.SetVerticalAlignment(1); // no effect
    EXPECT_EQ(alignment(), SS_LEFT);

    label.SetBorder(true);
    EXPECT_TRUE(GetWindowLongW(label.GetHwnd(), GWL_STYLE) & WS_BORDER);
    label.SetBorder(false);
    EXPECT_FALSE(GetWindowLongW(label.GetHwnd(), GWL_STYLE) & WS_BORDER);
}

TEST_F(ControlsTest, CreateWithoutRectangleCoversTheParentsSize) {
    int width = 0;
    int height = 0;
    // Passing false asks for the outer size with the frame, and this is the size a control gets
    // when no rectangle is given.
    host.GetSize(width, height, false);
    Static label;
    DropList list;
    for (CtrlWnd* control : {static_cast<CtrlWnd*>(&label), static_cast<CtrlWnd*>(&list)}) {
        ASSERT_TRUE(control->Create(&host, nullptr, L""));
        RECT place = {};
        GetWindowRect(control->GetHwnd(), &place);
        // GetWindowRect answers in screen coordinates, while a child is placed in its parent's
        // client area. A null source window means the screen, and the rectangle is converted as
        // two points.
        MapWindowPoints(nullptr, host.GetHwnd(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, 0);
        EXPECT_EQ(place.top, 0);
        // Height is not compared in this loop, because a combo box sets the height of its closed
        // window itself. The label's height is checked further down.
        EXPECT_EQ(place.right - place.left, width);
    }
    // A borderless child: raw and framed sizes agree.
    int rawWidth = 0;
    int rawHeight = 0;
    label.GetSize(rawWidth, rawHeight, true);
    EXPECT_EQ(rawWidth, label.GetWidth());
    EXPECT_EQ(rawHeight, label.GetHeight());
    EXPECT_EQ(label.GetHeight(), height);

    // Creating again replaces the window; without a parent nothing is made.
    HWND first = label.GetHwnd();
    RECT place = Rect(5, 5, 50, 25);
    ASSERT_TRUE(label.Create(&host, &place, L"again"));
    EXPECT_FALSE(IsWindow(first));
    // The failed call still costs the object its earlier window, so a caller cannot fall back on
    // the old one after false.
    EXPECT_FALSE(label.Create(nullptr, &place, L"orphan"));
    EXPECT_EQ(label.GetHwnd(), nullptr);
}

TEST_F(ControlsTest, StatusBarIsHiddenUntilShown) {
    StatusBar bar;
    ASSERT_TRUE(bar.Create(&host, nullptr, nullptr));
    // IsWindowVisible also answers false when a parent is hidden. The host was shown in SetUp, so
    // the answer here speaks for the bar itself.
    EXPECT_FALSE(IsWindowVisible(bar.GetHwnd()));
    wchar_t name[64] = {};
    GetClassNameW(bar.GetHwnd(), name, 64);
    EXPECT_STREQ(name, L"msctls_statusbar32");
    const LONG barStyle = 0x40000803;
    // Compares against the whole mask, so each of its bits must be set. WS_VISIBLE is not among
    // them and is covered by the visibility checks instead.
    EXPECT_EQ(GetWindowLongW(bar.GetHwnd(), GWL_STYLE) & barStyle, barStyle);
    bar.Show(SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(bar.GetHwnd()));
    bar.Reset();
    EXPECT_EQ(bar.GetHwnd(), nullptr);
}

// One layout: a list of part rules, the total width, and the right edge expected for each part.
// Edges are running totals counted from the left, not widths of single parts.
struct LayoutCase {
    const char* name;
    // A positive rule is a percentage of the total width, a negative one a width in pixels, and 0
    // takes what the others leave. For {25, 0, -100} at 400 the widths are 100, 200 and 100, so
    // the edges are 100, 300 and 400.
    std::vector<int16_t> rules;
    uint16_t width;
    std::vector<int32_t> edges;
};

// Inherits the host window from ControlsTest and adds the parameter, so each layout runs as a test
// of its own with a fresh host.
class StatusBarLayoutTest : public ControlsTest,
                            public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StatusBarLayoutTest, LaysOutThePartsAndGivesThemToTheControl) {
    const LayoutCase& c = GetParam();
    StatusBar bar;
    ASSERT_TRUE(bar.Create(&host, nullptr, nullptr));
    ASSERT_TRUE(bar.SetParts(c.rules.data(), static_cast<uint8_t>(c.rules.size())));
    bar.LayoutParts(c.width);
    // The bar hands out a bare pointer without a length, so the number of rules decides how many
    // edges are copied.
    const std::vector<int32_t> edges(bar.GetPartEdges(), bar.GetPartEdges() + c.rules.size());
    EXPECT_EQ(edges, c.edges);

    // Eight slots are more than the largest case needs. SB_GETPARTS answers the real number of
    // parts, which would reveal any extra ones.
    int fromControl[8] = {};
    ASSERT_EQ(SendMessageW(bar.GetHwnd(), SB_GETPARTS, 8, reinterpret_cast<LPARAM>(fromControl)),
              static_cast<LRESULT>(c.rules.size()));
    for (size_t i = 0; i < c.rules.size(); ++i) {
        EXPECT_EQ(fromControl[i], c.edges[i]) << "part " << i;
    }
}

// Percentages drop the fraction: 10 percent of 333 gives 33, which leaves 333 - 33 - 20 = 280 for
// the flexible part. Without a flexible part the edges may end short of the width, as at 250 of
// 400. The last argument turns the case name into the test name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Parts, StatusBarLayoutTest,
    ::testing::Values(LayoutCase{"PercentFlexiblePixels", {25, 0, -100}, 400, {100, 300, 400}},
                      LayoutCase{"NoFlexiblePart", {-50, 50}, 400, {50, 250}},
                      LayoutCase{"OnlyFlexible", {0}, 300, {300}},
                      LayoutCase{"FlexibleFirst", {0, 10, -20}, 333, {280, 313, 333}},
                      LayoutCase{"FlexibleLast", {33, -7, 0}, 100, {33, 40, 100}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, StatusBarRelaysOutOnItsOwnSize) {
    StatusBar bar;
    ASSERT_TRUE(bar.Create(&host, nullptr, nullptr));
    const int16_t rules[] = {50, 0};
    ASSERT_TRUE(bar.SetParts(rules, 2));
    // The message carries a width of 200, so the 50 percent part ends at 100 and the flexible one
    // at 200. LayoutParts is not called by the test here; the size message alone has to trigger
    // it.
    SendMessageW(bar.GetHwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 20));
    EXPECT_EQ(bar.GetPartEdges()[0], 100);
    EXPECT_EQ(bar.GetPartEdges()[1], 200);
    // No parts: the layout leaves everything alone.
    ASSERT_TRUE(bar.SetParts(nullptr, 0));
    // With no parts the edge array is null, so the layout must return without touching it.
    bar.LayoutParts(300);
    EXPECT_EQ(bar.GetPartCount(), 0);
    EXPECT_EQ(bar.GetPartEdges(), nullptr);
}

} // namespace
