// The hook procedures run on a private hook state with made-up events, so the
// reserved key (which the test desktop cannot type) and a busy lock can be
// shown.

#include "hooklib/HookCore.h"

#include "hooklib/tests/HookTestSupport.h"
#include "tests/support/Await.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace Pellomarck;
using HookTest::PumpUntilTrue;
using HookTest::RecordingWindow;
using HookTest::TypeKey;

// Holds a mutex on a thread of its own for the life of the object.
class LockHolder {
public:
    explicit LockHolder(HANDLE mutex)
        : taken(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        holder = std::thread([this, mutex] {
            WaitForSingleObject(mutex, INFINITE);
            SetEvent(taken);
            WaitForSingleObject(release, INFINITE);
            ReleaseMutex(mutex);
        });
        TestSupport::Await(taken, "another thread to take the lock");
    }
    ~LockHolder() {
        SetEvent(release);
        holder.join();
        CloseHandle(taken);
        CloseHandle(release);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    HANDLE taken;
    HANDLE release;
    std::thread holder;
};

bool IsSignalled(HANDLE event) {
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

class PrivateHookState : public testing::Test {
protected:
    void SetUp() override {
        shared.reservedKey = kReservedKey;
        shared.targetWindow = target.Handle();
        shared.refreshMessage = RegisterWindowMessageW(L"Glimra_HookCoreTest_Message");
        shared.refreshEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        shared.interlock = CreateMutexW(nullptr, FALSE, nullptr);
        ASSERT_NE(target.Handle(), nullptr);
        ASSERT_NE(shared.refreshEvent, nullptr);
        ASSERT_NE(shared.interlock, nullptr);
        ownEvent = shared.refreshEvent;
        ownLock = shared.interlock;
    }
    void TearDown() override {
        CloseHandle(ownEvent);
        CloseHandle(ownLock);
        if (shared.refreshEvent != ownEvent) {
            CloseHandle(shared.refreshEvent);
        }
        if (shared.interlock != ownLock) {
            CloseHandle(shared.interlock);
        }
    }

    LRESULT Key(UINT message, DWORD key, DWORD flags = 0, int code = HC_ACTION) {
        const DWORD scanCode =
            key == kReservedKey ? kReservedScanCode : MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        KBDLLHOOKSTRUCT event{key, scanCode, flags, 0, 0};
        return KeyboardEvent(context, code, message, reinterpret_cast<LPARAM>(&event));
    }
    // A mouse event whose own point is at (by default where the pointer is).
    LRESULT Mouse(UINT message, POINT at = PointerNow()) {
        MSLLHOOKSTRUCT event{};
        event.pt = at;
        return MouseEvent(context, HC_ACTION, message, reinterpret_cast<LPARAM>(&event));
    }
    static POINT PointerNow() {
        POINT pointer{};
        GetCursorPos(&pointer);
        return pointer;
    }
    void ExpectNoHooks() const {
        EXPECT_EQ(shared.mouseHook, nullptr);
        EXPECT_EQ(shared.keyboardHook, nullptr);
        EXPECT_EQ(shared.winEventHook, nullptr);
    }
    // The commands the target has been sent.
    std::vector<WPARAM> Commands() const {
        std::vector<WPARAM> codes;
        for (const HookTest::ReceivedMessage& message : target.messages) {
            if (message.message == shared.refreshMessage) {
                EXPECT_EQ(message.lParam, 0);
                codes.push_back(message.wParam);
            }
        }
        return codes;
    }

    RecordingWindow target;
    HANDLE ownEvent = nullptr;
    HANDLE ownLock = nullptr;
    SharedHookState shared{};
    CursorReport tracking{};
    CursorReport published{};
    HookContext context{&shared, &tracking, &published};
};

TEST_F(PrivateHookState, EveryShortcutSendsItsCodeAndItsKeysAreSwallowed) {
    const std::pair<DWORD, WPARAM> table[] = {
        {VK_DOWN, Down},     {VK_UP, Up},       {VK_LEFT, Left},
        {VK_RIGHT, Right},   {VK_BACK, Back},   {VK_PRIOR, PageUp},
        {VK_NEXT, PageDown}, {VK_SPACE, Space}, {VK_END, End},
    };
    for (const auto& [key, code] : table) {
        target.messages.clear();
        EXPECT_EQ(Key(WM_KEYDOWN, kReservedKey), 1);
        EXPECT_EQ(Key(WM_KEYDOWN, key, LLKHF_EXTENDED), 1);
        EXPECT_EQ(Key(WM_KEYUP, key, LLKHF_EXTENDED), 1);
        EXPECT_EQ(Key(WM_KEYUP, kReservedKey), 0); // the real key-up is passed on
        EXPECT_EQ(Commands(), std::vector<WPARAM>{code}) << "key 0x" << std::hex << key;
    }
    EXPECT_EQ(shared.keys.reservedHeld, 0);
}

TEST_F(PrivateHookState, ReservedKeyUsedForACommandSwallowsOtherKeysAndSystemKeys) {
    EXPECT_EQ(Key(WM_KEYDOWN, kReservedKey), 1);
    EXPECT_EQ(Key(WM_KEYDOWN, VK_RIGHT, LLKHF_EXTENDED), 1);
    EXPECT_EQ(Key(WM_SYSKEYDOWN, VK_MENU), 1);
    EXPECT_EQ(Key(WM_SYSKEYUP, VK_MENU), 1);
    EXPECT_EQ(Key(WM_KEYDOWN, 'A'), 1);
    EXPECT_EQ(Key(WM_KEYUP, 'A'), 1);
    EXPECT_EQ(Key(WM_KEYDOWN, kReservedKey, LLKHF_INJECTED), 1);
    // A key-up whose key-down reached the system is passed on.
    EXPECT_EQ(Key(WM_KEYUP, VK_SHIFT), 0);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{Right});
    EXPECT_EQ(shared.keys.reservedHeld, 1);
    EXPECT_EQ(shared.keys.reservedUsed, 1);
}

// The target belongs to a thread that takes no message until the test lets
// it: a procedure that waited for it would never return.
TEST_F(PrivateHookState, CommandsNeverWaitForTheTargetsThread) {
    const HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> released{false};
    HWND blockedTarget = nullptr;
    std::vector<WPARAM> received;
    std::thread owner([&] {
        RecordingWindow window;
        blockedTarget = window.Handle();
        SetEvent(made);
        WaitForSingleObject(release, INFINITE);
        released = true;
        PumpUntilTrue([&] { return window.messages.size() >= 2; }, 10000);
        for (const HookTest::ReceivedMessage& message : window.messages) {
            if (message.message == shared.refreshMessage) {
                received.push_back(message.wParam);
            }
        }
    });
    // Should a procedure wait after all, this lets it go so the test fails
    // instead of hanging.
    std::thread guard([&] {
        WaitForSingleObject(release, 30000);
        SetEvent(release);
    });
    EXPECT_TRUE(TestSupport::Await(made, "the target's window"));
    ASSERT_NE(blockedTarget, nullptr);
    shared.targetWindow = blockedTarget;
    EXPECT_EQ(Key(WM_KEYDOWN, kReservedKey), 1);
    EXPECT_EQ(Key(WM_KEYDOWN, VK_UP, LLKHF_EXTENDED), 1);
    EXPECT_EQ(Key(WM_KEYDOWN, VK_UP, LLKHF_EXTENDED), 1);
    EXPECT_FALSE(released); // every call returned while the target's thread was blocked
    SetEvent(release);
    guard.join();
    owner.join();
    CloseHandle(made);
    CloseHandle(release);
    EXPECT_EQ(received, (std::vector<WPARAM>{Up, Up}));
}

// A desktop switch (seen by the window-event callback) and a session change
// (asked for from another thread) both end a hold whose key-ups may never come.
TEST_F(PrivateHookState, DesktopSwitchAndSessionChangeEndTheHold) {
    const std::pair<const char*, void (*)(HookContext&)> resets[] = {
        {"desktop switch",
         [](HookContext& c) { WindowEvent(c, EVENT_SYSTEM_DESKTOPSWITCH, nullptr); }},
        {"session change", [](HookContext& c) { RequestKeyReset(c); }},
    };
    for (const auto& [name, reset] : resets) {
        shared.keys = ReservedKeyState{};
        target.messages.clear();
        EXPECT_EQ(Key(WM_KEYDOWN, kReservedKey), 1) << name;
        EXPECT_EQ(Key(WM_KEYDOWN, VK_RIGHT, LLKHF_EXTENDED), 1) << name;
        reset(context);
        EXPECT_EQ(Key(WM_KEYDOWN, VK_UP, LLKHF_EXTENDED), 0) << name;
        EXPECT_EQ(Key(WM_KEYUP, VK_UP, LLKHF_EXTENDED), 0) << name;
        EXPECT_EQ(Key(WM_KEYUP, VK_RIGHT, LLKHF_EXTENDED), 0) << name;
        EXPECT_EQ(Commands(), std::vector<WPARAM>{Right}) << name;
        EXPECT_EQ(shared.keys.reservedHeld, 0) << name;
    }
}

TEST_F(PrivateHookState, NothingIsHeldOrSentWhileTheTargetIsNoWindow) {
    shared.targetWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FF0));
    ASSERT_FALSE(IsWindow(shared.targetWindow));
    EXPECT_EQ(Key(WM_KEYDOWN, kReservedKey), 0);
    EXPECT_EQ(Key(WM_KEYDOWN, VK_RIGHT), 0);
    EXPECT_EQ(shared.keys.reservedHeld, 0);
    shared.keys.reservedHeld = 1;
    EXPECT_EQ(Key(WM_KEYDOWN, 'A'), 0); // frozen: held, yet passed on
    EXPECT_EQ(Key(WM_KEYUP, kReservedKey), 0);
    EXPECT_EQ(shared.keys.reservedHeld, 1);
    EXPECT_EQ(Mouse(WM_MOUSEMOVE), 0);
    EXPECT_EQ(tracking.kind, None);
    EXPECT_FALSE(IsSignalled(shared.refreshEvent));
    shared.targetWindow = target.Handle();
    EXPECT_EQ(Key(WM_KEYDOWN, 'A', 0, -1), 0); // a negative hook code is passed on too
    EXPECT_EQ(shared.keys.reservedHeld, 1);
}

