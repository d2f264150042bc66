// The choice of output at start-up: the overlay doubles decide whether the
// hardware overlay can be created, the exclusion entries whether the window
// output may be used.
#include "OverlayDoubles.h"
#include "directx/FrameOutputChoice.h"
#include "directx/ScreenOverlay.h"
#include "directx/WindowOutput.h"

#include <gtest/gtest.h>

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

    OverlayDoubles::DirectDraw directDraw;
    OverlayDoubles::Installed installed{&directDraw};
    ExclusionSystem previous;
};

TEST_F(OutputChoice, OverlayWhenTheHardwareHasOne) {
    Affinity(&AcceptAffinity);
    FrameOutputPtr output = CreateFrameOutput();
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
        FrameOutputPtr output = CreateFrameOutput();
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
    EXPECT_EQ(CreateFrameOutput(), nullptr);
    EXPECT_EQ(affinityCalls, 1);
    EXPECT_FALSE(IsWindow(affinityWindow));
}

TEST_F(OutputChoice, NoneWhenNoOverlayAndTheExclusionIsRefused) {
    Affinity(&RefuseAffinity);
    directDraw.accepted.clear();
    FrameOutputPtr output = CreateFrameOutput();
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(affinityCalls, 1);
    EXPECT_FALSE(IsWindow(affinityWindow));
    EXPECT_EQ(DirectDraw::DirectDrawBase::Interface(), nullptr);
}

} // namespace
