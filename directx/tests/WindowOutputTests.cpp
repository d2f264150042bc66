// The capture-excluded window output under the real window manager. The
// system refuses both exclusions under Wine, so the tests decide the build
// number and the answers through the exclusion entries.
#include "directx/WindowOutput.h"
#include "directx/WindowsBuild.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace {

using Orvex::DirectX::CaptureExclusion;
using Orvex::DirectX::CompositionAttributeData;
using Orvex::DirectX::ExclusionSystem;
using Orvex::DirectX::WindowOutput;

// The affinity fakes below record their last call here. SetUp clears the window and the count but
// not affinityValue, so the value means something only once the count shows that a call came.
HWND affinityWindow = nullptr;
DWORD affinityValue = 0;
int affinityCalls = 0;

// Build() hands this to the output in place of the system's number. A test sets it before Create,
// and SetUp puts 19041 back.
DWORD build = 19041;
DWORD Build() {
    return build;
}

// The same kind of record for the attribute fakes. attributeData is a copy of the structure alone:
// its data pointer may refer to a local of the caller, so the pointed-to BOOL is read during the
// call and kept in attributeValue.
int attributeCalls = 0;
HWND attributeWindow = nullptr;
CompositionAttributeData attributeData{};
BOOL attributeValue = FALSE;

// The pointer is followed only when the size is that of a BOOL. With another size the value stays
// FALSE, which fails the test's check for TRUE instead of reading memory of the wrong length.
BOOL WINAPI AcceptAttribute(HWND window, CompositionAttributeData* data) {
    ++attributeCalls;
    attributeWindow = window;
    attributeData = *data;
    attributeValue = data->size == sizeof(BOOL) ? *static_cast<const BOOL*>(data->data) : FALSE;
    return TRUE;
}