// The hooks only try the lock: with it held elsewhere every one of them
// returns at once and records nothing (a wait would hang this test).
TEST_F(PrivateHookState, HooksDropTheirObservationWhileTheLockIsHeld) {
    tracking.pointerX = -5;
    {
        const LockHolder held(shared.interlock);
        EXPECT_EQ(Mouse(WM_MOUSEMOVE), 0);
        EXPECT_EQ(Key(WM_KEYUP, 'A'), 0);
        EXPECT_EQ(tracking.kind, None);
        EXPECT_EQ(tracking.pointerX, -5);
        EXPECT_FALSE(IsSignalled(shared.refreshEvent));
        // The poll, too, returns without waiting, and reports nothing new:
        // the previous copy's caret, applied again, could win over newer
        // news from elsewhere.
        published.kind = Caret;
        published.caretX = 77;
        CursorReport before = published;
        EXPECT_EQ(Poll(context, 0), &published);
        before.kind = None;
        EXPECT_EQ(std::memcmp(&published, &before, sizeof(before)), 0);
    }
    EXPECT_EQ(Mouse(WM_MOUSEMOVE), 0);
    EXPECT_EQ(tracking.kind, Pointer);
    POINT pointer;
    GetCursorPos(&pointer);
    EXPECT_EQ(tracking.pointerX, pointer.x);
    EXPECT_EQ(tracking.pointerY, pointer.y);
    EXPECT_TRUE(IsSignalled(shared.refreshEvent));
    const CursorReport* report = Poll(context, 0);
    EXPECT_EQ(report->kind, Pointer);
    EXPECT_EQ(tracking.kind, None);
    EXPECT_FALSE(IsSignalled(shared.refreshEvent));
}

