// The focus point following keyboard focus and carets reported by a program
// of real windows: the focus tracker, the hook library loaded as the program
// loads it and a render thread whose lens records where it was asked to
// magnify. The program's windows run on a thread of their own, as another
// program would, and answer accessibility requests with their own objects.

#include "app/FocusTracker.h"
#include "app/RenderThread.h"
#include "hookclient/PellomarckLoader.h"
#include "hooklib/tests/HookTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Await.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <oleacc.h>
#include <thread>

namespace Dededid {
namespace {

// A popup without frame at 500, 300, so client and screen differ by that.
constexpr int kProgramX = 500;
constexpr int kProgramY = 300;
// The two buttons and their centres on the screen.
constexpr RECT kFirstButton{20, 20, 140, 50};
constexpr POINT kFirstCentre{580, 335};
constexpr RECT kSecondButton{20, 70, 140, 100};
constexpr POINT kSecondCentre{580, 385};
// A window with a caret of the system, at 700, 450 on the screen.
constexpr RECT kEditor{200, 150, 350, 250};
// A window whose caret is known only to its accessible object.
constexpr RECT kOwnCaretWindow{200, 20, 350, 120};
constexpr RECT kOwnCaretOnScreen{760, 330, 762, 346};
// A list whose accessible object answers only when the test lets it.
constexpr RECT kBlockedList{20, 150, 170, 250};

// An accessible object that knows the location of its children (or of the
// caret it stands for) and nothing else. With a gate it enters, says so and
// waits for the gate before it answers, as a hung program would.
class LocatedObject : public IAccessible {
public:
    LocatedObject(RECT location, HANDLE gate, HANDLE entered)
        : location(location), gate(gate), entered(entered) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--references); }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible: children are simple elements, located here.
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
        *child = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT) override {
        if (gate != nullptr) {
            SetEvent(entered);
            WaitForSingleObject(gate, INFINITE);
        }
        *left = location.left;
        *top = location.top;
        *width = location.right - location.left;
        *height = location.bottom - location.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR*, VARIANT, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG, LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    RECT location;
    HANDLE gate;
    HANDLE entered;
    std::atomic<LONG> references{1}; // owned by the program, never freed through COM
};