// Records through AcceptAttribute first, so a refused call is counted and its arguments kept like
// those of an accepted one. The error code is set last, just before the return, so nothing in
// between can replace it.
BOOL WINAPI RefuseAttribute(HWND window, CompositionAttributeData* data) {
    AcceptAttribute(window, data);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Only notes the request and answers yes: the real affinity of the window is not touched, so the
// answer does not depend on the system running the test.
BOOL WINAPI AcceptAffinity(HWND window, DWORD affinity) {
    ++affinityCalls;
    affinityWindow = window;
    affinityValue = affinity;
    return TRUE;
}

// The handle recorded for a refused call lets a test ask afterwards whether that window still
// exists, even when the output no longer gives it out.
BOOL WINAPI RefuseAffinity(HWND window, DWORD affinity) {
    AcceptAffinity(window, affinity);
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

// Handles what is waiting for the calling thread and returns without blocking. The null window
// takes messages for all windows of this thread, and PeekMessageW also lets calls sent from other
// threads run, which the threaded test below relies on.
void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Reads the window's client pixels through a DC of the window, as 0x00RRGGBB.
std::vector<std::uint32_t> ReadWindowPixels(HWND window, int width, int height) {
    // One factor is widened before the multiplication, so the count is computed in size_t rather
    // than int.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down: row 0 comes first in memory, so pixel (x, y) is
    // at y * width + x, the same index Picture::expected uses.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row is always a multiple of four bytes, so rows have no padding and the bitmap
    // can be read as one run of words.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memoryDc, bitmap);
    BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    // GDI may batch drawing calls. The copy has to be finished before the bitmap's memory is read
    // directly, or the loop could see old contents.
    GdiFlush();
    const auto* words = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The top byte of a BI_RGB pixel carries no colour, so it is cleared here and in the
        // expected values alike.
        pixels[i] = words[i] & 0x00FFFFFF;
    }
    // The bitmap has to leave the DC before it can be deleted, and deleting it frees the memory
    // behind bits, so this comes after the loop has copied the pixels.
    SelectObject(memoryDc, previous);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return pixels;
}

// Installs the fakes before each test and puts the earlier functions back after it. They are set
// on the class, not on one output, so they must be in place before Create and would otherwise
// carry over into later tests.
class WindowOutputTest : public testing::Test {
protected:
    void SetUp() override {
        affinityCalls = 0;
        affinityWindow = nullptr;
        attributeCalls = 0;
        attributeWindow = nullptr;
        build = 19041;
        // With affinity accepted and the attribute refused, an output made at build 19041 owes its
        // exclusion to the affinity alone.
        previous = WindowOutput::SetExclusionSystem({&Build, &AcceptAffinity, &RefuseAttribute});
    }
    void TearDown() override {
        WindowOutput::SetExclusionSystem(previous);
        // The outputs local to a test body are already destroyed here; this clears messages left
        // in the queue so that the next test does not receive them.
        PumpMessages();
    }
    ExclusionSystem previous;
};

TEST_F(WindowOutputTest, CreateMakesAHiddenCaptureExcludedScreenSizedClickThroughWindow) {
    WindowOutput output;
    ASSERT_TRUE(output.Create());
    HWND window = output.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(affinityCalls, 1);
    EXPECT_EQ(affinityWindow, window);
    EXPECT_EQ(affinityValue, 0x11u); // WDA_EXCLUDEFROMCAPTURE
    EXPECT_EQ(output.Exclusion(), CaptureExclusion::FromEveryCapture);

    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_CHILD));
    // Each flag is checked by itself, so a failure names the missing one in hex. Layered and
    // transparent together let the mouse through, topmost keeps the window in front, and the last
    // two keep it off the taskbar and from being activated.
    for (DWORD flag : std::initializer_list<DWORD>{WS_EX_TOPMOST, WS_EX_LAYERED, WS_EX_TRANSPARENT,
                                                   WS_EX_TOOLWINDOW, WS_EX_NOACTIVATE}) {
        EXPECT_TRUE(exStyle & flag) << std::hex << flag;
    }
    // The query fails for a layered window whose attributes were never set, and such a window
    // would not appear, so success matters here as much as the opaque alpha of 255.
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255);
    EXPECT_TRUE(flags & LWA_ALPHA);

    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    // Right and bottom are exclusive edges, so with the origin at 0 they equal the screen's width
    // and height.
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(output.Width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(WindowOutputTest, RefusedExclusionLeavesNoWindow) {
    // Replaces only the affinity answer. The attribute is refused since SetUp, so at build 19041
    // both are asked, both say no, and Create has nothing left to try.
    WindowOutput::SetDisplayAffinityFunction(&RefuseAffinity);
    WindowOutput output;
    EXPECT_FALSE(output.Create());
    EXPECT_EQ(affinityCalls, 1);
    EXPECT_EQ(attributeCalls, 1);
    EXPECT_EQ(output.Window(), nullptr);
    EXPECT_EQ(output.Exclusion(), CaptureExclusion::None);
    // The handle comes from the fake's record: it shows that the window was really destroyed, not
    // merely dropped from the output.
    EXPECT_FALSE(IsWindow(affinityWindow));
    EXPECT_FALSE(output.Show());
    EXPECT_FALSE(output.Present(nullptr));
}

// Which exclusion each build asks for, and what the window output then has.
// Before 19041 WDA_EXCLUDEFROMCAPTURE is taken for WDA_MONITOR (the window
// would be captured black), so it must not even be asked for there.
TEST_F(WindowOutputTest, ExclusionByBuildAndAnswers) {
    // The accepted pair is what the fakes would answer, the asked pair which of them must be
    // called. An accepted but unasked entry proves that the build number, not a refusal, kept the
    // call from being made.
    struct Row {
        DWORD build;
        bool affinityAccepted, attributeAccepted;
        bool affinityAsked, attributeAsked;
        CaptureExclusion exclusion; // None: no output
    };
    constexpr auto every = CaptureExclusion::FromEveryCapture;
    constexpr auto duplication = CaptureExclusion::FromDuplicationOnly;
    constexpr auto none = CaptureExclusion::None;
    // Affinity is tried first and the attribute is the fallback. For {19041, false, true, ...} the
    // affinity is refused, the attribute is then asked and accepted, and the output has
    // FromDuplicationOnly. With affinity accepted at 19041 the attribute is not asked. At 16298
    // neither is asked and Create fails.
    const Row rows[] = {
        {9600, true, true, false, false, none},        // Windows 8.1
        {16298, true, true, false, false, none},       // just before 1709
        {16299, true, true, false, true, duplication}, // 1709
        {16299, true, false, false, true, none},       //
        {18363, true, true, false, true, duplication}, // 1909
        {19040, true, false, false, true, none},       // just before 2004
        {19041, true, true, true, false, every},       // 2004
        {19041, true, false, true, false, every},      //
        {19041, false, true, true, true, duplication}, //
        {19041, false, false, true, true, none},       //
        {22621, true, true, true, false, every},       // Windows 11
        {22621, false, false, true, true, none},       //
    };
    // The output lives inside the loop body, so each row's window is gone before the next row
    // starts. The counts are cleared per row because the expected values are 0 or 1 for that row
    // alone.
    for (const Row& row : rows) {
        build = row.build;
        affinityCalls = 0;
        attributeCalls = 0;
        attributeValue = FALSE;
        WindowOutput::SetExclusionSystem(
            {&Build, row.affinityAccepted ? &AcceptAffinity : &RefuseAffinity,
             row.attributeAccepted ? &AcceptAttribute : &RefuseAttribute});
        WindowOutput output;
        const bool created = output.Create();
        // Adds the row to the message of every check that fails below it in this pass of the loop.
        SCOPED_TRACE(testing::Message()
                     << "build " << row.build << ", affinity " << row.affinityAccepted
                     << ", attribute " << row.attributeAccepted);
        EXPECT_EQ(created, row.exclusion != none);
        EXPECT_EQ(output.Exclusion(), row.exclusion);
        EXPECT_EQ(output.Window() != nullptr, created);
        EXPECT_EQ(affinityCalls, row.affinityAsked ? 1 : 0);
        EXPECT_EQ(attributeCalls, row.attributeAsked ? 1 : 0);
        if (row.affinityAsked) {
            EXPECT_EQ(affinityValue, 0x11u);
        }
        if (row.attributeAsked) {
            EXPECT_EQ(attributeData.attribute, 24u); // WCA_EXCLUDED_FROM_DDA
            EXPECT_EQ(attributeData.size, sizeof(BOOL));
            EXPECT_EQ(attributeValue, TRUE);
        }
        // When creation failed the output has no window to compare with, so the recorded handle is
        // checked only after success.
        if (created && row.attributeAsked) {
            EXPECT_EQ(attributeWindow, output.Window());
        }
    }
}

// The build number comes from the system whatever the test program's
// manifest says (none here, which makes GetVersionEx answer Windows 8's 9200
// on later systems). Windows XP, the oldest system Glimra runs on, is 2600.
TEST(WindowsBuild, IsReadFromTheSystem) {
    // This local hides the fakes' variable of the same name. The test does not use the fixture,
    // and it calls the function directly rather than through an output.
    const DWORD build = Orvex::DirectX::WindowsBuildNumber();
    EXPECT_GE(build, 2600u);
    // A build number fits in 16 bits; the bound catches a value that still has other version or
    // flag bits in its upper half.
    EXPECT_LT(build, 0x10000u);
}

TEST_F(WindowOutputTest, WindowIsDestroyedWithTheOutput) {
    // Kept outside the block because the output that could name the window no longer exists when
    // the handle is checked.
    HWND window = nullptr;
    {
        WindowOutput output;
        ASSERT_TRUE(output.Create());
        window = output.Window();
        ASSERT_TRUE(IsWindow(window));
    }
    EXPECT_FALSE(IsWindow(window));
}

// A plain window under the output that records the clicks it receives.
struct ClickTarget {
    // Static because the window procedure gets no pointer to the object. The counts outlive a
    // target, so a test clears them before its click.
    static inline int clicks = 0;
    static inline POINT where{};
    HWND window = nullptr;

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // The position is in client coordinates, packed as two signed 16-bit halves. The casts to
        // short keep negative positions negative.
        if (message == WM_LBUTTONDOWN) {
            ++clicks;
            where = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    ClickTarget() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"WindowOutputTests_ClickTarget";
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        RegisterClassW(&windowClass);
        // A borderless popup, so its client origin is its corner at (100, 100). It covers x from
        // 100 to 299 and y from 100 to 249, and it is not topmost, so a topmost output belongs in
        // front of it.
        window =
            CreateWindowExW(0, windowClass.lpszClassName, L"click target", WS_POPUP | WS_VISIBLE,
                            100, 100, 200, 150, nullptr, nullptr, windowClass.hInstance, nullptr);
        // Brought to the foreground before the output exists, so that the test can see whether
        // showing the output takes the activation.
        SetForegroundWindow(window);
        PumpMessages();
    }
    ~ClickTarget() { DestroyWindow(window); }
};

TEST_F(WindowOutputTest, ShownWindowIsInFrontOfOtherWindowsAndClicksGoThroughIt) {
    ClickTarget target;
    ASSERT_NE(target.window, nullptr);
    WindowOutput output;
    ASSERT_TRUE(output.Create());
    ASSERT_TRUE(output.Show());
    // A null frame is accepted once the output is created and shown, and is enough to make the
    // window visible.
    ASSERT_TRUE(output.Present(nullptr));
    PumpMessages();
    HWND window = output.Window();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_NE(GetForegroundWindow(), window); // shown without activation

    // The output comes before the test window in the z-order.
    bool outputFirst = false;
    // Walks the top-level windows from the front and stops at whichever of the two comes first. If
    // neither is met, the flag stays false and the test fails.
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == window) {
            outputFirst = true;
            break;
        }
        if (w == target.window) {
            break;
        }
    }
    EXPECT_TRUE(outputFirst);

    // A real click at a point over the test window reaches the test window.
    const POINT point{150, 160};
    // The point lies inside the target's rectangle and also under the screen-sized output, so
    // getting the target back means that hit testing passes over the output.
    EXPECT_EQ(WindowFromPoint(point), target.window);
    ClickTarget::clicks = 0;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT inputs[3]{};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        // Absolute mouse input runs from 0 to 65535 across the primary screen, whatever its size.
        // At 1920 by 1080, x = 150 becomes 150 * 65535 / 1919 = 5122 and y = 160 becomes 160 *
        // 65535 / 1079 = 9717.
        input.mi.dx = point.x * 65535 / (width - 1);
        input.mi.dy = point.y * 65535 / (height - 1);
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    // The button events carry the position too, so press and release land on the point even if the
    // pointer moved after the first event.
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ASSERT_EQ(SendInput(3, inputs, sizeof(INPUT)), 3u);
    // SendInput only queues the input, and the target belongs to this thread, so the click arrives
    // only while messages are pumped. The loop waits in steps of at most 100 ms and gives up after
    // about five seconds.
    const DWORD deadline = GetTickCount() + 5000;
    while (ClickTarget::clicks == 0 && GetTickCount() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        PumpMessages();
    }
    EXPECT_EQ(ClickTarget::clicks, 1);
    // Screen position less the target's corner: the click is expected at (50, 60) in the client
    // area.
    EXPECT_EQ(ClickTarget::where.x, point.x - 100);
    EXPECT_EQ(ClickTarget::where.y, point.y - 100);
}