// The poll that also ends on a wake of the caller's (the focus tracker's
// auto-reset event): the wake takes nothing from the news, and a wake that
// cannot be waited on still leaves the wait for news (a poll that returned at
// once would make frames spin). Every wait here is far longer than the test.
TEST_F(PrivateHookState, PollEndsOnTheCallersWakeAndWithoutOneStillWaitsForNews) {
    const HANDLE wake = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(wake, nullptr);
    published.kind = Caret;
    EXPECT_EQ(PollOrWake(context, 60000, wake), &published);
    EXPECT_FALSE(IsSignalled(wake)) << "the poll ended for another reason than its wake";
    EXPECT_EQ(published.kind, None);

    SetEvent(wake);
    EXPECT_EQ(Mouse(WM_MOUSEMOVE), 0);
    EXPECT_EQ(PollOrWake(context, 60000, wake)->kind, Pointer);
    EXPECT_FALSE(IsSignalled(shared.refreshEvent));

    // No object has this handle value; the news comes while the poll waits.
    const HANDLE broken = reinterpret_cast<HANDLE>(std::uintptr_t{0x7FFFFFF0});
    std::thread writer([&] {
        Sleep(200);
        Mouse(WM_MOUSEMOVE);
    });
    const CursorReport* report = PollOrWake(context, 60000, broken);
    writer.join();
    EXPECT_EQ(report->kind, Pointer);
    CloseHandle(wake);
}