// The program under the magnifier: its windows live on a thread of its own,
// which runs what the test hands it.
class Program {
public:
    Program()
        : blockedGate(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          blockedEntered(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          ownCaret(kOwnCaretOnScreen, nullptr, nullptr),
          blockedItems(RECT{530, 460, 650, 480}, blockedGate, blockedEntered) {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread = std::thread([this, ready] { Run(ready); });
        TestSupport::Await(ready, "the program's windows");
        CloseHandle(ready);
    }
    ~Program() {
        Release();
        PostMessageW(main, WM_CLOSE, 0, 0);
        thread.join();
        CloseHandle(blockedGate);
        CloseHandle(blockedEntered);
    }

    // Runs work on the program's thread and waits for it.
    void Do(const std::function<void()>& work) {
        SendMessageW(main, kRunMessage, 0, reinterpret_cast<LPARAM>(&work));
    }
    // Lets the blocked accessible object answer.
    void Release() { SetEvent(blockedGate); }

    HWND main = nullptr;
    HWND firstButton = nullptr;
    HWND secondButton = nullptr;
    HWND editor = nullptr;
    HWND ownCaretWindow = nullptr;
    HWND blockedList = nullptr;
    HANDLE blockedGate;
    HANDLE blockedEntered;
    static constexpr UINT kRunMessage = WM_APP + 1;
    static constexpr UINT kRaiseBlockedFocus = WM_APP + 2;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Program*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_NCCREATE) {
            self = static_cast<Program*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        if (self != nullptr) {
            if (message == kRunMessage) {
                (*reinterpret_cast<const std::function<void()>*>(lParam))();
                return 0;
            }
            if (message == kRaiseBlockedFocus) {
                NotifyWinEvent(EVENT_OBJECT_FOCUS, self->blockedList, OBJID_CLIENT, 1);
                return 0;
            }
            if (message == WM_GETOBJECT) {
                const LONG object = LONG(lParam);
                if (window == self->ownCaretWindow && object == OBJID_CARET) {
                    return LresultFromObject(IID_IAccessible, wParam, &self->ownCaret);
                }
                if (window == self->blockedList && object == OBJID_CLIENT) {
                    return LresultFromObject(IID_IAccessible, wParam, &self->blockedItems);
                }
            }
            if (message == WM_CLOSE && window == self->main) {
                DestroyWindow(window);
                PostQuitMessage(0);
                return 0;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND Child(const wchar_t* className, RECT r, DWORD style = 0) {
        return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, main, nullptr,
                               GetModuleHandleW(nullptr), this);
    }

    void Run(HANDLE ready) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Program::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"GlimraFocusTestProgram";
        RegisterClassW(&windowClass);
        main = CreateWindowExW(0, windowClass.lpszClassName, L"Focus test program",
                               WS_POPUP | WS_VISIBLE, kProgramX, kProgramY, 400, 300, nullptr,
                               nullptr, windowClass.hInstance, this);
        firstButton = Child(L"BUTTON", kFirstButton, BS_PUSHBUTTON);
        secondButton = Child(L"BUTTON", kSecondButton, BS_PUSHBUTTON);
        editor = Child(windowClass.lpszClassName, kEditor);
        ownCaretWindow = Child(windowClass.lpszClassName, kOwnCaretWindow);
        blockedList = Child(windowClass.lpszClassName, kBlockedList);
        SetForegroundWindow(main);
        SetEvent(ready);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
        CoUninitialize();
    }

    LocatedObject ownCaret;
    LocatedObject blockedItems;
    std::thread thread;
};

// Draws nothing; remembers where each frame was asked to magnify.
class RecordingLens : public Lens::_Base {
public:
    explicit RecordingLens(HANDLE rendered) : rendered(rendered) {}
    bool Render(Raster::PixelBuffer&, int x, int y) override {
        focus.store(std::int64_t(x) << 32 | std::uint32_t(y));
        SetEvent(rendered);
        return true;
    }
    const wchar_t* Name() const override { return L"Recording"; }
    bool ShowsBackground() const override { return true; }

    POINT Focus() const {
        const std::int64_t value = focus.load();
        return POINT{LONG(value >> 32), LONG(std::int32_t(value))};
    }

private:
    HANDLE rendered;
    std::atomic<std::int64_t> focus{0};
};

// The screen for every frame, each lease a changed desktop (as Direct3D 9
// reads it), so every frame asks the lens.
struct EveryFrameCapture : Orvex::DirectX::FrameCapture {
    explicit EveryFrameCapture(Raster::PixelBuffer& screen) : screen(screen) {}
    bool Create() override { return true; }
    Orvex::DirectX::CaptureLease Acquire() override {
        return Orvex::DirectX::CaptureLease(*this, true);
    }
    unsigned PollMilliseconds() const override { return 100; }
    Raster::PixelBuffer* LeasePicture() override { return &screen; }
    void EndLease() override {}

    Raster::PixelBuffer& screen;
};

class FocusFollowing : public ::testing::Test, public RenderThreadOwner {
protected:
    void SetUp() override {
        ASSERT_NE(loader.PollCursorDataOrWake, nullptr);
        hooksReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        hooksStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        hooks = std::thread([this] { PumpHooks(); });
        ASSERT_TRUE(TestSupport::Await(hooksReady, "the hook thread to install the hooks"));
        ASSERT_TRUE(installed);
        ASSERT_TRUE(tracker.Start(0, loader.MouseButtonTime));
        ASSERT_TRUE(Raster::Allocate(screen, 32, 64, 48, true));
        gate.Open();
        ASSERT_TRUE(frames.Start(*this, 0));
        ASSERT_TRUE(PointerLeadsTo(POINT{100, 100}));
    }
    void TearDown() override {
        program.Release();
        frames.Stop();
        tracker.Stop(INFINITE);
        SetEvent(hooksStop);
        hooks.join();
        Raster::Release(screen);
        for (HANDLE h : {rendered, hooksReady, hooksStop}) {
            CloseHandle(h);
        }
    }

    void PumpHooks() {
        installed = loader.InstallHook(target.Handle());
        SetEvent(hooksReady);
        while (!HookTest::PumpUntil(hooksStop, INFINITE)) {
        }
        loader.UninstallHook();
    }

    // Waits frame by frame until the lens is asked to magnify at point; false
    // when frames stop coming, or a good many frames never get there.
    bool FocusReaches(POINT point, int frames = 300) {
        for (int frame = 0; frame < frames; ++frame) {
            if (WaitForSingleObject(rendered, 10000) != WAIT_OBJECT_0) {
                return false;
            }
            const POINT focus = lens.Focus();
            if (focus.x == point.x && focus.y == point.y) {
                return true;
            }
        }
        const POINT focus = lens.Focus();
        ADD_FAILURE() << "focus stayed at " << focus.x << ", " << focus.y;
        return false;
    }

    Focus::FocusNews SlotRecord() const {
        Focus::FocusNews news;
        // False only while a record is being written.
        TestSupport::AwaitTrue([&] { return tracker.Read(news); }, "a focus record to read");
        return news;
    }

    // Moves the pointer to point until the lens is asked to magnify there.
    // Under load Wine may read the pointer back before its X server has
    // moved it, so a move that was read at the old place is made again.
    bool PointerLeadsTo(POINT point) {
        for (int attempt = 0; attempt < 15; ++attempt) {
            HookTest::MovePointerTo(point.x, point.y);
            for (int frame = 0; frame < 20; ++frame) {
                if (WaitForSingleObject(rendered, 10000) != WAIT_OBJECT_0) {
                    return false;
                }
                const POINT focus = lens.Focus();
                if (focus.x == point.x && focus.y == point.y) {
                    return true;
                }
            }
        }
        const POINT focus = lens.Focus();
        ADD_FAILURE() << "focus stayed at " << focus.x << ", " << focus.y;
        return false;
    }

    // RenderThreadOwner
    FrameGate& Gate() override { return gate; }
    bool HasCursorPoll() const override { return true; }
    // As the application polls: news of the slot ends the library's wait.
    const Pellomarck::CursorReport* PollCursor(DWORD milliseconds) override {
        return loader.PollCursorDataOrWake(milliseconds, tracker.NewsEvent());
    }
    DWORD PollMilliseconds() const override { return capture.PollMilliseconds(); }
    Orvex::DirectX::CaptureLease CaptureScreen() override { return capture.Acquire(); }
    bool PresentFrame(const Raster::PixelBuffer&) override { return true; }
    Lens::_Base* CurrentLens() const override { return const_cast<RecordingLens*>(&lens); }
    const Lens::LensSettings& Settings() const override { return settings; }
    const FocusBounds& Bounds() const override { return bounds; }
    Raster::ColourEffect CursorColour() const override { return Raster::kNoEffect; }
    bool ReadFocusNews(Focus::FocusNews& news) const override { return tracker.Read(news); }

    FrameGate gate;
    HANDLE rendered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE hooksReady = nullptr;
    HANDLE hooksStop = nullptr;
    FocusBounds bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    Raster::PixelBuffer screen{};
    EveryFrameCapture capture{screen};
    Lens::LensSettings settings;
    RecordingLens lens{rendered};
    PellomarckLoader loader;
    HookTest::RecordingWindow target;
    std::thread hooks;
    BOOL installed = FALSE;
    Focus::FocusTracker tracker;
    Program program;
    RenderThread frames;
};

TEST_F(FocusFollowing, FocusMovedBetweenButtonsIsFollowedToEachCentre) {
    program.Do([&] { SetFocus(program.firstButton); });
    EXPECT_TRUE(FocusReaches(kFirstCentre));
    program.Do([&] { SetFocus(program.secondButton); });
    EXPECT_TRUE(FocusReaches(kSecondCentre));
}

// Brought to the front with the keys (Alt+Tab): the view goes to the window,
// to its caret when it has one. Wine raises no foreground event of its own;
// the program raises it, as Windows would on activation.
TEST_F(FocusFollowing, WindowBroughtToTheFrontWithTheKeysIsFollowed) {
    const POINT mainCentre{kProgramX + 200, kProgramY + 150};
    ASSERT_TRUE(
        HookTest::PumpUntilTrue([&] { return GetForegroundWindow() == program.main; }, 5000));
    program.Do(
        [&] { NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, program.main, OBJID_WINDOW, CHILDID_SELF); });
    EXPECT_TRUE(FocusReaches(mainCentre));
    program.Do([&] {
        SetFocus(program.editor);
        CreateCaret(program.editor, nullptr, 2, 16);
        SetCaretPos(30, 40);
        ShowCaret(program.editor);
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, program.main, OBJID_WINDOW, CHILDID_SELF);
    });
    EXPECT_TRUE(FocusReaches(POINT{kProgramX + kEditor.left + 30, kProgramY + kEditor.top + 40}));
    program.Do([&] { DestroyCaret(); });
}

