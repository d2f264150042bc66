// The choice of output and capture at start-up: the overlay doubles decide
// whether the hardware overlay can be created, the exclusion entries whether
// and how the window output is left out of capture, a stand-in whether Output
// Duplication can be created.
#include "OverlayDoubles.h"
#include "directx/FrameOutputChoice.h"
#include "directx/ScreenCapture.h"
#include "directx/ScreenOverlay.h"
#include "directx/WindowOutput.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace Orvex::DirectX;

int affinityCalls = 0;
HWND affinityWindow = nullptr;

BOOL WINAPI AcceptAffinity(HWND window, DWORD) {
    ++affinityCalls;
    affinityWindow = window;
    return TRUE;
}

BOOL WINAPI RefuseAffinity(HWND window, DWORD) {
    ++affinityCalls;
    affinityWindow = window;
    return FALSE;
}

BOOL WINAPI RefuseAttribute(HWND, CompositionAttributeData*) {
    return FALSE;
}

BOOL WINAPI AcceptAttribute(HWND, CompositionAttributeData*) {
    return TRUE;
}

DWORD Windows11() {
    return 22621;
}

class OutputChoice : public testing::Test {
protected:
    void SetUp() override { affinityCalls = 0; }
    void TearDown() override { WindowOutput::SetExclusionSystem(previous); }
    void Affinity(DisplayAffinityFunction function) {
        previous = WindowOutput::SetExclusionSystem({&Windows11, function, &RefuseAttribute});
    }
    // What the system offers: a hardware overlay or none, and its answers to
    // the two ways of leaving a window out of capture.
    void Offer(bool overlay, bool affinity, bool attribute) {
        directDraw.accepted.clear();
        if (overlay) {
            directDraw.accepted.insert(0);
        }
        WindowOutput::SetExclusionSystem({&Windows11, affinity ? &AcceptAffinity : &RefuseAffinity,
                                          attribute ? &AcceptAttribute : &RefuseAttribute});
    }

    OverlayDoubles::DirectDraw directDraw;
    OverlayDoubles::Installed installed{&directDraw};
    ExclusionSystem previous;
};

