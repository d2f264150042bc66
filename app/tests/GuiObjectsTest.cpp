// The GDI and USER objects that are made again while the program runs are
// all destroyed again: each owner is driven through its event many times
// with every creation and destruction counted (tests/support/GuiObjectCounter.h),
// so that a leak of one object per event fails. Wine answers 0 for a
// process's object counts, so the counts of a soak cannot show such a leak.
#include "app/PointerShapes.h"
#include "app/StandardPointers.h"
#include "app/SystemCursors.h"
#include "app/tests/AppHarness.h"
#include "tests/support/GuiObjectCounter.h"

#include <functional>
#include <optional>
#include <vector>
#include <windows.h>

namespace {

using TestSupport::GuiObjectCounter;

constexpr int kEvents = 25;
// Objects an event may leave alive for a moment (a pointer being captured on
// the render thread when the count is read); far below one per event.
constexpr std::size_t kInFlight = 3;

// A 32 x 32 cursor of its own picture: a square of side `side` at the top left.
HCURSOR MakeCursor(int side) {
    BYTE andPlane[4 * 32], xorPlane[4 * 32] = {};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x < side && y < side;
            BYTE& bits = andPlane[y * 4 + x / 8];
            const BYTE bit = BYTE(0x80 >> (x % 8));
            bits = inside ? BYTE(bits & ~bit) : BYTE(bits | bit);
        }
    }
    return CreateCursor(GetModuleHandleW(nullptr), 0, 0, 32, 32, andPlane, xorPlane);
}

// The counter itself: each way of making an object, done kEvents times and
// undone all but once, leaves exactly the objects not undone.
struct CounterCase {
    const char* what;
    std::function<HANDLE()> make;
    std::function<void(HANDLE)> destroy;
};

TEST(GuiObjectCounter, SeesEveryObjectMadeAndNotDestroyed) {
    const HWND desktop = GetDesktopWindow();
    const HCURSOR monochrome = MakeCursor(3); // made before any counting
    const CounterCase cases[] = {
        {"cursor", [] { return HANDLE(MakeCursor(4)); },
         [](HANDLE h) { DestroyCursor(HCURSOR(h)); }},
        {"copied cursor", [] { return HANDLE(CopyCursor(LoadCursorW(nullptr, IDC_ARROW))); },
         [](HANDLE h) { DestroyCursor(HCURSOR(h)); }},
        {"memory device context", [] { return HANDLE(CreateCompatibleDC(nullptr)); },
         [](HANDLE h) { DeleteDC(HDC(h)); }},
        {"bitmap", [] { return HANDLE(CreateBitmap(8, 8, 1, 32, nullptr)); },
         [](HANDLE h) { DeleteObject(HGDIOBJ(h)); }},
        {"window device context", [=] { return HANDLE(GetDC(desktop)); },
         [=](HANDLE h) { ReleaseDC(desktop, HDC(h)); }},
        {"window",
         [] {
             return HANDLE(CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 8, 8, nullptr,
                                           nullptr, nullptr, nullptr));
         },
         [](HANDLE h) { DestroyWindow(HWND(h)); }},
        {"bitmaps of an icon's information",
         [=] {
             ICONINFO info{};
             GetIconInfo(monochrome, &info); // a mask, no colour bitmap
             return HANDLE(info.hbmMask);
         },
         [](HANDLE h) { DeleteObject(HGDIOBJ(h)); }},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.what);
        GuiObjectCounter counter;
        ASSERT_GT(counter.Wrapped(), 10);
        std::vector<HANDLE> made;
        for (int event = 0; event < kEvents; ++event) {
            made.push_back(c.make());
            ASSERT_NE(made.back(), nullptr);
        }
        EXPECT_EQ(counter.Live(), std::size_t(kEvents)) << counter.Describe();
        for (int event = 1; event < kEvents; ++event) {
            c.destroy(made[event]);
        }
        EXPECT_EQ(counter.Live(), 1u) << counter.Describe();
        c.destroy(made[0]);
        EXPECT_EQ(counter.Live(), 0u) << counter.Describe();
    }
    DestroyCursor(monochrome);
}

// A cursor the system takes over is the system's to destroy.
TEST(GuiObjectCounter, CursorTheSystemTookCountsAsDestroyed) {
    GuiObjectCounter counter;
    constexpr DWORD kUpArrow = 32516; // OCR_UP, which no test looks at
    const HCURSOR cursor = MakeCursor(6);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(counter.Live(), 1u);
    const BOOL taken = SetSystemCursor(cursor, kUpArrow);
    SystemParametersInfoW(SPI_SETCURSORS, 0, nullptr, 0); // the scheme's own again
    if (!taken) {
        DestroyCursor(cursor);
        GTEST_SKIP() << "this system refused SetSystemCursor";
    }
    EXPECT_EQ(counter.Live(), 0u) << counter.Describe();
}