// A click brought it to the front (here, a click on another window, as on a
// taskbar button): the view stays with the pointer. The hook library's mouse
// hook tells the click.
TEST_F(FocusFollowing, WindowBroughtToTheFrontByAClickLeavesTheView) {
    HookTest::RecordingWindow button(L"Taskbar button", WS_POPUP | WS_VISIBLE,
                                     RECT{40, 640, 240, 740});
    ASSERT_TRUE(PointerLeadsTo(POINT{140, 690}));
    const Focus::FocusNews before = SlotRecord();
    INPUT click[2]{};
    click[0].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1] = click[0];
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
    DWORD clicked = 0;
    ASSERT_TRUE(HookTest::PumpUntilTrue(
        [&] { return loader.MouseButtonTime(&clicked) && GetTickCount() - clicked < 400; }, 5000));
    // The click reached its window and activated it.
    ASSERT_TRUE(
        HookTest::PumpUntilTrue([&] { return GetForegroundWindow() == button.Handle(); }, 5000));
    program.Do([&] {
        SetForegroundWindow(program.main);
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, program.main, OBJID_WINDOW, CHILDID_SELF);
    });
    // The tracker takes events the moment they come; a frame later the
    // view would have moved.
    HookTest::PumpUntil(nullptr, 600);
    EXPECT_EQ(SlotRecord().sequence, before.sequence);
    EXPECT_TRUE(FocusReaches(POINT{140, 690}, 3));
    // The click long past, the same change is followed (to the caret, which
    // the focus change before it does not give). Wine gives the clicked
    // window the front again meanwhile: the program takes it back first.
    program.Do([&] {
        SetForegroundWindow(program.main);
        SetFocus(program.editor);
        CreateCaret(program.editor, nullptr, 2, 16);
        SetCaretPos(30, 40);
        ShowCaret(program.editor);
    });
    ASSERT_TRUE(
        HookTest::PumpUntilTrue([&] { return GetForegroundWindow() == program.main; }, 5000));
    std::thread([&] {
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, program.main, OBJID_WINDOW, CHILDID_SELF);
    }).join();
    EXPECT_TRUE(FocusReaches(POINT{kProgramX + kEditor.left + 30, kProgramY + kEditor.top + 40}));
    program.Do([&] { DestroyCaret(); });
}

