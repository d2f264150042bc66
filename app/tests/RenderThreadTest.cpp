// The frame path on a real render thread, with the capture, the hook
// library's poll and the output replaced by a recording double: a known
// picture goes in, the output receives what the current lens makes of it.
#include "app/RenderThread.h"

#include "app/Commands.h"
#include "app/LensFactory.h"
#include "app/SystemMonitors.h"
#include "directx/FrameCapture.h"
#include "lens/Lens.h"
#include "raster/PixelBuffer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Await.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include <windows.h>

namespace Dededid {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

// A picture with a different value in every pixel.
void Paint(Raster::PixelBuffer& buffer) {
    for (int y = 0; y < buffer.height; ++y) {
        for (int x = 0; x < buffer.width; ++x) {
            const std::uint32_t value = std::uint32_t(x * 2) | std::uint32_t(y * 3) << 8 |
                                        std::uint32_t((x + y) & 0xFF) << 16;
            std::memcpy(buffer.bits + y * buffer.pitch + x * 4, &value, 4);
        }
    }
}

class FramePath;

// The capture: each lease's picture is the known picture. Like Direct3D 9 every
// lease counts as a changed desktop unless a test says otherwise, as Output
// Duplication does when nothing changed.
struct ScreenDouble : Orvex::DirectX::FrameCapture {
    explicit ScreenDouble(FramePath& test) : test(test) {}
    bool Create() override { return true; }
    Orvex::DirectX::CaptureLease Acquire() override;
    unsigned PollMilliseconds() const override { return pollMilliseconds; }
    Raster::PixelBuffer* LeasePicture() override;
    Raster::PixelBuffer* LeaseDesktop() override;
    void EndLease() override;

    FramePath& test;
    unsigned pollMilliseconds = 100;
};

class FramePath : public ::testing::Test, public RenderThreadOwner {
    friend struct ScreenDouble;

protected:
    void SetUp() override {
        presented = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        pollReleased = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        pollHeld = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ASSERT_TRUE(Raster::Allocate(screen, 32, kWidth, kHeight, true));
        ASSERT_TRUE(Raster::Allocate(shown, 32, kWidth, kHeight, true));
        ASSERT_TRUE(Raster::Allocate(desktop, 32, kWidth, kHeight, true));
        Paint(desktop);
        report = Pellomarck::CursorReport{};
        report.kind = Pellomarck::Pointer;
        report.pointerX = 40;
        report.pointerY = 30;
    }
    void TearDown() override {
        SetEvent(pollReleased); // a failed test may have left a poll held
        thread.Stop();
        delete lens.exchange(nullptr);
        Raster::Release(screen);
        Raster::Release(shown);
        Raster::Release(desktop);
        for (HANDLE h : {presented, pollReleased, pollHeld}) {
            CloseHandle(h);
        }
    }

