// The caret's conversion to the screen against stand-ins of the system's DPI
// calls, which answer as Windows documents: a thread in a window's DPI
// context sees that window's coordinates (those of 96 DPI for a window
// without awareness on a scaled monitor), and
// LogicalToPhysicalPointForPerMonitorDPI scales a point of such a window's
// logical screen to physical pixels.

#include "hooklib/CaretPoint.h"

#include <gtest/gtest.h>

namespace {

using Pellomarck::CaretToScreen;
using Pellomarck::DpiCalls;

// Contexts are opaque handles: two made-up values stand for them.
const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x34));
const HANDLE kUnaware = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x11));

// One window on one monitor at 0, 0 whose scale is percent / 100; its client
// area starts at clientX, clientY physical pixels.
struct Desktop {
    HANDLE windowContext = kUnaware;
    int percent = 100;
    LONG clientX = 0;
    LONG clientY = 0;
    HANDLE threadContext = kPerMonitorAware; // Glimra's own
    bool setFails = false;
    int contextChanges = 0;
};
Desktop gDesktop;

HANDLE WINAPI WindowContext(HWND) {
    return gDesktop.windowContext;
}
HANDLE WINAPI SetThreadContext(HANDLE context) {
    if (gDesktop.setFails) {
        return nullptr;
    }
    ++gDesktop.contextChanges;
    const HANDLE previous = gDesktop.threadContext;
    gDesktop.threadContext = context;
    return previous;
}
// The window's logical units scaled to the monitor, unless the thread sees
// physical pixels (per-monitor aware) or the window is itself aware.
bool ThreadSeesLogical() {
    return gDesktop.threadContext == kUnaware && gDesktop.windowContext == kUnaware;
}
BOOL WINAPI ClientToScreenDouble(HWND, POINT* point) {
    if (ThreadSeesLogical()) {
        point->x += gDesktop.clientX * 100 / gDesktop.percent;
        point->y += gDesktop.clientY * 100 / gDesktop.percent;
    } else {
        point->x += gDesktop.clientX;
        point->y += gDesktop.clientY;
    }
    return TRUE;
}
BOOL WINAPI LogicalToPhysical(HWND, POINT* point) {
    if (gDesktop.windowContext == kUnaware) {
        point->x = point->x * gDesktop.percent / 100;
        point->y = point->y * gDesktop.percent / 100;
    }
    return TRUE;
}

const DpiCalls kCalls{WindowContext, SetThreadContext, LogicalToPhysical, ClientToScreenDouble};
const HWND kWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234));

TEST(CaretToScreen, ConvertsInTheWindowsOwnUnits) {
    struct Case {
        const char* name;
        Desktop desktop;
        DpiCalls calls;
        POINT caret; // in the window's client units
        POINT onScreen;
    };
    const DpiCalls plain{nullptr, nullptr, nullptr, ClientToScreenDouble};
    const Case cases[] = {
        {"unaware window, unscaled", {kUnaware, 100, 300, 210}, kCalls, {40, 10}, {340, 220}},
        // Its client area starts at 200, 140 in its own terms; the caret 40,
        // 10 further lies at 240, 150, which is 360, 225 in physical pixels.
        {"unaware window at 150 %", {kUnaware, 150, 300, 210}, kCalls, {40, 10}, {360, 225}},
        {"unaware window at 200 %", {kUnaware, 200, 300, 210}, kCalls, {40, 10}, {380, 230}},
        {"per-monitor-aware window at 150 %",
         {kPerMonitorAware, 150, 300, 210},
         kCalls,
         {60, 15},
         {360, 225}},
        // Before Windows 10 version 1607: the plain conversion.
        {"no DPI calls", {kUnaware, 150, 300, 210}, plain, {40, 10}, {340, 220}},
        // The context could not be taken: converted in Glimra's own, and
        // not scaled a second time.
        {"context refused",
         {kUnaware, 150, 300, 210, kPerMonitorAware, true},
         kCalls,
         {40, 10},
         {340, 220}},
    };
    for (const Case& c : cases) {
        gDesktop = c.desktop;
        POINT point = c.caret;
        EXPECT_TRUE(CaretToScreen(c.calls, kWindow, point)) << c.name;
        EXPECT_EQ(point.x, c.onScreen.x) << c.name;
        EXPECT_EQ(point.y, c.onScreen.y) << c.name;
        EXPECT_EQ(gDesktop.threadContext, kPerMonitorAware) << c.name << ": context not put back";
    }
}

TEST(CaretToScreen, SystemCallsConvertAnUnscaledWindowPlainly) {
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 120, 80, 50, 50, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    POINT point{7, 9};
    EXPECT_TRUE(CaretToScreen(Pellomarck::SystemDpiCalls(), window, point));
    EXPECT_EQ(point.x, 127);
    EXPECT_EQ(point.y, 89);
    DestroyWindow(window);
}

} // namespace
