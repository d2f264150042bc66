// The whole application in this process, its capture and overlay on
// recording Direct3D 9 and DirectDraw 7 doubles: a known picture goes in,
// the overlay's back buffer at every flip holds what the current lens and
// tints make of it, and the drop lists change that as the user chooses.
// No hook library lies beside this test, so no report moves the focus and
// no pointer is drawn: the picture is fully determined.
#include "app/App.h"
#include "app/tests/AppFrameDoubles.h"
#include "directx/Direct3DBase.h"
#include "directx/WindowOutput.h"
#include "raster/ColourEffect.h"
#include "tests/GlimraDriver.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using namespace AppFrameDoubles;

BOOL WINAPI AcceptAffinity(HWND, DWORD) {
    return TRUE;
}
BOOL WINAPI RefuseAffinity(HWND, DWORD) {
    return FALSE;
}
BOOL WINAPI RefuseAttribute(HWND, Orvex::DirectX::CompositionAttributeData*) {
    return FALSE;
}
DWORD Windows11() {
    return 22621;
}

BOOL WINAPI AcceptAttribute(HWND, Orvex::DirectX::CompositionAttributeData*) {
    return TRUE;
}

// Output Duplication as the render thread sees it: the desktop is the known
// picture, into which a test may have a region painted; a lease counts as a
// changed desktop only after creation and after such a painting. Each
// frame's working picture is a copy of the desktop made when the frame asks
// for it. Leases and pictures are counted: a frame that presents asks for its
// picture, a frame at rest does not.
struct DuplicationDouble : Orvex::DirectX::FrameCapture {
    static inline bool accepts = true;
    static inline DuplicationDouble* made = nullptr;
    static constexpr int kRegion = 64; // the painted region: 16, 16 to 80, 80

    DuplicationDouble() { made = this; }
    ~DuplicationDouble() override {
        made = nullptr;
        Raster::Release(desktop);
        Raster::Release(picture);
    }
    bool Create() override {
        if (!accepts) {
            return false;
        }
        const auto width = std::uint16_t(GetSystemMetrics(SM_CXSCREEN));
        const auto height = std::uint16_t(GetSystemMetrics(SM_CYSCREEN));
        Raster::Release(desktop);
        Raster::Release(picture);
        if (!Raster::Allocate(desktop, 32, width, height, true) ||
            !Raster::Allocate(picture, 32, width, height, true)) {
            return false;
        }
        Raster::Fill(desktop, kPicture);
        changed = true;
        return true;
    }
    // Paints the region on the render thread, before the next lease.
    void PaintRegion(std::uint32_t colour) { regionColour = colour; }
    Orvex::DirectX::CaptureLease Acquire() override {
        ++leases;
        if (const std::uint32_t colour = regionColour.exchange(0)) {
            for (int y = 16; y < 16 + kRegion; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(desktop.bits + y * desktop.pitch);
                std::fill(row + 16, row + 16 + kRegion, colour);
            }
            changed = true;
        }
        return Orvex::DirectX::CaptureLease(*this, changed.exchange(false));
    }
    unsigned PollMilliseconds() const override { return 33; }
    Raster::PixelBuffer* LeasePicture() override {
        ++pictures;
        Raster::Copy(desktop, picture);
        return &picture;
    }
    void EndLease() override {}

    Raster::PixelBuffer desktop{}, picture{};
    std::atomic<bool> changed{false};
    std::atomic<std::uint32_t> regionColour{0};
    std::atomic<int> leases{0}, pictures{0};
};