    void StartFrames(int mode) {
        Install(mode);
        ASSERT_TRUE(thread.Start(*this, CREATE_SUSPENDED));
        thread.SetPriority(THREAD_PRIORITY_LOWEST);
        thread.Resume();
    }
    // The lens switch of the application: close the gate, wait for the
    // frame in progress, replace the lens, open the gate.
    void Install(int mode) {
        gate.Close();
        if (!gate.AwaitIdle(TestSupport::kAwaitMilliseconds)) {
            ADD_FAILURE() << "the frame in progress did not end before a lens switch";
            return; // the frame may still use the lens
        }
        delete lens.exchange(nullptr);
        LensPtr next = CreateLens(mode);
        next->SetSettings(&settings);
        lens.store(next.release());
        gate.Open();
    }
    // What the lens makes of the picture, worked out here on a copy.
    std::vector<std::uint8_t> Expected(int mode) {
        Raster::PixelBuffer copy{};
        EXPECT_TRUE(Raster::Allocate(copy, 32, kWidth, kHeight, true));
        Paint(copy);
        LensPtr reference = CreateLens(mode);
        reference->SetSettings(&settings);
        reference->Render(copy, report.pointerX, report.pointerY);
        std::vector<std::uint8_t> bytes(copy.bits, copy.bits + copy.size);
        Raster::Release(copy);
        return bytes;
    }
    // Waits for the next presented frame that started after this call.
    bool NextPresent() {
        WaitForSingleObject(presented, 0);
        const int before = presents.load();
        while (WaitForSingleObject(presented, 2000) == WAIT_OBJECT_0) {
            if (presents.load() >= before + 2) {
                return true;
            }
        }
        return false;
    }
    // Waits until more than count frames have been presented.
    bool PresentedMoreThan(int count) {
        while (presents.load() <= count) {
            if (WaitForSingleObject(presented, 10000) != WAIT_OBJECT_0) {
                return false;
            }
        }
        return true;
    }
    // Lets frames frames end (each one takes a lease and gives it back).
    void LetFramesRun(int frames) {
        const int target = unlocks.load() + frames;
        TestSupport::AwaitTrue([&] { return unlocks.load() >= target; },
                               "frames to give their leases back");
    }
    // Changes what the frames read while no frame reads it: holds the next
    // frame in its poll, applies the change, lets the frame go.
    template <typename Change> void WhileHeld(Change change) {
        ResetEvent(pollReleased);
        TestSupport::Await(pollHeld, "a frame to be held in its poll");
        change();
        SetEvent(pollReleased);
    }
    std::vector<std::uint8_t> Shown() const {
        return std::vector<std::uint8_t>(shown.bits, shown.bits + shown.size);
    }

    // RenderThreadOwner
    FrameGate& Gate() override { return gate; }
    bool HasCursorPoll() const override { return withPoll; }
    DWORD PollMilliseconds() const override { return capture.PollMilliseconds(); }
    const Pellomarck::CursorReport* PollCursor(DWORD milliseconds) override {
        ++polls;
        polledFor = milliseconds;
        if (WaitForSingleObject(pollReleased, 0) == WAIT_TIMEOUT) {
            // Only a poll that found the release closed says it is held.
            SetEvent(pollHeld);
            TestSupport::Await(pollReleased, "the test to let the held poll go");
        }
        Sleep(milliseconds / 10);
        report.pointerX = pointerX.load();
        return &report;
    }
    Orvex::DirectX::CaptureLease CaptureScreen() override { return capture.Acquire(); }
    bool PresentFrame(const Raster::PixelBuffer& frame) override {
        if (dropPresents.load()) {
            ++dropped;
            return false;
        }
        Raster::Copy(frame, shown);
        ++presents;
        SetEvent(presented);
        return true;
    }
    bool OutputLendsPicture() const override { return lendsPicture; }
    bool PresentDrawn(Orvex::DirectX::FrameDraw& draw) override {
        if (!lendsPicture || !draw.Draw(shown)) {
            return false;
        }
        ++presents;
        SetEvent(presented);
        return true;
    }
    bool AwaitShown() override {
        ++awaits;
        if (!gate.Busy()) {
            ++awaitsWhileIdle;
        }
        return false;
    }
    Lens::_Base* CurrentLens() const override {
        ++lensReads;
        return lens.load();
    }
    const Lens::LensSettings& Settings() const override { return settings; }
    const FocusBounds& Bounds() const override { return bounds; }
    Raster::ColourEffect CursorColour() const override { return cursorColour.load(); }
    void PointerCrossed(bool outside) override { ++(outside ? crossedOut : crossedIn); }
    void PictureMissing(bool missing) override { ++(missing ? missingTold : backTold); }
    SystemPointer PointerNow() const override {
        const Point at = realPointer ? RenderThreadOwner::PointerNow().position : Place();
        return {{true, pointerHandle.load()}, true, at};
    }
    Point PointerPositionNow() const override {
        ++positionReads;
        return realPointer ? RenderThreadOwner::PointerPositionNow() : Place();
    }
    // Where the reports put the pointer, unless a test moves it without one.
    Point Place() const {
        const std::int32_t x = movedX.load();
        return x == kNotMoved ? Point{pointerX.load(), 30} : Point{x, movedY.load()};
    }
    static constexpr std::int32_t kNotMoved = -100000;
    std::atomic<std::int32_t> movedX{kNotMoved}, movedY{0};
    std::atomic<bool> realPointer{false};