TEST_F(FocusFollowing, NewestOfPointerAndFocusWins) {
    program.Do([&] { SetFocus(program.firstButton); });
    ASSERT_TRUE(FocusReaches(kFirstCentre));
    EXPECT_TRUE(PointerLeadsTo(POINT{200, 700}));
    program.Do([&] { SetFocus(program.secondButton); });
    EXPECT_TRUE(FocusReaches(kSecondCentre));
}

TEST_F(FocusFollowing, OnlyWindowsInTheForegroundAreFollowed) {
    // Two windows not of the program's thread: one in the background, one
    // embedded in the program's window at 700, 560 on the screen.
    HookTest::RecordingWindow background(L"Background", WS_POPUP, RECT{50, 600, 150, 650});
    const HWND embedded = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 200, 260, 100,
                                          30, program.main, nullptr, nullptr, nullptr);
    ASSERT_NE(embedded, nullptr);
    program.Do([&] { SetFocus(program.firstButton); });
    ASSERT_TRUE(FocusReaches(kFirstCentre));
    const Focus::FocusNews before = SlotRecord();

    // Raised by a thread other than the foreground window's: a fresh one, as
    // Wine passed on no event raised by the test's main thread, which takes no
    // messages while it waits.
    std::thread([&] {
        NotifyWinEvent(EVENT_OBJECT_FOCUS, background.Handle(), OBJID_CLIENT, CHILDID_SELF);
        NotifyWinEvent(EVENT_OBJECT_FOCUS, embedded, OBJID_CLIENT, CHILDID_SELF);
    }).join();
    EXPECT_TRUE(FocusReaches(POINT{750, 575}));
    // The background window's event, taken first, left no record.
    EXPECT_EQ(SlotRecord().sequence, before.sequence + 1);
    DestroyWindow(embedded);
}