// The system has not moved the pointer yet when the hook runs: the report
// holds the event's own point, kept to the screen as the system keeps the
// pointer (and to the clip rectangle, which Wine does not keep: below).
TEST_F(PrivateHookState, MoveIsReportedAtItsOwnPointKeptToTheScreen) {
    const LONG width = GetSystemMetrics(SM_CXSCREEN);
    const LONG height = GetSystemMetrics(SM_CYSCREEN);
    const std::pair<POINT, POINT> cases[] = {
        {{123, 45}, {123, 45}},
        {{width + 40, -3}, {width - 1, 0}},
        {{-50, height + 7}, {0, height - 1}},
        {{width - 1, height - 1}, {width - 1, height - 1}},
    };
    for (const auto& [at, reported] : cases) {
        tracking.kind = None;
        ResetEvent(shared.refreshEvent);
        EXPECT_EQ(Mouse(WM_MOUSEMOVE, at), 0);
        EXPECT_EQ(tracking.kind, Pointer);
        EXPECT_EQ(tracking.pointerX, reported.x) << at.x << ", " << at.y;
        EXPECT_EQ(tracking.pointerY, reported.y) << at.x << ", " << at.y;
        EXPECT_TRUE(IsSignalled(shared.refreshEvent));
    }
}

TEST(KeepPointWithin, GivesTheNearestPointInsideAndLeavesAnEmptyRectAlone) {
    const RECT clip{100, 100, 200, 200};
    struct Case {
        POINT at;
        RECT rect;
        POINT kept;
    };
    const Case cases[] = {
        {{150, 160}, clip, {150, 160}},     {{50, 300}, clip, {100, 199}},
        {{1300, 20}, clip, {199, 100}},     {{200, 200}, clip, {199, 199}},
        {{100, 99}, clip, {100, 100}},      {{-1920, 5}, RECT{-1920, 0, 0, 1080}, {-1920, 5}},
        {{7, 8}, RECT{0, 0, 0, 0}, {7, 8}},
    };
    for (const Case& c : cases) {
        const POINT kept = KeepPointWithin(c.at, c.rect);
        EXPECT_EQ(kept.x, c.kept.x) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(kept.y, c.kept.y) << c.at.x << ", " << c.at.y;
    }
}

// Clicks only leave their time, which the focus tracker asks for; wheel
// turns and moves leave none.
TEST_F(PrivateHookState, ClicksRecordOnlyTheirTimeAndWheelTurnsNothing) {
    DWORD tick = 0;
    EXPECT_FALSE(LastMouseButton(context, &tick));
    EXPECT_EQ(Mouse(WM_MOUSEWHEEL), 0);
    EXPECT_EQ(Mouse(WM_MOUSEMOVE), 0);
    EXPECT_FALSE(LastMouseButton(context, &tick));
    tracking.kind = None;
    ResetEvent(shared.refreshEvent);
    for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_XBUTTONUP}) {
        const DWORD before = GetTickCount();
        EXPECT_EQ(Mouse(message), 0);
        ASSERT_TRUE(LastMouseButton(context, &tick)) << message;
        EXPECT_LE(tick - before, GetTickCount() - before) << message;
    }
    EXPECT_EQ(tracking.kind, None);
    EXPECT_FALSE(IsSignalled(shared.refreshEvent));
}

