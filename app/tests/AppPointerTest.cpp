// The whole application in this process with the hook library beside it,
// its capture and overlay on the DirectX doubles: the presented frame shows
// the pointer the system shows for the window under the real pointer, also
// when that changes without any movement; the system pointers are put back
// while the pointer is on another display and replaced when it returns.
// Wine's GetCursorInfo reports the pointer of the foreground thread, so the
// window under the pointer is this test's own and in the foreground.
#include "app/App.h"
#include "app/StandardPointers.h"
#include "app/SystemCursors.h"
#include "app/SystemMonitors.h"
#include "app/tests/AppFrameDoubles.h"
#include "app/tests/DuplicationDouble.h"
#include "directx/Direct3DBase.h"
#include "directx/WindowOutput.h"
#include "raster/CursorImage.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <windows.h>

namespace {

using namespace AppFrameDoubles;

// A window that shows `cursor` over its client area, as programs do.
struct PointerWindow {
    static inline HCURSOR cursor = nullptr;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
            SetCursor(cursor);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    PointerWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"GlimraPointerTestWindow";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"Text", WS_POPUP, kLeft,
                                 kTop, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~PointerWindow() {
        DestroyWindow(window);
        UnregisterClassW(L"GlimraPointerTestWindow", GetModuleHandleW(nullptr));
    }
    static constexpr int kLeft = 40;
    static constexpr int kTop = 40;
    HWND window = nullptr;
};

HCURSOR Standard(DWORD id) {
    return LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
}
constexpr DWORD kArrowId = 32512, kBeamId = 32513, kWaitId = 32514;

// Every SetSystemCursor of the application, told apart by what it hands
// over: the invisible 1 x 1 stand-in or a real picture.
struct CursorCalls {
    static inline LONG invisible = 0;
    static inline LONG real = 0;
    static BOOL WINAPI Take(HCURSOR cursor, DWORD) {
        ICONINFO info{};
        if (GetIconInfo(cursor, &info)) {
            BITMAP mask{};
            GetObjectW(info.hbmMask, sizeof(mask), &mask);
            InterlockedIncrement(mask.bmWidth == 1 ? &invisible : &real);
            DeleteObject(info.hbmMask);
            if (info.hbmColor != nullptr) {
                DeleteObject(info.hbmColor);
            }
        }
        DestroyCursor(cursor); // the system takes the cursor over
        return TRUE;
    }
};

// The primary display is the left three quarters of the screen, a second one
// the rest. (Wine may report the pointer at the screen's centre for a moment
// while it moves it: that is on the primary display.)
int Seam() {
    return GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
}
bool SplitScreen(Dededid::MonitorLayout& layout) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    layout = Dededid::MonitorLayout{};
    layout.monitors[0] = {Seam(), 0, width, height};
    layout.monitors[1] = {0, 0, Seam(), height};
    layout.count = 2;
    layout.primary = 1;
    return true;
}

class AppPointer : public ::testing::Test {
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
        CursorCalls::invisible = 0;
        CursorCalls::real = 0;
        previousCall = Dededid::SetCursorReplaceFunction(&CursorCalls::Take);
        PointerWindow::cursor = Standard(kBeamId);
        ASSERT_NE(pointerWindow.window, nullptr);
    }
    void TearDown() override {
        app.reset();
        Orvex::DirectX::WindowOutput::SetExclusionSystem({});
        Dededid::SetMonitorLayoutFunction(previousLayout);
        Dededid::SetCursorReplaceFunction(previousCall);
        installed.reset();
        Orvex::DirectX::Direct3D::Direct3DBase::SetCreateFunction(previousDirect3D);
        direct3D = nullptr;
    }

    void StartApp(Orvex::DirectX::DuplicationMaker duplication = nullptr) {
        app = std::make_unique<Dededid::App>(GetModuleHandleW(nullptr), duplication);
        ASSERT_TRUE(app->StartupOk());
        app->SelectLens(5); // no magnification: the frame as drawn
        ShowWindow(pointerWindow.window, SW_SHOW);
        SetForegroundWindow(pointerWindow.window);
        Pump();
    }
    void Pump() {
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        WaitPumping(never, 50);
        CloseHandle(never);
    }
    // Pointer input as the user's: the hook library sees the events.
    // SetCursorPos first, as Wine moves the X pointer only for that one; the
    // event is sent twice, as the hook library reads the position the
    // pointer had before the event.
    void MoveTo(int x, int y) {
        SetCursorPos(x, y);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = LONG(x * 65536 / width + 1);
        input.mi.dy = LONG(y * 65536 / height + 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        for (int i = 0; i < 2; ++i) {
            SendInput(1, &input, sizeof(input));
            Pump();
        }
    }
    std::vector<std::uint8_t> NextFlip() { return AppFrameDoubles::NextFlip(directDraw); }
    std::uint32_t At(const std::vector<std::uint8_t>& flip, int x, int y) const {
        return AppFrameDoubles::At(directDraw, flip, x, y);
    }
    // Whether the flip shows the cursor's picture with its hot spot at the
    // pointer, over the captured picture.
    bool ShowsCursor(const std::vector<std::uint8_t>& flip, HCURSOR cursor) const {
        POINT at{};
        GetCursorPos(&at);
        Raster::HotSpot hotspot{0, 0};
        Raster::PixelBufferPtr image = Raster::CaptureCursorImage(cursor, &hotspot);
        if (!image || flip.empty()) {
            return false;
        }
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, image->bits + y * image->pitch + x * 4, 4);
                const std::uint32_t want = pixel >> 24 == 0xFF   ? kPicture
                                           : pixel >> 24 == 0xFE ? kPicture ^ 0x00FFFFFFu
                                                                 : pixel & 0x00FFFFFFu;
                const int fx = at.x - hotspot.x + x;
                const int fy = at.y - hotspot.y + y;
                if (fx >= 0 && fy >= 0 && fx < width && fy < height && At(flip, fx, fy) != want) {
                    return false;
                }
            }
        }
        return true;
    }

    int width = 0, height = 0;
    PictureDirect3D d3d;
    RecordingDirectDraw directDraw;
    std::unique_ptr<OverlayDoubles::Installed> installed;
    Orvex::DirectX::Direct3D::Direct3DCreateFunction previousDirect3D = nullptr;
    Dededid::CursorReplaceFunction previousCall = nullptr;
    Dededid::MonitorLayoutFunction previousLayout = nullptr;
    PointerWindow pointerWindow;
    std::unique_ptr<Dededid::App> app;
};