// A picture in which every pixel differs from its neighbours, and what the
// window shows of it.
struct Picture {
    // Allocated in the constructor and released in the destructor, so a Picture must stay alive
    // while its frame is being presented.
    Raster::PixelBuffer frame{};
    std::vector<std::uint32_t> expected;
    Picture(int width, int height, std::uint32_t seed) {
        // A fatal ASSERT returns from the function and cannot be used in a constructor, hence
        // EXPECT.
        EXPECT_TRUE(Raster::Allocate(frame, 32, static_cast<std::uint16_t>(width),
                                     static_cast<std::uint16_t>(height), true));
        expected.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            // Rows of the frame are found by its pitch in bytes, while expected is packed with
            // exactly width entries per row.
            auto* row = reinterpret_cast<std::uint32_t*>(frame.bits + y * frame.pitch);
            for (int x = 0; x < width; ++x) {
                // The product wraps modulo 2^32. The multiplier is odd, so sums that differ by 7
                // (next column), 131 (next row) or the seed still differ in their low 24 bits.
                // Pixel (0, 0) with seed 5 becomes 0x17156075, of which 0x156075 is expected back:
                // the top byte is filled on purpose and must not matter.
                const std::uint32_t value =
                    static_cast<std::uint32_t>(x * 7 + y * 131 + seed) * 2654435761u;
                row[x] = value;
                expected[static_cast<std::size_t>(y) * width + x] = value & 0x00FFFFFF;
            }
        }
    }
    ~Picture() { Raster::Release(frame); }
};