// Where the view goes after a foreground change is the focus tracker's
// decision alone: the library records none, and ends no hold for one.
TEST_F(PrivateHookState, WindowEventsOtherThanADesktopSwitchChangeNothing) {
    RecordingWindow other(L"Other", WS_POPUP | WS_VISIBLE, RECT{100, 50, 301, 251});
    EXPECT_EQ(Key(WM_KEYDOWN, kReservedKey), 1);
    for (const DWORD event : {DWORD(EVENT_SYSTEM_FOREGROUND), DWORD(EVENT_OBJECT_CREATE),
                              DWORD(EVENT_SYSTEM_CAPTURESTART)}) {
        WindowEvent(context, event, other.Handle());
    }
    EXPECT_EQ(tracking.kind, None);
    EXPECT_EQ(tracking.focusWindow, nullptr);
    EXPECT_FALSE(IsSignalled(shared.refreshEvent));
    EXPECT_EQ(shared.keys.reservedHeld, 1);
}

// A low-level keyboard hook of the test's own: it records the injected key
// events that reach the system and keeps them from the desktop.
std::vector<KBDLLHOOKSTRUCT> gSeenKeys;
std::vector<WPARAM> gSeenMessages;

LRESULT CALLBACK WatchInjectedKeys(int code, WPARAM message, LPARAM event) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(event);
    if (code == HC_ACTION && (key->flags & LLKHF_INJECTED) != 0) {
        gSeenKeys.push_back(*key);
        gSeenMessages.push_back(message);
        return 1;
    }
    return CallNextHookEx(nullptr, code, message, event);
}

class ReplayWatch {
public:
    ReplayWatch()
        : hook(SetWindowsHookExW(WH_KEYBOARD_LL, WatchInjectedKeys, GetModuleHandleW(nullptr), 0)) {
        gSeenKeys.clear();
        gSeenMessages.clear();
    }
    ~ReplayWatch() { UnhookWindowsHookEx(hook); }
    ReplayWatch(const ReplayWatch&) = delete;
    ReplayWatch& operator=(const ReplayWatch&) = delete;
    bool Installed() const { return hook != nullptr; }

private:
    HHOOK hook;
};

TEST_F(PrivateHookState, LoneReservedKeyIsReplayedToTheSystem) {
    const ReplayWatch watch;
    ASSERT_TRUE(watch.Installed());
    EXPECT_EQ(Key(WM_KEYDOWN, kReservedKey), 1);
    EXPECT_EQ(Key(WM_KEYUP, kReservedKey), 0);
    PumpUntilTrue([] { return gSeenKeys.size() >= 2; }, 5000);
    ASSERT_EQ(gSeenKeys.size(), 2u);
    EXPECT_EQ(gSeenMessages[0], static_cast<WPARAM>(WM_KEYDOWN));
    EXPECT_EQ(gSeenMessages[1], static_cast<WPARAM>(WM_KEYUP));
    for (const KBDLLHOOKSTRUCT& key : gSeenKeys) {
        EXPECT_EQ(key.scanCode, 0x29u);
        EXPECT_NE(key.flags & LLKHF_INJECTED, 0u);
        EXPECT_EQ(key.dwExtraInfo, kOwnInjection);
    }
    EXPECT_TRUE(Commands().empty());
}