    FrameGate gate; // closed until the first lens is installed
    HANDLE presented = nullptr, pollReleased = nullptr, pollHeld = nullptr;
    bool withPoll = true;
    Pellomarck::CursorReport report{};
    Raster::PixelBuffer screen{}, shown{};
    // The capture's own desktop, lent to frames drawn straight into an
    // output that lends its picture (set before the frames start).
    Raster::PixelBuffer desktop{};
    bool lendsPicture = false;
    FocusBounds bounds{0, 0, kWidth, kHeight};
    Lens::LensSettings settings;
    std::atomic<Lens::_Base*> lens{nullptr};
    std::atomic<int> polls{0}, captures{0}, pictures{0}, unlocks{0}, presents{0};
    // The output drops every present while set (the display taken by
    // another program, a failed system call).
    std::atomic<bool> dropPresents{false};
    std::atomic<int> dropped{0};
    // Waits for the display, and those of them outside a busy frame.
    std::atomic<int> awaits{0}, awaitsWhileIdle{0};
    std::atomic<DWORD> polledFor{0};
    std::atomic<Raster::ColourEffect> cursorColour{Raster::kNoEffect};
    // Whether leases count as changed desktops, and a single change to come.
    std::atomic<bool> desktopAlwaysChanged{true}, desktopChangeOnce{false};
    // What the capture lends: a current picture, one kept from before a
    // loss, or nothing.
    enum class Lease { Current, Kept, None };
    std::atomic<Lease> leaseKind{Lease::Current};
    std::atomic<int> missingTold{0}, backTold{0};
    ScreenDouble capture{*this};
    std::atomic<int> crossedOut{0}, crossedIn{0};
    std::atomic<std::int32_t> pointerX{40};           // what the next poll reports
    std::atomic<CursorHandle> pointerHandle{0x10011}; // the shape the system shows
    mutable std::atomic<int> lensReads{0};
    mutable std::atomic<int> positionReads{0}; // of PointerPositionNow
    static POINT CursorNow() {
        POINT pointer{};
        GetCursorPos(&pointer);
        return pointer;
    }
    // Taken just before the thread object takes its own: a test that moves
    // the pointer later cannot change what the two should agree on.
    POINT pointerAtStart = CursorNow();
    RenderThread thread;
};

Orvex::DirectX::CaptureLease ScreenDouble::Acquire() {
    ++test.captures;
    const bool changed = test.desktopAlwaysChanged.load() || test.desktopChangeOnce.exchange(false);
    switch (test.leaseKind.load()) {
    case FramePath::Lease::None:
        return {};
    case FramePath::Lease::Kept:
        return Orvex::DirectX::CaptureLease(*this, changed, false);
    case FramePath::Lease::Current:
        break;
    }
    return Orvex::DirectX::CaptureLease(*this, changed);
}

Raster::PixelBuffer* ScreenDouble::LeasePicture() {
    ++test.pictures;
    Paint(test.screen);
    return &test.screen;
}

Raster::PixelBuffer* ScreenDouble::LeaseDesktop() {
    return &test.desktop;
}

void ScreenDouble::EndLease() {
    ++test.unlocks;
}

TEST_F(FramePath, OutputShowsTheLensForModeZoomAndTints) {
    StartFrames(0);
    ASSERT_TRUE(NextPresent());
    EXPECT_EQ(Shown(), Expected(0));

    // Commands write the settings words while frames run.
    Lens::ZoomIn(settings);
    Lens::ZoomIn(settings);
    settings.glassTint = Raster::kInvert;
    ASSERT_TRUE(NextPresent());
    EXPECT_EQ(Shown(), Expected(0));

    for (int mode : {1, 3, 5}) {
        Install(mode);
        settings.backgroundTint = 0x000000FFu;
        ASSERT_TRUE(NextPresent()) << mode;
        EXPECT_EQ(Shown(), Expected(mode)) << mode;
    }
    EXPECT_EQ(thread.State().focusPoint.x, 40);
    EXPECT_EQ(thread.State().focusPoint.y, 30);
}

// An output that lends its picture gets the same pictures drawn straight
// from the capture's desktop: no working picture is made, and the desktop
// is left as it was.
TEST_F(FramePath, OutputThatLendsItsPictureIsDrawnStraightFromTheDesktop) {
    lendsPicture = true;
    StartFrames(0);
    ASSERT_TRUE(NextPresent());
    EXPECT_EQ(Shown(), Expected(0));
    for (int mode : {1, 3, 5}) {
        Install(mode);
        settings.glassTint = Raster::kInvert;
        settings.backgroundTint = 0x000000FFu;
        ASSERT_TRUE(NextPresent()) << mode;
        EXPECT_EQ(Shown(), Expected(mode)) << mode;
    }
    thread.Stop();
    EXPECT_EQ(pictures.load(), 0) << "a working picture was made";
    Raster::PixelBuffer painted{};
    ASSERT_TRUE(Raster::Allocate(painted, 32, kWidth, kHeight, true));
    Paint(painted);
    EXPECT_EQ(std::memcmp(painted.bits, desktop.bits, desktop.size), 0) << "the desktop changed";
    Raster::Release(painted);
}

TEST_F(FramePath, ClosedGateStopsFramesAndStillLetsTheThreadEnd) {
    StartFrames(0);
    ASSERT_TRUE(NextPresent());
    gate.Close();
    ASSERT_TRUE(gate.AwaitIdle(TestSupport::kAwaitMilliseconds))
        << "the frame in progress did not end at the closed gate";
    // A frame may have presented between NextPresent and the closing.
    ResetEvent(presented);
    const int captured = captures.load();
    const int polled = polls.load();
    EXPECT_EQ(WaitForSingleObject(presented, 300), DWORD(WAIT_TIMEOUT));
    // At most the frame that had passed the gate already takes a capture,
    // and at most one more poll finds the gate closed.
    EXPECT_LE(captures.load(), captured + 1);
    EXPECT_LE(polls.load(), polled + 1);
    thread.Stop(); // must not hang at the closed gate
    EXPECT_EQ(thread.GetThreadHandle(), nullptr);
    EXPECT_EQ(captures.load(), unlocks.load());
}

TEST_F(FramePath, FrameThatPassedTheGateBeforeASwitchLeavesTheLensAlone) {
    StartFrames(0);
    ASSERT_TRUE(NextPresent());
    // Hold the next frame inside its poll, close the gate as a switch does.
    ResetEvent(pollReleased);
    ASSERT_EQ(WaitForSingleObject(pollHeld, 10000), WAIT_OBJECT_0);
    gate.Close();
    ASSERT_TRUE(gate.AwaitIdle(0)); // the switch would go ahead
    const int reads = lensReads.load();
    const int shownCount = presents.load();
    const int captured = captures.load();
    SetEvent(pollReleased);
    // Asked to stop, the thread ends once the held frame has ended (a stop
    // does not cut a frame short); a thread that never gets there fails
    // here instead of hanging the test.
    thread.RequestStop();
    ASSERT_TRUE(TestSupport::Await(thread.GetIdleEvent(), "the held frame to end"));
    EXPECT_EQ(lensReads.load(), reads);
    EXPECT_EQ(presents.load(), shownCount);
    // Behind the closed gate the capture may be being replaced.
    EXPECT_EQ(captures.load(), captured);
    EXPECT_EQ(captures.load(), unlocks.load());
}

// Puts the pointer at x, y and answers whether it stays there. Wine takes the
// X server's pointer position once a process has connected to the display,
// which can undo a SetCursorPos made just before: it is made again then.
bool PutPointer(POINT at) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        SetCursorPos(at.x, at.y);
        Sleep(10);
        POINT now{};
        GetCursorPos(&now);
        if (now.x == at.x && now.y == at.y) {
            return true;
        }
    }
    return false;
}