TEST_F(FocusFollowing, EventsAreTakenWithoutAllocating) {
    const std::function<void()> raise = [&] {
        for (int round = 0; round < 20; ++round) {
            for (HWND button : {program.firstButton, program.secondButton}) {
                NotifyWinEvent(EVENT_OBJECT_FOCUS, button, OBJID_CLIENT, CHILDID_SELF);
                NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, button, OBJID_CARET, CHILDID_SELF);
                NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, button, OBJID_CLIENT, CHILDID_SELF);
            }
        }
    };
    program.Do([&] { SetFocus(program.firstButton); });
    ASSERT_TRUE(FocusReaches(kFirstCentre));
    const long before = Testing::AllocationCount();
    program.Do(raise);
    const bool followed = FocusReaches(kSecondCentre);
    EXPECT_EQ(Testing::AllocationCount(), before);
    EXPECT_TRUE(followed);
}

TEST_F(FocusFollowing, ReportedSystemCaretIsFollowed) {
    program.Do([&] {
        SetFocus(program.editor);
        CreateCaret(program.editor, nullptr, 2, 16);
        SetCaretPos(30, 40);
        ShowCaret(program.editor);
        NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, program.editor, OBJID_CARET, CHILDID_SELF);
    });
    EXPECT_TRUE(FocusReaches(POINT{kProgramX + kEditor.left + 30, kProgramY + kEditor.top + 40}));
    program.Do([&] { DestroyCaret(); });
}

TEST_F(FocusFollowing, CaretKnownOnlyToItsAccessibleObjectIsFollowed) {
    program.Do([&] {
        SetFocus(program.ownCaretWindow);
        DestroyCaret(); // no caret of the system on this thread
        NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, program.ownCaretWindow, OBJID_CARET,
                       CHILDID_SELF);
    });
    EXPECT_TRUE(FocusReaches(POINT{kOwnCaretOnScreen.left, kOwnCaretOnScreen.top}));
}

TEST_F(FocusFollowing, HungAccessibleObjectDelaysNeitherPointerNorFrames) {
    program.Do([&] { SetFocus(program.blockedList); });
    PostMessageW(program.main, Program::kRaiseBlockedFocus, 0, 0);
    // The worker is now inside the call and stays there until the end.
    ASSERT_EQ(WaitForSingleObject(program.blockedEntered, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(PointerLeadsTo(POINT{200, 700}));
    EXPECT_TRUE(PointerLeadsTo(POINT{220, 710}));

    // Once the worker counts as stuck, an item that would be asked about is
    // placed by its window's rectangle. Raised by another thread of the
    // program, since the one that owns the windows is held in the call.
    ASSERT_TRUE(TestSupport::AwaitTrue([&] { return tracker.WorkerStuck(); },
                                       "the worker to count as stuck"));
    std::thread([&] {
        NotifyWinEvent(EVENT_OBJECT_FOCUS, program.secondButton, OBJID_CLIENT, 3);
    }).join();
    EXPECT_TRUE(FocusReaches(kSecondCentre));
    EXPECT_EQ(WaitForSingleObject(program.blockedGate, 0), WAIT_TIMEOUT);
}

TEST_F(FocusFollowing, StopLetsAWorkerStuckInAHungProgramGo) {
    program.Do([&] { SetFocus(program.blockedList); });
    PostMessageW(program.main, Program::kRaiseBlockedFocus, 0, 0);
    ASSERT_EQ(WaitForSingleObject(program.blockedEntered, 20000), WAIT_OBJECT_0);
    // Returns without waiting for the call, which is never cut short.
    tracker.Stop(0);
    EXPECT_EQ(WaitForSingleObject(program.blockedGate, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(PointerLeadsTo(POINT{200, 700}));
    // The answer goes back to the worker that was let go, which ends by itself.
    program.Release();
    program.Do([] {});
    EXPECT_TRUE(PointerLeadsTo(POINT{220, 710}));
}

} // namespace
} // namespace Dededid