// The hook's own replay passes it untouched, even the reserved key; the same
// key injected by another program (an on-screen keyboard) is the reserved
// key, unless that program runs at a lower integrity level.
TEST_F(PrivateHookState, OnlyItsOwnInjectedKeysPassTheHookUntouched) {
    const auto injected = [&](UINT message, ULONG_PTR extraInfo, DWORD flags = LLKHF_INJECTED) {
        KBDLLHOOKSTRUCT event{VK_OEM_3, kReservedScanCode, flags, 0, extraInfo};
        return KeyboardEvent(context, HC_ACTION, message, reinterpret_cast<LPARAM>(&event));
    };
    EXPECT_EQ(injected(WM_KEYDOWN, kOwnInjection), 0);
    EXPECT_EQ(shared.keys.reservedHeld, 0);
    EXPECT_EQ(injected(WM_KEYDOWN, 0, LLKHF_INJECTED | LLKHF_LOWER_IL_INJECTED), 0);
    EXPECT_EQ(shared.keys.reservedHeld, 0);
    EXPECT_EQ(injected(WM_KEYDOWN, 0), 1); // the on-screen keyboard's Glimra key
    EXPECT_EQ(shared.keys.reservedHeld, 1);
    EXPECT_EQ(Key(WM_KEYDOWN, VK_UP, LLKHF_EXTENDED | LLKHF_INJECTED), 1);
    EXPECT_EQ(Key(WM_KEYUP, VK_UP, LLKHF_EXTENDED | LLKHF_INJECTED), 1);
    EXPECT_EQ(injected(WM_KEYUP, 0), 0);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{Up});
    EXPECT_EQ(shared.keys.reservedHeld, 0);
}

// The US layout's key below Escape, then a letter before its release: the
// system gets both key-downs in the order they were typed.
TEST_F(PrivateHookState, LetterBeforeTheReleaseReachesTheSystemAfterTheReservedKey) {
    const ReplayWatch watch;
    ASSERT_TRUE(watch.Installed());
    const DWORD letterScan = MapVirtualKeyW('A', MAPVK_VK_TO_VSC);
    KBDLLHOOKSTRUCT grave{VK_OEM_3, kReservedScanCode, 0, 0, 0};
    KBDLLHOOKSTRUCT letter{'A', letterScan, 0, 0, 0};
    EXPECT_EQ(KeyboardEvent(context, HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&grave)), 1);
    EXPECT_EQ(KeyboardEvent(context, HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&letter)), 1);
    PumpUntilTrue([] { return gSeenKeys.size() >= 2; }, 5000);
    ASSERT_EQ(gSeenKeys.size(), 2u);
    EXPECT_EQ(gSeenKeys[0].vkCode, static_cast<DWORD>(VK_OEM_3));
    EXPECT_EQ(gSeenKeys[0].scanCode, kReservedScanCode);
    EXPECT_EQ(gSeenKeys[1].vkCode, static_cast<DWORD>('A'));
    EXPECT_EQ(gSeenKeys[1].scanCode, letterScan);
    EXPECT_EQ(gSeenMessages, (std::vector<WPARAM>{WM_KEYDOWN, WM_KEYDOWN}));
    EXPECT_EQ(shared.keys.reservedHeld, 0);
    // Both real key-ups pass; the reserved key's gives nothing back.
    EXPECT_EQ(KeyboardEvent(context, HC_ACTION, WM_KEYUP, reinterpret_cast<LPARAM>(&letter)), 0);
    EXPECT_EQ(KeyboardEvent(context, HC_ACTION, WM_KEYUP, reinterpret_cast<LPARAM>(&grave)), 0);
    keybd_event(VK_OEM_3, 0x55, KEYEVENTF_KEYUP, 0); // marker: a replay would come before it
    PumpUntilTrue([] { return gSeenKeys.size() >= 3; }, 5000);
    ASSERT_EQ(gSeenKeys.size(), 3u);
    EXPECT_EQ(gSeenKeys[2].scanCode, 0x55u);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(PrivateHookState, ReservedKeyUsedForACommandIsNotReplayed) {
    const ReplayWatch watch;
    ASSERT_TRUE(watch.Installed());
    Key(WM_KEYDOWN, kReservedKey);
    Key(WM_KEYDOWN, VK_SPACE);
    Key(WM_KEYUP, VK_SPACE);
    Key(WM_KEYUP, kReservedKey);
    // A marker injected after: once it has come through, a replay would have.
    keybd_event(static_cast<BYTE>(kReservedKey), 0x55, KEYEVENTF_KEYUP, 0);
    PumpUntilTrue([] { return !gSeenKeys.empty(); }, 5000);
    ASSERT_EQ(gSeenKeys.size(), 1u);
    EXPECT_EQ(gSeenKeys[0].scanCode, 0x55u);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{Space});
}