TEST(StandardPointers, EachOfTheReplacedPointersHasItsOwnPicture) {
    Dededid::PointerShapes shapes = Dededid::CaptureStandardPointers();
    const Dededid::PointerPicture* arrow =
        shapes.Choose({true, Dededid::CursorHandle(Standard(kArrowId))});
    ASSERT_NE(arrow, nullptr);
    ASSERT_EQ(arrow, &shapes.Arrow());
    for (DWORD id : Dededid::kReplacedCursors) {
        const Dededid::PointerPicture* picture =
            shapes.Choose({true, Dededid::CursorHandle(Standard(id))});
        ASSERT_NE(picture, nullptr) << id;
        // Its own capture, not the arrow drawn for a failed one.
        EXPECT_EQ(picture == arrow, id == kArrowId) << id;
        const Raster::PixelBuffer& image = *picture->pointerSource;
        EXPECT_GT(int(image.width) * image.height, 1) << id;
        int opaque = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                opaque += image.bits[y * image.pitch + x * 4 + 3] == 0;
            }
        }
        EXPECT_GT(opaque, 0) << id;
    }
    const Dededid::PointerPicture* beam =
        shapes.Choose({true, Dededid::CursorHandle(Standard(kBeamId))});
    ASSERT_NE(beam, nullptr);
    const Raster::PixelBuffer& a = *arrow->pointerSource;
    const Raster::PixelBuffer& b = *beam->pointerSource;
    EXPECT_TRUE(a.width != b.width || a.height != b.height ||
                std::memcmp(a.bits, b.bits, a.size) != 0);
}

TEST_F(AppPointer, FramesShowTheIBeamUnderThePointerThenTheBusyPointerWithoutAMove) {
    StartApp();
    MoveTo(PointerWindow::kLeft + 150, PointerWindow::kTop + 100);
    std::vector<std::uint8_t> flip;
    bool beam = false;
    for (int i = 0; i < 20 && !beam; ++i) {
        flip = NextFlip();
        beam = ShowsCursor(flip, Standard(kBeamId));
    }
    ASSERT_TRUE(beam) << "no I-beam at the pointer";
    // The arrow's picture differs there, so drawing the arrow cannot pass.
    EXPECT_FALSE(ShowsCursor(flip, Standard(kArrowId)));

    // The window gets busy: no input, only a new shape.
    PointerWindow::cursor = Standard(kWaitId);
    SetCursor(PointerWindow::cursor);
    bool busy = ShowsCursor(NextFlip(), Standard(kWaitId));
    busy = busy || ShowsCursor(NextFlip(), Standard(kWaitId));
    EXPECT_TRUE(busy) << "the busy pointer did not show within two frames";
}

DWORD Windows11() {
    return 22621;
}
BOOL WINAPI AcceptAffinity(HWND, DWORD) {
    return TRUE;
}
BOOL WINAPI RefuseAttribute(HWND, Orvex::DirectX::CompositionAttributeData*) {
    return FALSE;
}