Orvex::DirectX::FrameCapturePtr MakeDuplicationDouble() {
    return std::make_unique<DuplicationDouble>();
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

std::uint32_t Effect(std::uint32_t pixel, Raster::ColourEffect effect) {
    Raster::PixelBuffer one{};
    Raster::Wrap(one, 1, 1, &pixel, 0);
    Raster::ApplyColourEffect(one, effect);
    return pixel & 0x00FFFFFFu;
}

class AppFramePath : public ::testing::Test {
protected:
    void SetUp() override {
        width = GetSystemMetrics(SM_CXSCREEN);
        height = GetSystemMetrics(SM_CYSCREEN);
        direct3D = &d3d;
        d3d.mode = {UINT(width), UINT(height), 60, D3DFMT_X8R8G8B8};
        previousDirect3D =
            Orvex::DirectX::Direct3D::Direct3DBase::SetCreateFunction(&CreatePictureDirect3D);
        directDraw.screenWidth = DWORD(width);
        directDraw.screenHeight = DWORD(height);
        directDraw.accepted = {0};
        installed = std::make_unique<OverlayDoubles::Installed>(&directDraw);
        GetCursorPos(&focus);
        DuplicationDouble::accepts = true;
    }
    void TearDown() override {
        app.reset();
        if (answerer != nullptr) {
            SetEvent(stopAnswering);
            WaitForSingleObject(answerer, INFINITE);
            CloseHandle(answerer);
            CloseHandle(stopAnswering);
            DeleteCriticalSection(&boxLock);
        }
        Orvex::DirectX::WindowOutput::SetExclusionSystem(previousExclusion);
        installed.reset();
        Orvex::DirectX::Direct3D::Direct3DBase::SetCreateFunction(previousDirect3D);
        direct3D = nullptr;
    }

    // Every message box of this process is answered with OK by a thread of
    // its own, and its text kept: the boxes of start-up are modal on this
    // thread (output failure) or on the hook thread (missing library).
    static DWORD WINAPI AnswerBoxes(LPVOID parameter) {
        auto* self = static_cast<AppFramePath*>(parameter);
        while (WaitForSingleObject(self->stopAnswering, 20) == WAIT_TIMEOUT) {
            for (HWND box : GlimraDriver::WindowsOf(GetCurrentProcessId(), L"#32770")) {
                std::wstring text;
                for (HWND child = FindWindowExW(box, nullptr, L"Static", nullptr); child != nullptr;
                     child = FindWindowExW(box, child, L"Static", nullptr)) {
                    text += GlimraDriver::Text(child);
                }
                // A box still being made has no text yet: answer it on a later round.
                if (!IsWindowVisible(box) || text.empty()) {
                    continue;
                }
                EnterCriticalSection(&self->boxLock);
                self->boxTexts.push_back(text);
                LeaveCriticalSection(&self->boxLock);
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                const DWORD start = GetTickCount();
                while (IsWindow(box) && GetTickCount() - start < 5000) {
                    Sleep(10);
                }
            }
        }
        return 0;
    }
    bool Answered(const wchar_t* text) {
        EnterCriticalSection(&boxLock);
        bool found = false;
        for (const std::wstring& box : boxTexts) {
            found = found || box.find(text) != std::wstring::npos;
        }
        LeaveCriticalSection(&boxLock);
        return found;
    }
    // Waits (handling this thread's messages) until a box with text was answered.
    bool WaitForAnswered(const wchar_t* text) {
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const DWORD start = GetTickCount();
        while (!Answered(text) && GetTickCount() - start < 10000) {
            WaitPumping(never, 20);
        }
        CloseHandle(never);
        return Answered(text);
    }

    void StartAnswering() {
        InitializeCriticalSection(&boxLock);
        stopAnswering = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        answerer = CreateThread(nullptr, 0, &AnswerBoxes, this, 0, nullptr);
    }
    void StartApp(bool expectOk = true) {
        StartAnswering();
        app = std::make_unique<Dededid::App>(GetModuleHandleW(nullptr), duplication);
        ASSERT_EQ(app->StartupOk(), expectOk);
        window = app->GetHwnd();
        ASSERT_NE(window, nullptr);
        // No library beside this program: the hook thread says so.
        ASSERT_TRUE(WaitForAnswered(L"Unable to install hook!"));
        for (const GlimraDriver::Control& control : GlimraDriver::ReadControls(window)) {
            if (_wcsicmp(control.className.c_str(), L"ComboBox") == 0) {
                lists.push_back(control.window);
            }
        }
        std::sort(lists.begin(), lists.end(), [&](HWND a, HWND b) {
            RECT ra, rb;
            GetWindowRect(a, &ra);
            GetWindowRect(b, &rb);
            return ra.left < rb.left;
        });
        ASSERT_EQ(lists.size(), 4u);
    }
    void Choose(int list, int item) {
        SendMessageW(lists[list], CB_SETCURSEL, WPARAM(item), 0);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(lists[list]), CBN_SELCHANGE),
                     LPARAM(lists[list]));
    }
    std::vector<std::uint8_t> NextFlip() { return AppFrameDoubles::NextFlip(directDraw); }
    std::uint32_t At(const std::vector<std::uint8_t>& flip, int x, int y) const {
        return AppFrameDoubles::At(directDraw, flip, x, y);
    }
    int CountOther(const std::vector<std::uint8_t>& flip, std::uint32_t colour) const {
        int other = 0;
        for (int y = 0; y < height; y += 7) {
            for (int x = 0; x < width; x += 5) {
                other += At(flip, x, y) != colour;
            }
        }
        return other;
    }

    int width = 0, height = 0;
    PictureDirect3D d3d;
    RecordingDirectDraw directDraw;
    std::unique_ptr<OverlayDoubles::Installed> installed;
    Orvex::DirectX::Direct3D::Direct3DCreateFunction previousDirect3D = nullptr;
    POINT focus{};
    std::unique_ptr<Dededid::App> app;
    HWND window = nullptr;
    HANDLE answerer = nullptr;
    HANDLE stopAnswering = nullptr;
    CRITICAL_SECTION boxLock;
    std::vector<std::wstring> boxTexts;
    // The system's answers unless a test gives its own.
    void Exclusion(Orvex::DirectX::DisplayAffinityFunction affinity) {
        previousExclusion = Orvex::DirectX::WindowOutput::SetExclusionSystem(
            {&Windows11, affinity, &RefuseAttribute});
    }
    Orvex::DirectX::ExclusionSystem previousExclusion;
    std::vector<HWND> lists; // Lens Mode, Cursor Colour, Background Tint, Glass Tint
    // No Output Duplication unless a test gives one.
    Orvex::DirectX::DuplicationMaker duplication = nullptr;
};