// The keyboard procedure installed as a real low-level hook over the
// fixture's private state, fed with input sent to the desktop.
HookContext* gInstalledContext = nullptr;

LRESULT CALLBACK PrivateKeyboardProc(int code, WPARAM message, LPARAM event) {
    return KeyboardEvent(*gInstalledContext, code, message, event);
}

TEST_F(PrivateHookState, SwallowedKeysNeverReachTheFocusedWindow) {
    RecordingWindow focused(L"Focused", WS_POPUP | WS_VISIBLE, RECT{60, 60, 260, 260});
    SetForegroundWindow(focused.Handle());
    SetFocus(focused.Handle());
    gInstalledContext = &context;
    const HHOOK hook =
        SetWindowsHookExW(WH_KEYBOARD_LL, PrivateKeyboardProc, GetModuleHandleW(nullptr), 0);
    ASSERT_NE(hook, nullptr);
    // The desktop cannot type the reserved key: its key-down comes made up.
    EXPECT_EQ(Key(WM_KEYDOWN, kReservedKey), 1);
    TypeKey(VK_RIGHT, KEYEVENTF_EXTENDEDKEY);
    TypeKey('A');
    PumpUntilTrue([&] { return !Commands().empty(); }, 5000);
    HookTest::PumpUntil(nullptr, 50);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{Right});
    EXPECT_EQ(focused.keyDowns, 0);
    EXPECT_EQ(focused.typed, L"");
    // Released: keys reach the window again.
    EXPECT_EQ(Key(WM_KEYUP, kReservedKey), 0);
    TypeKey('B');
    PumpUntilTrue([&] { return !focused.typed.empty(); }, 5000);
    UnhookWindowsHookEx(hook);
    gInstalledContext = nullptr;
    EXPECT_EQ(focused.typed, L"b");
    EXPECT_EQ(Commands(), std::vector<WPARAM>{Right});
}

LRESULT CALLBACK PrivateMouseProc(int code, WPARAM message, LPARAM event) {
    return MouseEvent(*gInstalledContext, code, message, event);
}
void CALLBACK PrivateWindowEventProc(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD,
                                     DWORD) {
    WindowEvent(*gInstalledContext, event, window);
}

// Windows removes a low-level hook that kept input waiting too long and says
// nothing; here the test removes them behind the state's back. Input that
// then reaches no hook for a second brings them back, with the lock and the
// event the poll may be waiting on kept.
TEST_F(PrivateHookState, HooksTheSystemRemovedAreInstalledAgain) {
    gInstalledContext = &context;
    shared.module = GetModuleHandleW(nullptr);
    shared.refreshEvent = nullptr;
    shared.interlock = nullptr;
    ASSERT_TRUE(InstallHooks(
        context, target.Handle(),
        HookProcedures{PrivateMouseProc, PrivateKeyboardProc, PrivateWindowEventProc}));
    const SharedHookState installed = shared;
    const auto pointerReaches = [&](LONG x) {
        return PumpUntilTrue([&] { return tracking.pointerX == x; }, 5000);
    };
    HookTest::MovePointerTo(300, 310);
    ASSERT_TRUE(pointerReaches(300));
    HookTest::PumpUntil(nullptr, 1200);
    EXPECT_FALSE(RenewHooks(context)); // every input reached a hook

    UnhookWindowsHookEx(shared.mouseHook);
    UnhookWindowsHookEx(shared.keyboardHook);
    shared.keys.reservedHeld = 1; // a hold whose key-up now goes by unseen
    HookTest::MovePointerTo(320, 330);
    EXPECT_FALSE(pointerReaches(320)); // no hook any more (waits the whole five seconds)
    EXPECT_TRUE(RenewHooks(context));
    EXPECT_NE(shared.mouseHook, installed.mouseHook);
    EXPECT_NE(shared.keyboardHook, installed.keyboardHook);
    EXPECT_EQ(shared.winEventHook, installed.winEventHook);
    EXPECT_EQ(shared.refreshEvent, installed.refreshEvent);
    EXPECT_EQ(shared.interlock, installed.interlock);
    EXPECT_EQ(shared.keys.reservedHeld, 0);
    EXPECT_FALSE(RenewHooks(context)); // not again so soon
    HookTest::MovePointerTo(340, 350);
    EXPECT_TRUE(pointerReaches(340));

    EXPECT_TRUE(UninstallHooks(context));
    EXPECT_FALSE(RenewHooks(context)); // nothing to renew once removed
    EXPECT_EQ(shared.mouseHook, nullptr);
    gInstalledContext = nullptr;
}