// The window never shows anything but a presented picture: not before the
// first one, not after it was hidden, not after Create made it anew (a
// display change), whose new bitmap is black.
TEST_F(WindowOutputTest, WindowAppearsOnlyWithAPresentedPicture) {
    WindowOutput output;
    ASSERT_TRUE(output.Create());
    // Show succeeds without a picture but only allows the window to appear; the first Present
    // makes it visible.
    ASSERT_TRUE(output.Show());
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(output.Window())) << "shown before its first picture";
    const int width = output.Width();
    const int height = output.Height();
    const Picture first(width, height, 0);
    EXPECT_TRUE(output.Present(&first.frame));
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(output.Window()));
    // The vectors are compared inside EXPECT_TRUE so that a mismatch does not print a whole screen
    // of pixels.
    EXPECT_TRUE(ReadWindowPixels(output.Window(), width, height) == first.expected);
    // A second Show changes nothing.
    EXPECT_TRUE(output.Show());
    PumpMessages();
    EXPECT_TRUE(ReadWindowPixels(output.Window(), width, height) == first.expected);

    output.Hide();
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(output.Window())) << "hidden";
    // Another seed changes every pixel, so a window that came back with the picture from before
    // Hide would fail the comparison. No new Show is needed after Hide.
    const Picture second(width, height, 5);
    EXPECT_TRUE(output.Present(&second.frame));
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(output.Window())) << "back with the next picture";
    EXPECT_TRUE(ReadWindowPixels(output.Window(), width, height) == second.expected);

    // Create on an output that already has a window. The handle is asked for again in each check
    // below, because one saved earlier would name the old window.
    ASSERT_TRUE(output.Create()); // made anew
    ASSERT_TRUE(output.Show());
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(output.Window())) << "made anew, shown without a picture";
    const Picture third(width, height, 9);
    EXPECT_TRUE(output.Present(&third.frame));
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(output.Window()));
    EXPECT_TRUE(ReadWindowPixels(output.Window(), width, height) == third.expected);
}