// The pointer moved where no hook saw it (another program's SetCursorPos,
// for one): the poll brings nothing new, yet the next frame draws the arrow
// where the pointer is and moves the focus there. The last move is a real
// SetCursorPos, read through GetCursorPos.
TEST_F(FramePath, PointerMovedWithoutAReportIsDrawnAndFollowedInTheNextFrame) {
    constexpr std::uint32_t kArrow = 0x00ABCDEFu;
    report.kind = Pellomarck::None; // every poll, with the record's stale 40, 30
    Raster::PixelBufferPtr image = Raster::CreateBuffer();
    ASSERT_TRUE(Raster::Allocate(*image, 32, 2, 2, false));
    Raster::Fill(*image, kArrow);
    PointerShapes pointers; // the arrow, drawn for every shape
    ASSERT_TRUE(pointers.SetArrow(0, std::move(image), Point{0, 0}));
    thread.SetPointers(std::move(pointers));
    StartFrames(kNull);
    const struct {
        POINT at;
        bool real;
    } steps[] = {{{20, 10}, false}, {{60, 12}, false}, {{70, 50}, true}};
    for (const auto& step : steps) {
        if (step.real) {
            ASSERT_TRUE(PutPointer(step.at));
            realPointer = true;
        } else {
            movedY = step.at.y;
            movedX = step.at.x;
        }
        ASSERT_TRUE(NextPresent());
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, shown.bits + step.at.y * shown.pitch + step.at.x * 4, 4);
        EXPECT_EQ(pixel & 0x00FFFFFFu, kArrow) << step.at.x << ", " << step.at.y;
        std::memcpy(&pixel, shown.bits + 30 * shown.pitch + 40 * 4, 4);
        EXPECT_NE(pixel & 0x00FFFFFFu, kArrow) << "drawn at the stale record";
        EXPECT_EQ(thread.State().focusPoint.x, step.at.x);
        EXPECT_EQ(thread.State().focusPoint.y, step.at.y);
    }
}