// The pointer-shape cache, filled again and again with pointers of other
// programs so that the least recently drawn give way, reads every picture
// with the system's functions and keeps none of their objects.
TEST(PointerShapeCache, CapturesAndEvictionsLeaveNoObjects) {
    GuiObjectCounter counter;
    std::vector<HCURSOR> cursors;
    for (int i = 0; i < kEvents; ++i) {
        cursors.push_back(MakeCursor(2 + i));
        ASSERT_NE(cursors.back(), nullptr);
    }
    const std::size_t ownCursors = counter.Live();
    {
        Dededid::PointerShapes shapes = Dededid::CaptureStandardPointers();
        ASSERT_TRUE(shapes.Arrow().Drawable());
        for (int round = 0; round < 2; ++round) {
            for (HCURSOR cursor : cursors) {
                Dededid::PointerShape shape;
                shape.handle = reinterpret_cast<Dededid::CursorHandle>(cursor);
                ASSERT_NE(shapes.Choose(shape), nullptr);
            }
        }
        EXPECT_GT(counter.Made(), ownCursors + 2 * kEvents) << "the captures made no objects";
        EXPECT_EQ(counter.Live(), ownCursors) << counter.Describe();
    }
    for (HCURSOR cursor : cursors) {
        DestroyCursor(cursor);
    }
    EXPECT_EQ(counter.Live(), 0u) << counter.Describe();
}

// Takes a cursor over as the system does: it is destroyed, never the
// system's pointers changed.
BOOL WINAPI TakeLikeTheSystem(HCURSOR cursor, DWORD) {
    DestroyCursor(cursor);
    return TRUE;
}

// The application on its window output (no overlay, the window left out of
// every capture), with every object it makes counted from before its start.
class AppObjects : public AppHarness::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        directDraw.accepted.clear();
        Exclusion(&AppHarness::AcceptAffinity);
        previousReplace = Dededid::SetCursorReplaceFunction(&TakeLikeTheSystem);
        counter.emplace();
        ASSERT_NO_FATAL_FAILURE(StartApp());
        ASSERT_TRUE(HasOutputWindow());
    }
    void TearDown() override {
        AppTest::TearDown();
        counter.reset();
        Dededid::SetCursorReplaceFunction(previousReplace);
    }
    bool HasOutputWindow() {
        HWND output = nullptr;
        for (HWND candidate : GlimraDriver::WindowsOf(GetCurrentProcessId(), L"")) {
            const LONG_PTR extended = GetWindowLongPtrW(candidate, GWL_EXSTYLE);
            if ((extended & WS_EX_TRANSPARENT) && (extended & WS_EX_LAYERED)) {
                output = candidate;
            }
        }
        return output != nullptr;
    }
    void Pump(DWORD milliseconds) {
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        AppFrameDoubles::WaitPumping(never, milliseconds);
        CloseHandle(never);
    }
    // Two events first, so what is made once is in the count compared
    // against; then kEvents more must leave no more objects alive. With
    // makesObjects each event must make some (so that the count sees them).
    void ExpectNoGrowth(const std::function<void(int)>& event, bool makesObjects = true) {
        for (int i = 0; i < 2; ++i) {
            event(i);
        }
        Pump(100);
        const std::size_t before = counter->Live();
        const std::string beforeText = counter->Describe();
        const std::size_t madeBefore = counter->Made();
        for (int i = 0; i < kEvents; ++i) {
            event(i);
        }
        Pump(100);
        EXPECT_LE(counter->Live(), before + kInFlight)
            << "after " << kEvents << " events: " << counter->Describe() << "; before them "
            << beforeText;
        if (makesObjects) {
            EXPECT_GE(counter->Made(), madeBefore + kEvents) << "the events made no objects";
        }
        // Everything the program made is destroyed when it ends.
        app.reset();
        EXPECT_EQ(counter->Live(), 0u) << "after the end: " << counter->Describe();
    }

    std::optional<GuiObjectCounter> counter;
    Dededid::CursorReplaceFunction previousReplace = nullptr;
};

// The system cursors put back when the pointer leaves the magnified display
// and replaced when it comes back.
TEST_F(AppObjects, MonitorCrossingsLeaveNoCursors) {
    ExpectNoGrowth([&](int i) {
        SendMessageW(window, Dededid::App::kPointerCrossedMessage, i % 2 == 0 ? 1 : 0, 0);
    });
}

// A new cursor scheme: the pictures and copies of the standard pointers are
// taken again and the cursors replaced again.
TEST_F(AppObjects, CursorSchemeChangesLeaveNoPicturesOrCursors) {
    ExpectNoGrowth([&](int) { SendMessageW(window, WM_SETTINGCHANGE, SPI_SETCURSORS, 0); });
}

// The shell restarted: the tray icon is added anew.
TEST_F(AppObjects, TrayIconAddedAgainLeavesNoObjects) {
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    ExpectNoGrowth([&](int) { SendMessageW(window, taskbarCreated, 0, 0); },
                   false); // the shell copies the icon; the program need make nothing
}

// A display change: the output window, its bitmap and its device context are
// made anew at the new size.
TEST_F(AppObjects, DisplayChangesLeaveNoOutputObjects) {
    ExpectNoGrowth([&](int i) {
        const int w = i % 2 == 0 ? 800 : width, h = i % 2 == 0 ? 600 : height;
        d3d.mode.Width = UINT(w);
        d3d.mode.Height = UINT(h);
        SendMessageW(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(w, h));
    });
}

} // namespace