// The render thread presents and hides while the window thread may be
// waiting for that very frame to end: neither call may wait for it.
TEST_F(WindowOutputTest, PresentAndHideFromAnotherThreadDoNotWaitForTheWindowsThread) {
    WindowOutput output;
    ASSERT_TRUE(output.Create());
    ASSERT_TRUE(output.Show());
    const Picture picture(output.Width(), output.Height(), 3);
    // The argument of the second thread and its entry point. The exit code is 1 on success; Hide
    // has no result, so reaching the return is its success.
    struct Call {
        WindowOutput* output;
        const Raster::PixelBuffer* frame; // null: Hide
        static DWORD WINAPI Run(LPVOID parameter) {
            const auto* call = static_cast<const Call*>(parameter);
            if (call->frame != nullptr) {
                return call->output->Present(call->frame) ? 1 : 0;
            }
            call->output->Hide();
            return 1;
        }
    };
    // Present runs first and Hide second, so the visibility check at the end expects a shown
    // window and then a hidden one.
    for (const Call call : {Call{&output, &picture.frame}, Call{&output, nullptr}}) {
        HANDLE thread = CreateThread(nullptr, 0, &Call::Run, const_cast<Call*>(&call), 0, nullptr);
        ASSERT_NE(thread, nullptr);
        // This thread takes no message meanwhile.
        const DWORD waited = WaitForSingleObject(thread, 5000);
        // EXPECT rather than ASSERT: after a timeout the test must go on to pump messages, which
        // frees a thread that is waiting for this one.
        EXPECT_EQ(waited, DWORD(WAIT_OBJECT_0)) << (call.frame ? "Present" : "Hide");
        PumpMessages();
        // The thread uses call, output and picture, all locals of this test, so it has to end
        // before any of them goes out of scope.
        WaitForSingleObject(thread, INFINITE);
        DWORD result = 0;
        GetExitCodeThread(thread, &result);
        CloseHandle(thread);
        EXPECT_EQ(result, 1u);
        // Lets window changes that the other thread left for this one take effect before
        // visibility is read.
        PumpMessages();
        EXPECT_EQ(IsWindowVisible(output.Window()) != FALSE, call.frame != nullptr);
    }
}