TEST_F(OutputChoice, OverlayWhenTheHardwareHasOne) {
    Affinity(&AcceptAffinity);
    FrameOutputPtr output = ChooseFramePath(nullptr).output;
    auto* overlay = dynamic_cast<DirectDraw::ScreenOverlay*>(output.get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(affinityCalls, 0);
    // Created, not yet shown; Show then puts the fallback frame up.
    EXPECT_EQ(directDraw.overlay.updates, 0);
    EXPECT_TRUE(output->Show());
    EXPECT_EQ(directDraw.overlay.flipped.size(), 1u);
}

TEST_F(OutputChoice, WindowOutputWhenNoOverlayAndTheExclusionIsAccepted) {
    Affinity(&AcceptAffinity);
    for (bool withoutDirectDraw : {false, true}) {
        directDraw.accepted.clear();
        OverlayDoubles::next = withoutDirectDraw ? nullptr : &directDraw;
        FrameOutputPtr output = ChooseFramePath(nullptr).output;
        auto* window = dynamic_cast<WindowOutput*>(output.get());
        ASSERT_NE(window, nullptr) << withoutDirectDraw;
        EXPECT_EQ(affinityWindow, window->Window());
        EXPECT_FALSE(IsWindowVisible(window->Window()));
        // The failed overlay is gone, and with it the shared DirectDraw interface.
        EXPECT_EQ(DirectDraw::DirectDrawBase::Interface(), nullptr);
        EXPECT_EQ(directDraw.primary.references, 1u);
    }
    EXPECT_EQ(directDraw.references, 0u);
}

// The Direct3D 9 capture would see a window left out of Output Duplication
// only, and magnify the magnified picture.
TEST_F(OutputChoice, NoneWhenTheWindowIsLeftOutOfDuplicationOnly) {
    previous = WindowOutput::SetExclusionSystem({&Windows11, &RefuseAffinity, &AcceptAttribute});
    directDraw.accepted.clear();
    EXPECT_EQ(ChooseFramePath(nullptr).output, nullptr);
    EXPECT_EQ(affinityCalls, 1);
    EXPECT_FALSE(IsWindow(affinityWindow));
}

TEST_F(OutputChoice, NoneWhenNoOverlayAndTheExclusionIsRefused) {
    Affinity(&RefuseAffinity);
    directDraw.accepted.clear();
    FrameOutputPtr output = ChooseFramePath(nullptr).output;
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(affinityCalls, 1);
    EXPECT_FALSE(IsWindow(affinityWindow));
    EXPECT_EQ(DirectDraw::DirectDrawBase::Interface(), nullptr);
}

// An Output Duplication stand-in that answers Create as told, and after a
// refusal whether it was refused only for now.
struct DuplicationDouble : FrameCapture {
    static inline bool accepts = false;
    static inline bool refusedForNow = false;
    static inline int made = 0;
    static inline int creates = 0;
    bool Create() override {
        ++creates;
        return accepts;
    }
    bool MakesItselfLater() const override { return !accepts && refusedForNow; }
    CaptureLease Acquire() override { return {}; }
    unsigned PollMilliseconds() const override { return 33; }
    Raster::PixelBuffer* LeasePicture() override { return nullptr; }
    void EndLease() override {}
};

FrameCapturePtr MakeDuplicationDouble() {
    ++DuplicationDouble::made;
    return std::make_unique<DuplicationDouble>();
}

enum class Output { Overlay, Window, None };

Output KindOf(const FrameOutput* output) {
    if (dynamic_cast<const DirectDraw::ScreenOverlay*>(output) != nullptr) {
        return Output::Overlay;
    }
    return dynamic_cast<const WindowOutput*>(output) != nullptr ? Output::Window : Output::None;
}

DpiAwareness awareness = DpiAwareness::PerMonitor;
DpiAwareness Awareness() {
    return awareness;
}

// A compatibility override of the program's DPI scaling ("System" makes it
// unaware) leaves the window sized in scaled pixels: no window output, and
// the path says why. Where the system cannot tell, the manifest holds.
TEST_F(OutputChoice, WindowOutputOnlyWhileTheProgramIsPerMonitorDpiAware) {
    struct Row {
        DpiAwareness awareness;
        bool window;
    };
    for (const Row& row : {Row{DpiAwareness::PerMonitor, true}, Row{DpiAwareness::Invalid, true},
                           Row{DpiAwareness::System, false}, Row{DpiAwareness::Unaware, false}}) {
        SCOPED_TRACE(static_cast<int>(row.awareness));
        directDraw.accepted.clear();
        awareness = row.awareness;
        affinityCalls = 0;
        previous =
            WindowOutput::SetExclusionSystem({&Windows11, &AcceptAffinity, nullptr, &Awareness});
        FramePath path = ChooseFramePath(nullptr);
        EXPECT_EQ(KindOf(path.output.get()), row.window ? Output::Window : Output::None);
        EXPECT_EQ(path.scaledByWindows, !row.window);
        // Refused before any window was made.
        EXPECT_EQ(affinityCalls, row.window ? 1 : 0);
        WindowOutput::SetExclusionSystem(previous);
    }
}

// Which capture goes with which output. Direct3D 9 is the system's under Wine,
// which creates it.
TEST_F(OutputChoice, CaptureGoesWithTheOutput) {
    struct Row {
        const char* name;
        bool overlay, affinity, attribute, duplication;
        bool refusedForNow; // when duplication is false
        Output output;
        CaptureKind capture;
        bool duplicationTried;
    };
    const Row rows[] = {
        {"overlay", true, true, true, true, false, Output::Overlay, CaptureKind::Direct3D9, false},
        {"every capture, duplication", false, true, false, true, false, Output::Window,
         CaptureKind::Duplication, true},
        {"every capture, duplication impossible", false, true, false, false, false, Output::Window,
         CaptureKind::Direct3D9, true},
        {"every capture, duplication refused for now", false, true, false, false, true,
         Output::Window, CaptureKind::Duplication, true},
        {"duplication only, duplication", false, false, true, true, false, Output::Window,
         CaptureKind::Duplication, true},
        {"duplication only, duplication impossible", false, false, true, false, false, Output::None,
         CaptureKind::Direct3D9, true},
        {"duplication only, duplication refused for now", false, false, true, false, true,
         Output::Window, CaptureKind::Duplication, true},
        {"no exclusion", false, false, false, true, false, Output::None, CaptureKind::Direct3D9,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Offer(row.overlay, row.affinity, row.attribute);
        affinityWindow = nullptr;
        DuplicationDouble::accepts = row.duplication;
        DuplicationDouble::refusedForNow = row.refusedForNow;
        DuplicationDouble::made = 0;
        DuplicationDouble::creates = 0;
        FramePath path = ChooseFramePath(&MakeDuplicationDouble);
        EXPECT_EQ(KindOf(path.output.get()), row.output);
        EXPECT_EQ(path.captureKind, row.capture);
        ASSERT_NE(path.capture, nullptr);
        if (row.capture == CaptureKind::Duplication) {
            EXPECT_NE(dynamic_cast<DuplicationDouble*>(path.capture.get()), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<Direct3D::ScreenCapture*>(path.capture.get()), nullptr);
        }
        EXPECT_TRUE(path.captureCreated);
        EXPECT_EQ(DuplicationDouble::creates, row.duplicationTried ? 1 : 0);
        if (path.output) {
            EXPECT_FALSE(IsWindowVisible(affinityWindow)); // created, not shown
        } else if (affinityWindow != nullptr) {
            EXPECT_FALSE(IsWindow(affinityWindow)); // a refused window is gone
        }
    }
}

// A rebuild keeps the kinds chosen at start-up while they can be built, and
// chooses again only when one cannot.
TEST_F(OutputChoice, RebuildKeepsTheChoiceWhileItCanBeBuilt) {
    struct Row {
        const char* name;
        bool overlay, affinity, attribute;
        bool duplicationAtRebuild;
        bool refusedForNow; // when not made at the rebuild
        bool keeps;         // the same output and capture objects
        CaptureKind capture;
        bool ok;
    };
    const Row rows[] = {
        {"overlay", true, true, false, false, false, true, CaptureKind::Direct3D9, true},
        {"every capture, duplication kept", false, true, false, true, false, true,
         CaptureKind::Duplication, true},
        {"every capture, duplication impossible", false, true, false, false, false, false,
         CaptureKind::Direct3D9, true},
        {"every capture, duplication refused for now", false, true, false, false, true, true,
         CaptureKind::Duplication, true},
        {"duplication only, duplication impossible", false, false, true, false, false, false,
         CaptureKind::Direct3D9, false},
        {"duplication only, duplication refused for now", false, false, true, false, true, true,
         CaptureKind::Duplication, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Offer(row.overlay, row.affinity, row.attribute);
        DuplicationDouble::accepts = true;
        FramePath path = ChooseFramePath(&MakeDuplicationDouble);
        ASSERT_NE(path.output, nullptr);
        const FrameOutput* output = path.output.get();
        const FrameCapture* capture = path.capture.get();
        DuplicationDouble::accepts = row.duplicationAtRebuild;
        DuplicationDouble::refusedForNow = row.refusedForNow;
        DuplicationDouble::made = 0;

        EXPECT_EQ(RebuildFramePath(path, &MakeDuplicationDouble), row.ok);
        EXPECT_EQ(path.output.get() == output && path.capture.get() == capture, row.keeps);
        EXPECT_EQ(path.captureKind, row.capture);
        EXPECT_EQ(path.output != nullptr, row.ok);
        // The choice is made again only after a failed rebuild.
        EXPECT_EQ(DuplicationDouble::made, row.keeps || row.overlay ? 0 : 1);
    }
}

} // namespace