// A pointer report says where to draw, and where the system shows the pointer
// tells whether it moved: the position in the reports' coordinates (a call
// that may wait for another process under load) is asked for only by frames
// without a pointer report, and only when the pointer was shown elsewhere
// than when it was last asked, or the displays changed.
TEST_F(FramePath, OnlyAPointerShownElsewhereWithoutAReportIsAskedWhereItIs) {
    StartFrames(kNull);
    LetFramesRun(5);
    EXPECT_EQ(positionReads.load(), 0);
    WhileHeld([&] { report.kind = Pellomarck::None; });
    LetFramesRun(5);
    EXPECT_EQ(positionReads.load(), 1);
    WhileHeld([&] {
        movedY = 44;
        movedX = 33;
    });
    LetFramesRun(5);
    EXPECT_EQ(positionReads.load(), 2);
    EXPECT_EQ(thread.State().focusPoint.x, 33);
    thread.MonitorsChanged();
    LetFramesRun(5);
    EXPECT_EQ(positionReads.load(), 3);
}

TEST_F(FramePath, FramesRunWithoutTheHookLibrary) {
    withPoll = false;
    StartFrames(0);
    ASSERT_TRUE(NextPresent());
    EXPECT_EQ(polls.load(), 0);
    // Without reports the focus point stays where the pointer was at start.
    EXPECT_EQ(thread.State().focusPoint.x, pointerAtStart.x);
    EXPECT_EQ(thread.State().focusPoint.y, pointerAtStart.y);
}

// The primary display of the frame's size and a second display to its right.
bool TwoDisplays(MonitorLayout& layout) {
    layout = MonitorLayout{};
    layout.monitors[0] = {0, 0, kWidth, kHeight};
    layout.monitors[1] = {kWidth, 0, 2 * kWidth, kHeight};
    layout.count = 2;
    layout.primary = 0;
    return true;
}