LRESULT CALLBACK PassOn(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
void CALLBACK IgnoreEvent(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {}

TEST_F(PrivateHookState, InstallClearsTheKeyFlagsAndKeepsHooksAndObjectsAlreadyMade) {
    const HookProcedures procedures{PassOn, PassOn, IgnoreEvent};
    shared.module = GetModuleHandleW(nullptr);
    shared.keys.reservedHeld = 1;
    shared.keys.reservedUsed = 1;
    shared.keysResetRequested = 1;
    shared.refreshEvent = nullptr;
    shared.interlock = nullptr;
    RecordingWindow other;
    EXPECT_TRUE(InstallHooks(context, target.Handle(), procedures));
    EXPECT_EQ(shared.keys.reservedHeld, 0);
    EXPECT_EQ(shared.keys.reservedUsed, 0);
    EXPECT_EQ(shared.keysResetRequested, 0);
    EXPECT_NE(shared.mouseHook, nullptr);
    EXPECT_NE(shared.keyboardHook, nullptr);
    EXPECT_NE(shared.winEventHook, nullptr);
    ASSERT_NE(shared.refreshEvent, nullptr);
    ASSERT_NE(shared.interlock, nullptr);
    EXPECT_TRUE(IsSignalled(shared.refreshEvent)); // made signalled: the first poll returns
    const SharedHookState first = shared;
    // A second install replaces only the target: the poll may be waiting on
    // the event it has.
    ResetEvent(shared.refreshEvent);
    EXPECT_TRUE(InstallHooks(context, other.Handle(), procedures));
    EXPECT_EQ(shared.targetWindow, other.Handle());
    EXPECT_EQ(shared.mouseHook, first.mouseHook);
    EXPECT_EQ(shared.keyboardHook, first.keyboardHook);
    EXPECT_EQ(shared.winEventHook, first.winEventHook);
    EXPECT_EQ(shared.refreshEvent, first.refreshEvent);
    EXPECT_EQ(shared.interlock, first.interlock);
    // The pointer it read again is news: a poll that waits takes it.
    EXPECT_TRUE(IsSignalled(shared.refreshEvent));
    EXPECT_TRUE(UninstallHooks(context));
    EXPECT_FALSE(UninstallHooks(context));
    ExpectNoHooks();
    EXPECT_EQ(shared.refreshEvent, nullptr);
    EXPECT_EQ(shared.interlock, nullptr);
    EXPECT_EQ(shared.targetWindow, other.Handle());
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(first.refreshEvent, &flags)); // closed
    EXPECT_FALSE(GetHandleInformation(first.interlock, &flags));
}

// Before the hooks are installed there is neither event nor lock: the poll
// and parking never wait, and parking moves the pointer without publishing.
TEST_F(PrivateHookState, WithoutInstallationPollAndParkNeitherWaitNorPublish) {
    shared.refreshEvent = nullptr;
    shared.interlock = nullptr;
    tracking.kind = Caret;
    EXPECT_EQ(Poll(context, INFINITE), &published);
    EXPECT_EQ(published.kind, None); // nothing copied
    EXPECT_EQ(tracking.kind, Caret);
    EXPECT_FALSE(Park(context));
    POINT pointer;
    GetCursorPos(&pointer);
    EXPECT_EQ(pointer.x, GetSystemMetrics(SM_CXSCREEN) / 2);
    EXPECT_EQ(pointer.y, GetSystemMetrics(SM_CYSCREEN) / 2);
}

} // namespace
