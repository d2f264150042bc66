// When a frame may rest: the picture of the previous frame is shown again
// only when the desktop and every input of the picture are as they were.
#include "app/FrameRest.h"

#include "raster/ColourEffect.h"

#include <functional>
#include <gtest/gtest.h>

namespace Dededid {
namespace {

// Render leaves the buffer alone and reports success, so these lenses differ only in what Name
// returns. The pointer is kept, not the text, so a name must outlive its lens, as the string
// literals below do.
class NamedLens : public Lens::_Base {
public:
    explicit NamedLens(const wchar_t* name) : name(name) {}
    bool Render(Raster::PixelBuffer&, int, int) override { return true; }
    const wchar_t* Name() const override { return name; }
    bool ShowsBackground() const override { return true; }

private:
    const wchar_t* name;
};

// Everything that may differ between two frames, held by value so that a test can copy base,
// change one member and leave the others equal.
struct Inputs {
    Pellomarck::CursorReport report{};
    // False makes Of pass a null report instead of one whose kind is None.
    bool withReport = true;
    Lens::LensSettings settings;
    Raster::ColourEffect cursorColour = Raster::kNoEffect;
    const Lens::_Base* lens = nullptr;
    PointerShape shape{true, 0x10011};
};

class FrameRestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The same point as the pointer in the base report. A report of kind None keeps this
        // focus, so it asks for the same picture as the pointer report does.
        state.focusPoint = {10, 10};
        base.report.kind = Pellomarck::Pointer;
        base.report.pointerX = 10;
        base.report.pointerY = 10;
        base.report.caretX = 30;
        base.report.caretY = 20;
        base.lens = &window;
    }
    // The shape travels through the shared state rather than as an argument, so it is written on
    // each call and a shape from an earlier case cannot linger. The lens is dereferenced and must
    // not be null.
    FrameInputs Of(const Inputs& in) {
        state.pointerShape = in.shape; // set before each frame
        return InputsOf(state, bounds, in.cursorColour, in.withReport ? &in.report : nullptr,
                        *in.lens, in.settings);
    }

    FrameState state;
    const FocusBounds bounds{0, 0, 64, 48};
    NamedLens window{L"Window Len"};
    // Another object with the same name as window: a rest must not depend on the lens's address.
    NamedLens sameKind{L"Window Len"};
    NamedLens strip{L"Strip Len"};
    Inputs base;
};

TEST_F(FrameRestTest, EveryInputOfThePictureEndsTheRest) {
    struct Change {
        const char* what;
        std::function<void(Inputs&)> apply;
    };
    const Change changes[] = {
        {"pointer moved", [](Inputs& in) { in.report.pointerX = 11; }},
        {"focus to the caret, values unchanged",
         [](Inputs& in) { in.report.kind = Pellomarck::Caret; }},
        {"pointer shape", [](Inputs& in) { in.shape.handle = 0x10013; }},
        {"pointer hidden", [](Inputs& in) { in.shape.showing = false; }},
        {"pointer drawn elsewhere, focus unchanged",
         [](Inputs& in) {
             // Kind None keeps the focus at (10, 10), so of the two positions only the one where
             // the pointer is drawn changes.
             in.report.kind = Pellomarck::None;
             in.report.pointerY = 12;
         }},
        {"zoom", [](Inputs& in) { Lens::ZoomIn(in.settings); }},
        {"glass tint", [](Inputs& in) { in.settings.glassTint = Raster::kInvert; }},
        {"background tint", [](Inputs& in) { in.settings.backgroundTint = 0x000000FFu; }},
        {"pointer colour", [](Inputs& in) { in.cursorColour = 0x00FF0000u; }},
        {"smoothing", [](Inputs& in) { in.settings.smoothing = Raster::Smoothing::Sharp; }},
        {"lens kind", [this](Inputs& in) { in.lens = &strip; }},
        {"report gone", [](Inputs& in) { in.withReport = false; }},
    };
    for (const Change& change : changes) {
        FrameRest rest;
        rest.Presented(Of(base));
        // Shows that base itself rests. Without this, a FrameRest that never rested would pass
        // every row.
        ASSERT_TRUE(rest.Rests(Of(base)));
        Inputs changed = base;
        change.apply(changed);
        EXPECT_FALSE(rest.Rests(Of(changed))) << change.what;
    }
}

TEST_F(FrameRestTest, WhatDrawsTheSamePictureRests) {
    FrameRest rest;
    rest.Presented(Of(base));
    struct Same {
        const char* what;
        std::function<void(Inputs&)> apply;
    };
    const Same sames[] = {
        {"no news since the last poll", [](Inputs& in) { in.report.kind = Pellomarck::None; }},
        {"caret moved while the pointer has the focus", [](Inputs& in) { in.report.caretX = 5; }},
        {"a new lens of the same kind", [this](Inputs& in) { in.lens = &sameKind; }},
    };
    // One FrameRest serves all rows because asking presents nothing: base stays the picture
    // compared with.
    for (const Same& same : sames) {
        Inputs unchanged = base;
        same.apply(unchanged);
        EXPECT_TRUE(rest.Rests(Of(unchanged))) << same.what;
    }
}

TEST_F(FrameRestTest, DesktopChangeStaysDueUntilAPictureShowsIt) {
    FrameRest rest;
    EXPECT_FALSE(rest.Rests(Of(base))) << "nothing shown yet";
    rest.NoteDesktop(true);
    rest.Presented(Of(base));
    EXPECT_TRUE(rest.Rests(Of(base)));

    // A change seen by a frame that drew nothing (gate closed), then leases
    // without changes: the next frame that may draw must still show it.
    rest.NoteDesktop(true);
    // A quiet lease must not wipe out the change noted before it; only Presented settles it.
    rest.NoteDesktop(false);
    rest.NoteDesktop(false);
    EXPECT_FALSE(rest.Rests(Of(base)));
    rest.Presented(Of(base));
    EXPECT_TRUE(rest.Rests(Of(base)));

    // An output made anew has none of the pictures shown.
    rest.Forget();
    EXPECT_FALSE(rest.Rests(Of(base)));
}

} // namespace
} // namespace Dededid