TEST_F(FramePath, EachCrossingOfThePrimaryDisplaysEdgeIsToldOnce) {
    struct LayoutSeam {
        MonitorLayoutFunction previous = SetMonitorLayoutFunction(&TwoDisplays);
        ~LayoutSeam() { SetMonitorLayoutFunction(previous); }
    } seam;
    struct Step {
        std::int32_t x;
        int out, in; // calls so far
    };
    const Step steps[] = {
        {40, 0, 0},
        {kWidth - 1, 0, 0},
        {kWidth, 1, 0},
        {kWidth + 30, 1, 0},
        {2 * kWidth - 1, 1, 0},
        {3 * kWidth, 1, 0}, // on no display: nothing changes
        {kWidth - 1, 1, 1},
        {10, 1, 1},
        {0, 1, 1},
        {kWidth + 1, 2, 1},
    };
    StartFrames(0);
    for (const Step& step : steps) {
        pointerX = step.x;
        // The second frame after the change has finished all it does with it.
        ASSERT_TRUE(NextPresent());
        ASSERT_TRUE(NextPresent());
        EXPECT_EQ(crossedOut.load(), step.out) << "x " << step.x;
        EXPECT_EQ(crossedIn.load(), step.in) << "x " << step.x;
    }
}

// With a capture that tells unchanged desktops apart, a frame whose picture
// would be the one shown presents nothing and asks the capture for no
// picture; each input of the picture, alone, makes the next frame present.
TEST_F(FramePath, FrameAtRestPresentsNothingUntilAnInputOfThePictureChanges) {
    desktopAlwaysChanged = false;
    capture.pollMilliseconds = 33;
    StartFrames(0);
    ASSERT_TRUE(PresentedMoreThan(0)); // the first frame has nothing shown yet
    EXPECT_EQ(polledFor.load(), 33u);
    int shownCount = presents.load();
    LetFramesRun(5);
    EXPECT_EQ(presents.load(), shownCount);
    EXPECT_EQ(pictures.load(), shownCount);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"desktop", [&] { desktopChangeOnce = true; }},
        {"pointer shape", [&] { pointerHandle = 0x10013; }},
        {"pointer moved", [&] { pointerX += 3; }},
        {"focus to the caret",
         [&] {
             report.kind = Pellomarck::Caret;
             report.caretX = 12;
             report.caretY = 9;
         }},
        {"zoom", [&] { Lens::ZoomIn(settings); }},
        {"glass tint", [&] { settings.glassTint = Raster::kInvert; }},
        {"pointer colour", [&] { cursorColour = 0x00FF0000u; }},
        {"smoothing", [&] { settings.smoothing = Raster::Smoothing::Smooth; }},
        {"output made anew", [&] { thread.PictureLost(); }},
        // The scheme's pictures were taken anew; the handles stay the same.
        {"new pointer pictures", [&] { thread.SetPointers(PointerShapes{}); }},
    };
    for (const Change& change : changes) {
        WhileHeld(change.apply);
        EXPECT_TRUE(PresentedMoreThan(shownCount)) << change.what;
        shownCount = presents.load();
        LetFramesRun(3);
        EXPECT_EQ(presents.load(), shownCount) << change.what << ": rests again";
    }
    Install(1);
    EXPECT_TRUE(PresentedMoreThan(shownCount)) << "lens of another kind";
    LetFramesRun(3);
    EXPECT_EQ(pictures.load(), presents.load());
}

// A present the output dropped is not on the screen: at rest the frames
// after it try again until one is shown, and only then rest.
TEST_F(FramePath, DroppedPresentIsTriedAgainUntilTheOutputShowsIt) {
    desktopAlwaysChanged = false;
    capture.pollMilliseconds = 33;
    dropPresents = true;
    StartFrames(0);
    const DWORD start = GetTickCount();
    while (dropped.load() < 3 && GetTickCount() - start < 10000) {
        Sleep(1);
    }
    EXPECT_GE(dropped.load(), 3) << "frames rested on a picture never shown";
    EXPECT_EQ(presents.load(), 0);
    dropPresents = false;
    ASSERT_TRUE(PresentedMoreThan(0));
    const int shownCount = presents.load();
    LetFramesRun(3);
    EXPECT_EQ(presents.load(), shownCount) << "rests once shown";
    EXPECT_EQ(Shown(), Expected(0));
}