TEST_F(AppFramePath, OverlayShowsTheLensOutputAsTheListsChange) {
    StartApp();
    std::vector<std::uint8_t> flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    EXPECT_EQ(CountOther(flip, kPicture), 0) << "Fullscreen, no tint";

    Choose(3, 1); // Glass Tint: Inverted
    flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    EXPECT_EQ(CountOther(flip, Effect(kPicture, Raster::kInvert)), 0) << "inverted glass";

    Choose(2, 2); // Background Tint: Blue, no effect while the lens covers all
    flip = NextFlip();
    EXPECT_EQ(CountOther(flip, Effect(kPicture, Raster::kInvert)), 0);

    Choose(0, 1); // Lens Mode: Window, a glass around the focus point
    flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    const int fx = std::clamp(int(focus.x), 0, width - 1);
    const int fy = std::clamp(int(focus.y), 0, height - 1);
    EXPECT_EQ(At(flip, fx, fy), Effect(kPicture, Raster::kInvert)) << "glass at the focus";
    // The corner farthest from the focus point shows the tinted background.
    const int cx = fx < width / 2 ? width - 1 : 0;
    const int cy = fy < height / 2 ? height - 1 : 0;
    EXPECT_EQ(At(flip, cx, cy), Effect(kPicture, 0x000000FFu)) << "blue background";

    Choose(0, 5); // None: the whole screen is background
    flip = NextFlip();
    EXPECT_EQ(CountOther(flip, Effect(kPicture, 0x000000FFu)), 0);
}

TEST_F(AppFramePath, WindowOutputWhenThereIsNoOverlayAndCaptureExclusionWorks) {
    directDraw.accepted.clear();
    Exclusion(&AcceptAffinity);
    StartApp(true);
    EXPECT_FALSE(Answered(L"Unable to create overlay interface!"));
    HWND output = OutputWindow();
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(IsWindowVisible(output));
    RECT rect{};
    GetWindowRect(output, &rect);
    EXPECT_EQ(rect.right - rect.left, width);
    EXPECT_EQ(rect.bottom - rect.top, height);
}

TEST_F(AppFramePath, NoOutputWhenCaptureExclusionIsRefused) {
    directDraw.accepted.clear();
    Exclusion(&RefuseAffinity);
    StartApp(false);
    EXPECT_TRUE(Answered(L"Unable to create overlay interface!"));
    EXPECT_FALSE(Answered(L"Unable to create capture interface!"));
    EXPECT_EQ(OutputWindow(), nullptr);
}

TEST_F(AppFramePath, LensIndexOutsideTheModesKeepsTheLensAndTheFrames) {
    StartApp();
    Choose(3, 1); // Glass Tint: Inverted, to tell the full-screen lens apart
    ASSERT_EQ(CountOther(NextFlip(), Effect(kPicture, Raster::kInvert)), 0);
    for (int index : {-1, 6, 1000}) {
        app->SelectLens(index);
        const std::vector<std::uint8_t> flip = NextFlip();
        ASSERT_FALSE(flip.empty()) << index;
        EXPECT_EQ(CountOther(flip, Effect(kPicture, Raster::kInvert)), 0) << index;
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
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const DWORD start = GetTickCount();
    bool shown = false;
    while (!(shown = WindowPixel(window, x, y) == colour) && GetTickCount() - start < 10000) {
        WaitPumping(never, 20);
    }
    CloseHandle(never);
    return shown;
}

// Lets leases leases of the capture pass, handling this thread's messages.
void LetLeasesPass(const DuplicationDouble& capture, int leases) {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const int target = capture.leases.load() + leases;
    while (capture.leases.load() < target) {
        WaitPumping(never, 10);
    }
    CloseHandle(never);
}

// With Output Duplication a frame presents only what changed the picture:
// the desktop, or a setting; at rest the window keeps its picture and no
// frame asks the capture for one.
TEST_F(AppFramePath, WithOutputDuplicationOnlyChangesArePresented) {
    directDraw.accepted.clear();
    Exclusion(&AcceptAffinity);
    duplication = &MakeDuplicationDouble;
    StartApp();
    ASSERT_NE(DuplicationDouble::made, nullptr);
    DuplicationDouble& capture = *DuplicationDouble::made;
    const HWND output = OutputWindow();
    ASSERT_NE(output, nullptr);
    Choose(0, 5); // None: the desktop as it is
    ASSERT_TRUE(WaitForPixel(output, 100, 100, kPicture));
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

} // namespace