TEST_F(WindowOutputTest, FramesOfAnotherSizeOrDepthAreRefused) {
    WindowOutput output;
    Raster::PixelBuffer early{};
    ASSERT_TRUE(Raster::Allocate(early, 32, 4, 4, true));
    EXPECT_FALSE(output.Present(&early)); // before Create
    EXPECT_FALSE(output.AwaitShown());
    Raster::Release(early);
    ASSERT_TRUE(output.Create());
    ASSERT_TRUE(output.Show());
    PumpMessages();
    const int width = output.Width();
    const int height = output.Height();
    struct Case {
        int width, height, bitsPerPixel;
    };
    // Each case is wrong in one respect only (one column short, one row too many, half the depth),
    // so each check has to refuse by itself.
    for (Case c :
         {Case{width - 1, height, 32}, Case{width, height + 1, 32}, Case{width, height, 16}}) {
        Raster::PixelBuffer frame{};
        ASSERT_TRUE(Raster::Allocate(frame, static_cast<std::uint8_t>(c.bitsPerPixel),
                                     static_cast<std::uint16_t>(c.width),
                                     static_cast<std::uint16_t>(c.height), true));
        EXPECT_FALSE(output.Present(&frame)) << c.width << "x" << c.height << "x" << c.bitsPerPixel;
        // Present does not take over the frame: the caller allocated it and releases it whatever
        // the answer.
        Raster::Release(frame);
    }
    // No picture came: the window is still not shown, and there is nothing
    // to wait for.
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(output.Window()));
    EXPECT_FALSE(output.AwaitShown());
}

// A frame drawn straight into the lent picture shows as a presented one; a
// draw that answers false presents nothing, and before Create nothing is lent.
TEST_F(WindowOutputTest, PresentDrawnLendsTheWindowsOwnPicture) {
    // Stands in for a renderer. It counts its calls, keeps the description of the buffer it was
    // lent, and copies a frame in if it has one. The test later reads only size and depth from
    // lent, not its pixels.
    struct CopyIn : Orvex::DirectX::FrameDraw {
        const Raster::PixelBuffer* frame = nullptr;
        bool answer = true;
        int calls = 0;
        Raster::PixelBuffer lent{};
        bool Draw(Raster::PixelBuffer& target) override {
            ++calls;
            lent = target;
            if (frame != nullptr) {
                Raster::Copy(*frame, target);
            }
            return answer;
        }
    } draw;
    WindowOutput output;
    // Whether this kind of output lends a picture is known before Create; an actual loan needs the
    // window, so PresentDrawn fails below without calling Draw.
    EXPECT_TRUE(output.LendsPicture());
    EXPECT_FALSE(output.PresentDrawn(draw)) << "before Create";
    EXPECT_EQ(draw.calls, 0);
    ASSERT_TRUE(output.Create());
    ASSERT_TRUE(output.Show());
    PumpMessages();
    const int width = output.Width();
    const int height = output.Height();
    // With no frame and a false answer, Draw still receives the full buffer, as the recorded size
    // and depth show, but the window must stay hidden.
    draw.answer = false;
    EXPECT_FALSE(output.PresentDrawn(draw));
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(output.Window())) << "shown after a draw that drew nothing";
    EXPECT_EQ(draw.lent.width, width);
    EXPECT_EQ(draw.lent.height, height);
    EXPECT_EQ(draw.lent.bitsPerPixel, 32);

    const Picture first(width, height, 4);
    draw.frame = &first.frame;
    draw.answer = true;
    EXPECT_TRUE(output.PresentDrawn(draw));
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(output.Window()));
    EXPECT_TRUE(ReadWindowPixels(output.Window(), width, height) == first.expected);
    // Goes through the same lent path with the window already visible, so the new picture has to
    // replace the old one without another Show.
    const Picture second(width, height, 8);
    draw.frame = &second.frame;
    EXPECT_TRUE(output.PresentDrawn(draw));
    PumpMessages();
    EXPECT_TRUE(ReadWindowPixels(output.Window(), width, height) == second.expected);
    // A repaint shows the same picture from the lent bitmap.
    InvalidateRect(output.Window(), nullptr, FALSE);
    // Sends the paint message straight to the window procedure instead of through the queue, so
    // the repaint is done when this returns and no pumping is needed.
    UpdateWindow(output.Window());
    EXPECT_TRUE(ReadWindowPixels(output.Window(), width, height) == second.expected);
}

} // namespace