// Each frame the output took waits for the display, inside the busy frame
// (the output is not rebuilt meanwhile); frames that presented nothing, or
// whose present was dropped, wait for nothing.
TEST_F(FramePath, OnlyPresentedFramesAwaitTheDisplay) {
    desktopAlwaysChanged = false;
    capture.pollMilliseconds = 33;
    dropPresents = true;
    StartFrames(0);
    TestSupport::AwaitTrue([&] { return dropped.load() >= 2; }, "presents to be dropped");
    EXPECT_EQ(awaits.load(), 0);
    dropPresents = false;
    ASSERT_TRUE(PresentedMoreThan(0));
    LetFramesRun(3); // at rest
    EXPECT_EQ(awaits.load(), presents.load());
    pointerX = 50;
    ASSERT_TRUE(PresentedMoreThan(presents.load()));
    LetFramesRun(2);
    EXPECT_EQ(awaits.load(), presents.load());
    EXPECT_EQ(awaitsWhileIdle.load(), 0);
}

// A short loss keeps the last picture; without a current picture for about
// a second (the capture refused, lost and not made again) the owner is told
// once, the kept picture is no longer presented, and the first current
// picture presents again and is told once.
TEST_F(FramePath, OutputGoesOffTheScreenWhileThereIsNoPictureAndComesBackWithOne) {
    StartFrames(0);
    ASSERT_TRUE(NextPresent());
    leaseKind = Lease::Kept;
    ASSERT_TRUE(NextPresent()) << "a short loss keeps the picture";
    ASSERT_TRUE(TestSupport::AwaitTrue([&] { return missingTold.load() == 1; },
                                       "the owner to be told the picture is missing"));
    int shownCount = presents.load();
    LetFramesRun(5);
    EXPECT_EQ(presents.load(), shownCount) << "a kept picture shown after the loss was told";
    leaseKind = Lease::None;
    const int captured = captures.load();
    TestSupport::AwaitTrue([&] { return captures.load() >= captured + 5; }, "captures");
    EXPECT_EQ(presents.load(), shownCount);

    desktopAlwaysChanged = false; // as Output Duplication made anew on the same desktop
    leaseKind = Lease::Current;
    EXPECT_TRUE(PresentedMoreThan(shownCount)) << "the picture did not come back";
    EXPECT_TRUE(TestSupport::AwaitTrue([&] { return backTold.load() == 1; }, "told it is back"));
    EXPECT_EQ(Shown(), Expected(0));
    LetFramesRun(3);
    EXPECT_EQ(missingTold.load(), 1);
    EXPECT_EQ(backTold.load(), 1);

    // Taken off the screen by the owner (a failed rebuild): the next
    // picture presents, at rest too, and is told.
    shownCount = presents.load();
    thread.PictureHidden();
    EXPECT_TRUE(PresentedMoreThan(shownCount));
    EXPECT_TRUE(TestSupport::AwaitTrue([&] { return backTold.load() == 2; }, "told again"));
}

// Once the lens has its buffers, frames allocate nothing, whether they draw
// and present or rest.
TEST_F(FramePath, FramesAfterTheFirstAllocateNothing) {
    StartFrames(1);
    ASSERT_TRUE(NextPresent());
    long before = ::Testing::AllocationCount();
    ASSERT_TRUE(NextPresent());
    ASSERT_TRUE(NextPresent());
    EXPECT_EQ(::Testing::AllocationCount() - before, 0) << "presenting";

    desktopAlwaysChanged = false;
    LetFramesRun(2);
    before = ::Testing::AllocationCount();
    LetFramesRun(5);
    EXPECT_EQ(::Testing::AllocationCount() - before, 0) << "resting";
}

} // namespace
} // namespace Dededid