// With Output Duplication a frame whose picture would be the one shown
// presents nothing, but a new pointer shape alone makes a new picture.
TEST_F(AppPointer, WithOutputDuplicationANewShapeAloneIsPresented) {
    using DuplicationDoubles::DuplicationDouble;
    directDraw.accepted.clear(); // no overlay: the window output
    Orvex::DirectX::WindowOutput::SetExclusionSystem(
        {&Windows11, &AcceptAffinity, &RefuseAttribute});
    StartApp(&DuplicationDoubles::MakeDuplicationDouble);
    ASSERT_NE(DuplicationDouble::made, nullptr);
    DuplicationDouble& capture = *DuplicationDouble::made;
    MoveTo(PointerWindow::kLeft + 150, PointerWindow::kTop + 100);
    DuplicationDoubles::LetLeasesPass(capture, 5);
    const int pictures = capture.pictures.load();
    DuplicationDoubles::LetLeasesPass(capture, 5);
    ASSERT_EQ(capture.pictures.load(), pictures) << "at rest over the I-beam";

    PointerWindow::cursor = Standard(kWaitId);
    SetCursor(PointerWindow::cursor);
    EXPECT_TRUE(DuplicationDoubles::WaitForPictureAfter(capture, pictures)) << "busy pointer";
    DuplicationDoubles::LetLeasesPass(capture, 5);
    EXPECT_EQ(capture.pictures.load(), pictures + 1) << "one new shape, one picture";
}

TEST_F(AppPointer, SystemPointersArePutBackOnceOnAnotherDisplayAndReplacedOnceOnReturn) {
    previousLayout = Dededid::SetMonitorLayoutFunction(&SplitScreen);
    MoveTo(width / 4, height / 2);
    StartApp();
    ASSERT_EQ(CursorCalls::invisible, 13);
    ASSERT_EQ(CursorCalls::real, 0);
    struct Step {
        int x;
        LONG invisible, real; // calls so far
    };
    const int seam = Seam();
    const Step steps[] = {
        {width / 4 + 10, 13, 0}, {seam - 1, 13, 0},  {seam, 13, 13}, {seam + 40, 13, 13},
        {width - 10, 13, 13},    {seam - 1, 26, 13}, {20, 26, 13},   {width / 4, 26, 13},
        {seam + 20, 26, 26},
    };
    for (const Step& step : steps) {
        MoveTo(step.x, height / 2);
        // Frames have seen the move and the window thread has done its part.
        NextFlip();
        NextFlip();
        Pump();
        EXPECT_EQ(CursorCalls::invisible, step.invisible) << "x " << step.x;
        EXPECT_EQ(CursorCalls::real, step.real) << "x " << step.x;
    }
    // A scheme change while the pointer is on the other display: new
    // pictures, but the system keeps drawing its own pointers there.
    SendMessageW(app->GetHwnd(), WM_SETTINGCHANGE, SPI_SETCURSORS, 0);
    EXPECT_EQ(CursorCalls::invisible, 26);
    MoveTo(width / 4, height / 2);
    NextFlip();
    NextFlip();
    Pump();
    EXPECT_EQ(CursorCalls::invisible, 39);
    EXPECT_EQ(CursorCalls::real, 26);
}

TEST_F(AppPointer, ASchemeChangedElsewhereIsCapturedAndReplacedAgain) {
    MoveTo(width / 4, height / 2);
    StartApp();
    ASSERT_EQ(CursorCalls::invisible, 13);
    SendMessageW(app->GetHwnd(), WM_SETTINGCHANGE, SPI_SETCURSORS, 0);
    EXPECT_EQ(CursorCalls::invisible, 26);
    // Other settings leave the pointers alone.
    SendMessageW(app->GetHwnd(), WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
    EXPECT_EQ(CursorCalls::invisible, 26);
    // Frames still run with the new pictures.
    EXPECT_FALSE(NextFlip().empty());
    // The scheme reload of the shutdown is the program's own: not replaced again.
    app.reset();
    EXPECT_EQ(CursorCalls::invisible, 26);
    EXPECT_EQ(CursorCalls::real, 0);
}

HDC NoDisplayDc() {
    return nullptr;
}

// A settings change that reloaded nothing (the standard pointers would still
// read as the invisible stand-ins; here nothing can be read at all) keeps
// the pictures taken before: frames still show the I-beam.
TEST_F(AppPointer, ASchemeChangeThatCannotBeReadKeepsThePicturesInHand) {
    StartApp();
    const Raster::CursorDcFunction previous = Raster::SetCursorDcFunction(&NoDisplayDc);
    SendMessageW(app->GetHwnd(), WM_SETTINGCHANGE, SPI_SETCURSORS, 0);
    Raster::SetCursorDcFunction(previous);
    EXPECT_EQ(CursorCalls::invisible, 26); // replaced again all the same
    MoveTo(PointerWindow::kLeft + 150, PointerWindow::kTop + 100);
    bool beam = false;
    for (int i = 0; i < 20 && !beam; ++i) {
        beam = ShowsCursor(NextFlip(), Standard(kBeamId));
    }
    EXPECT_TRUE(beam) << "the pictures taken at start-up were dropped";
}

} // namespace
